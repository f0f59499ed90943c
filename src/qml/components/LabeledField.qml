import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vadrel

ColumnLayout {
    id: root

    property alias label: lbl.text
    property alias input: inputSlot.children
    property bool required: false

    spacing: 4

    Text {
        id: lbl
        Layout.fillWidth: true
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeSm

        // Sits just outside the field's right edge, level with the caption.
        Text {
            text: " *"
            color: Theme.danger
            font: parent.font
            visible: root.required
            anchors.left: parent.right
        }
    }

    Item {
        id: inputSlot
        Layout.fillWidth: true
        clip: false
        implicitHeight: children.length > 0 ? children[0].implicitHeight : 30
    }
}
