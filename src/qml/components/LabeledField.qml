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

        // Right after the caption's text, on its line, taking no room in the layout: beside
        // the field's edge it would read as the start of the next field's caption.
        Text {
            text: " *"
            color: Theme.danger
            font: parent.font
            visible: root.required
            x: parent.contentWidth
        }
    }

    Item {
        id: inputSlot
        Layout.fillWidth: true
        clip: false
        implicitHeight: children.length > 0 ? children[0].implicitHeight : 30
    }
}
