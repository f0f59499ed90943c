import QtQuick
import QtQuick.Layouts
import Vadrel

// The steps of a wizard as a vertical list: done steps carry a check mark, the current one is
// highlighted, later ones are dimmed. It only displays.
Rectangle {
    id: root

    property int currentStep: 0
    property var steps: []

    width: 160
    color: Theme.bgSurface

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 24
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 0

        Repeater {
            model: root.steps

            ColumnLayout {
                id: block

                required property int index
                required property string modelData
                readonly property bool done: index < root.currentStep
                readonly property bool current: index === root.currentStep

                objectName: "step" + index
                Layout.fillWidth: true
                spacing: 0

                Item {
                    objectName: "connector"
                    visible: block.index > 0
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 20

                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 2
                        height: 20
                        color: block.index <= root.currentStep ? Theme.accent : Theme.border

                        Behavior on color {
                            ColorAnimation { duration: Theme.animNormal }
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.minimumHeight: 28
                    spacing: 10

                    Rectangle {
                        objectName: "circle"
                        Layout.preferredWidth: 28
                        Layout.preferredHeight: 28
                        radius: 14
                        color: block.done ? Theme.success
                                          : block.current ? Theme.accent : Theme.bgControl

                        Behavior on color {
                            ColorAnimation { duration: Theme.animNormal }
                        }

                        Text {
                            anchors.centerIn: parent
                            text: block.done ? "\u2713" : String(block.index + 1)
                            color: Theme.textWhite
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeSm
                            font.weight: Font.DemiBold
                        }
                    }

                    Text {
                        objectName: "label"
                        Layout.fillWidth: true
                        text: block.modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: block.current ? Theme.textPrimary : Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeSm
                        font.weight: block.current ? Font.DemiBold : Font.Normal
                    }
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
