import QtQuick
import QtQuick.Controls.Basic
import Vadrel

// The inherited `flat` property selects the frameless look; it cannot be declared anew.
Button {
    id: root

    property bool primary: false
    property bool danger: false

    implicitHeight: 30
    padding: 0
    leftPadding: 14
    rightPadding: 14
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeBase

    background: Rectangle {
        radius: Theme.radius
        color: {
            if (!root.enabled)
                return Theme.bgControl
            if (root.pressed)
                return root.danger ? Theme.dangerLight
                                   : root.primary ? Theme.accentPress : Theme.bgHover
            if (root.hovered)
                return root.danger ? Qt.rgba(0.83, 0.19, 0.19, 0.8)
                                   : root.primary ? Theme.accentHover : Theme.bgHover
            if (root.flat)
                return "transparent"
            return root.danger ? Theme.danger : root.primary ? Theme.accent : Theme.bgControl
        }
        border.color: {
            if (root.flat)
                return "transparent"
            if (root.danger)
                return root.hovered ? Theme.dangerLight : Theme.danger
            if (root.primary)
                return "transparent"
            return root.hovered ? Theme.borderFocus : Theme.borderLight
        }
        border.width: root.flat ? 0 : 1

        Behavior on color {
            ColorAnimation { duration: Theme.animFast }
        }
    }

    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        color: root.enabled ? Theme.textPrimary : Theme.textDisabled
        font: root.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
