import QtQuick
import QtQuick.Controls.Basic
import Vadrel

ComboBox {
    id: root

    implicitHeight: 30
    leftPadding: 8
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeBase

    contentItem: Text {
        leftPadding: 4
        text: root.displayText
        textFormat: Text.PlainText
        color: root.enabled ? Theme.textPrimary : Theme.textDisabled
        font: root.font
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: Theme.radius
        color: root.pressed ? Theme.bgHover : Theme.bgControl
        border.color: root.activeFocus ? Theme.borderFocus : Theme.border
        border.width: root.activeFocus ? 2 : 1

        Behavior on color {
            ColorAnimation { duration: Theme.animFast }
        }
    }

    indicator: Text {
        text: "\u25BE"
        color: Theme.textMuted
        font.pixelSize: 10
        x: root.width - width - 8
        anchors.verticalCenter: parent.verticalCenter
    }

    popup: Popup {
        y: root.height
        width: root.width
        padding: 0
        implicitHeight: contentItem.implicitHeight + 2

        background: Rectangle {
            color: Theme.bgSurface
            border.color: Theme.border
            border.width: 1
            radius: Theme.radius
        }

        // Entries exist only while the list is open.
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: root.popup.visible ? root.delegateModel : null
            ScrollBar.vertical: ScrollBar {}
        }
    }

    delegate: ItemDelegate {
        id: entry
        width: root.width
        height: 28
        highlighted: root.highlightedIndex === index

        contentItem: Text {
            text: modelData
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font: root.font
            verticalAlignment: Text.AlignVCenter
            leftPadding: 10
        }

        background: Rectangle {
            color: entry.highlighted ? Theme.accent : "transparent"
        }
    }
}
