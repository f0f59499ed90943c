import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vadrel

// The New Database form: a name, a character set and a collation from fixed lists, and the
// statement on a second tab. It runs nothing: the result leaves through `accepted`, a cancel
// through `rejected`. The statement text comes from `statementSource`, which the opener sets to
// the program's statement builder, so that what the preview shows is what its controller runs.
Window {
    id: root

    property QtObject statementSource: null

    readonly property var collationMap: ({
        "utf8mb4": ["utf8mb4_unicode_ci", "utf8mb4_general_ci", "utf8mb4_bin"],
        "utf8": ["utf8_unicode_ci", "utf8_general_ci", "utf8_bin"],
        "latin1": ["latin1_swedish_ci", "latin1_general_ci", "latin1_bin"],
        "ascii": ["ascii_general_ci", "ascii_bin"]
    })
    readonly property string previewSql: statementSource
                                         ? statementSource.statement(nameField.text,
                                                                     charsetCombo.currentText,
                                                                     collationCombo.currentText)
                                         : ""

    signal accepted(string name, string charset, string collation, string sql)
    signal rejected()

    title: "New Database"
    width: 500
    height: 360
    minimumWidth: 420
    minimumHeight: 320
    flags: Qt.Dialog | Qt.WindowCloseButtonHint
    color: "transparent"
    modality: Qt.ApplicationModal

    Rectangle {
        anchors.fill: parent
        radius: Theme.radiusLg
        color: Theme.bgPanel
        border.color: Theme.border
        clip: true

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 0

            Text {
                text: "New Database"
                textFormat: Text.PlainText
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeMd
                font.weight: Font.DemiBold
                Layout.bottomMargin: Theme.spacingLg
            }

            TabBar {
                id: tabBar

                objectName: "tabBar"
                Layout.fillWidth: true
                Layout.bottomMargin: 12

                background: Rectangle {
                    color: Theme.bgBase
                }

                Repeater {
                    model: ["General", "SQL Preview"]

                    TabButton {
                        id: tabButton

                        required property string modelData

                        text: modelData
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeBase
                        implicitHeight: 32

                        contentItem: Text {
                            text: tabButton.text
                            textFormat: Text.PlainText
                            font: tabButton.font
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: tabButton.checked ? Theme.textPrimary : Theme.textMuted
                        }

                        background: Item {
                            Rectangle {
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                height: 2
                                color: Theme.accent
                                visible: tabButton.checked
                            }
                        }
                    }
                }
            }

            StackLayout {
                objectName: "pages"
                currentIndex: tabBar.currentIndex
                Layout.fillWidth: true
                Layout.fillHeight: true

                ColumnLayout {
                    spacing: Theme.spacingMd

                    LabeledField {
                        label: "Database Name"
                        required: true
                        Layout.fillWidth: true
                        input: VTextField {
                            id: nameField
                            objectName: "nameField"
                            width: parent.width
                            placeholderText: "my_database"
                        }
                    }

                    LabeledField {
                        label: "Character Set"
                        Layout.fillWidth: true
                        input: VComboBox {
                            id: charsetCombo
                            objectName: "charsetCombo"
                            width: parent.width
                            model: ["utf8mb4", "utf8", "latin1", "ascii"]
                            onCurrentTextChanged: {
                                collationCombo.model = root.collationMap[currentText] || []
                                collationCombo.currentIndex = 0
                            }
                        }
                    }

                    LabeledField {
                        label: "Collation"
                        Layout.fillWidth: true
                        input: VComboBox {
                            id: collationCombo
                            objectName: "collationCombo"
                            width: parent.width
                            model: root.collationMap["utf8mb4"]
                        }
                    }

                    Item {
                        Layout.fillHeight: true
                    }
                }

                Rectangle {
                    color: Theme.bgBase
                    radius: Theme.radius
                    border.color: Theme.border

                    TextArea {
                        objectName: "previewArea"
                        anchors.fill: parent
                        anchors.margins: 8
                        text: root.previewSql
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        color: Theme.textPrimary
                        font.family: Theme.fontMono
                        font.pixelSize: Theme.fontSizeBase
                        wrapMode: TextArea.Wrap
                        selectionColor: Theme.accentMuted
                        selectedTextColor: Theme.textWhite
                        background: Item {}
                    }
                }
            }

            RowLayout {
                spacing: Theme.spacing
                Layout.topMargin: Theme.spacingLg

                Item {
                    Layout.fillWidth: true
                }

                VButton {
                    objectName: "cancelButton"
                    text: "Cancel"
                    onClicked: {
                        root.rejected()
                        root.close()
                    }
                }

                VButton {
                    objectName: "okButton"
                    text: "OK"
                    primary: true
                    enabled: nameField.text.trim().length > 0
                    onClicked: {
                        root.accepted(nameField.text.trim(), charsetCombo.currentText,
                                      collationCombo.currentText, root.previewSql)
                        root.close()
                    }
                }
            }
        }
    }
}
