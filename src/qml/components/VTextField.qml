import QtQuick
import QtQuick.Controls.Basic
import Vadrel

TextField {
    id: root

    implicitHeight: 30
    leftPadding: 8
    rightPadding: 8
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontSizeBase
    color: Theme.textPrimary
    placeholderTextColor: Theme.textDisabled
    selectionColor: Theme.accentMuted
    selectedTextColor: Theme.textWhite

    background: Rectangle {
        radius: Theme.radius
        color: Theme.bgControl
        border.color: root.activeFocus ? Theme.borderFocus : Theme.border
        border.width: root.activeFocus ? 2 : 1

        Behavior on border.color {
            ColorAnimation { duration: Theme.animFast }
        }
    }
}
