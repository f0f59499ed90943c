import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vadrel
import "../components"

// Leads through the source format and file, the format's options and the column mapping, then
// asks `controller` to import. The window reads no file and touches no database: the controller
// reads the user's choices from the properties below and reports back through the functions.
Window {
    id: root

    property string dbName: ""
    property string tableName: ""
    property QtObject controller: null
    readonly property var stepNames: ["Source", "Config", "Mapping", "Import"]
    property int currentStep: 0

    // The choices, for the controller: format 0 Excel, 1 CSV, 2 JSON.
    readonly property int formatIndex: formatCombo.currentIndex
    property string filePath: ""
    readonly property string delimiter: [",", ";", "\t"][delimiterCombo.currentIndex]
    property var sheetNames: []
    readonly property string sheetName: sheetCombo.currentText
    // Per table column, in order: the index of the chosen source header, -1 to skip it.
    property var mapping: []

    readonly property var tableColumns: controller ? controller.tableColumns : []
    readonly property var sourceHeaders: controller ? controller.sourceHeaders : []
    readonly property var sourceChoices: {
        const choices = ["[Skip]"]
        for (let i = 0; i < sourceHeaders.length; ++i)
            choices.push(sourceHeaders[i])
        return choices
    }

    function appendLog(line) {
        importLog.append(line)
    }

    function setProgress(value) {
        importProgress.value = value
    }

    function resetMapping() {
        const fresh = []
        for (let i = 0; i < tableColumns.length; ++i)
            fresh.push(-1)
        mapping = fresh
    }

    function choose(row, sourceIndex) {
        const changed = mapping.slice()
        changed[row] = sourceIndex
        mapping = changed
    }

    title: "Import Wizard"
    width: 760
    height: 580
    minimumWidth: 680
    minimumHeight: 500
    flags: Qt.Dialog | Qt.WindowCloseButtonHint
    color: "transparent"
    modality: Qt.ApplicationModal

    // New columns or new headers make the earlier choices meaningless.
    onTableColumnsChanged: resetMapping()
    onSourceHeadersChanged: resetMapping()

    Rectangle {
        anchors.fill: parent
        color: Theme.bgPanel
        border.color: Theme.border
        radius: Theme.radiusLg
        clip: true

        RowLayout {
            anchors.fill: parent
            spacing: 0

            WizardSidebar {
                objectName: "sidebar"
                Layout.fillHeight: true
                Layout.preferredWidth: width
                steps: root.stepNames
                currentStep: root.currentStep
            }

            Rectangle {
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                color: Theme.border
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 52
                    color: Theme.bgSurface

                    Text {
                        objectName: "stepTitle"
                        anchors.left: parent.left
                        anchors.leftMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.stepNames[root.currentStep] ?? ""
                        color: Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeMd
                        font.weight: Font.DemiBold
                    }
                }

                StackLayout {
                    objectName: "pages"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    currentIndex: root.currentStep

                    // Source
                    Item {
                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: 20
                            spacing: Theme.spacingMd

                            LabeledField {
                                Layout.fillWidth: true
                                label: "Format"
                                input: VComboBox {
                                    id: formatCombo
                                    objectName: "formatCombo"
                                    width: parent.width
                                    model: ["Excel (*.xlsx, *.xls)", "CSV (*.csv)", "JSON (*.json)"]
                                }
                            }

                            LabeledField {
                                Layout.fillWidth: true
                                label: "File Path"
                                input: RowLayout {
                                    width: parent.width
                                    spacing: Theme.spacing

                                    VTextField {
                                        id: pathField
                                        objectName: "pathField"
                                        Layout.fillWidth: true
                                        readOnly: true
                                        placeholderText: "Select file..."
                                        text: root.filePath
                                    }

                                    VButton {
                                        objectName: "browseButton"
                                        text: "Browse..."
                                        onClicked: {
                                            if (root.controller)
                                                root.controller.browseFile(formatCombo.currentIndex)
                                        }
                                    }
                                }
                            }

                            Item {
                                Layout.fillHeight: true
                            }
                        }
                    }

                    // Config
                    Item {
                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: 20
                            spacing: Theme.spacingMd

                            Text {
                                Layout.fillWidth: true
                                text: "Configure import options for your selected format."
                                color: Theme.textMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeSm
                                wrapMode: Text.Wrap
                            }

                            LabeledField {
                                objectName: "delimiterField"
                                Layout.fillWidth: true
                                label: "Delimiter"
                                visible: formatCombo.currentIndex === 1
                                input: VComboBox {
                                    id: delimiterCombo
                                    objectName: "delimiterCombo"
                                    width: parent.width
                                    model: ["Comma (,)", "Semicolon (;)", "Tab"]
                                }
                            }

                            LabeledField {
                                objectName: "sheetField"
                                Layout.fillWidth: true
                                label: "Sheet"
                                visible: formatCombo.currentIndex === 0
                                input: VComboBox {
                                    id: sheetCombo
                                    objectName: "sheetCombo"
                                    width: parent.width
                                    model: root.sheetNames
                                }
                            }

                            Item {
                                Layout.fillHeight: true
                            }
                        }
                    }

                    // Mapping
                    Item {
                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: 20
                            spacing: Theme.spacing

                            Text {
                                text: "Map source columns to table columns."
                                color: Theme.textMuted
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeSm
                            }

                            Rectangle {
                                Layout.fillWidth: true
                                Layout.preferredHeight: 28
                                color: Theme.bgSurface
                                border.color: Theme.border

                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 8
                                    anchors.rightMargin: 8

                                    Repeater {
                                        model: ["Table Column", "Source Column"]

                                        Text {
                                            required property string modelData

                                            Layout.fillWidth: true
                                            text: modelData
                                            color: Theme.textMuted
                                            font.family: Theme.fontFamily
                                            font.pixelSize: Theme.fontSizeSm
                                            font.weight: Font.DemiBold
                                        }
                                    }
                                }
                            }

                            Rectangle {
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                color: Theme.bgBase
                                border.color: Theme.border
                                clip: true

                                ListView {
                                    id: mappingList
                                    objectName: "mappingList"
                                    anchors.fill: parent
                                    anchors.margins: 4
                                    spacing: 3
                                    model: root.tableColumns

                                    delegate: RowLayout {
                                        id: mappingRow

                                        required property int index
                                        required property var modelData

                                        width: mappingList.width
                                        spacing: Theme.spacing

                                        // Name and choice take half the row each, so the
                                        // rows line up under the header.
                                        Text {
                                            objectName: "columnName"
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            text: mappingRow.modelData
                                            textFormat: Text.PlainText
                                            color: Theme.textPrimary
                                            font.family: Theme.fontFamily
                                            font.pixelSize: Theme.fontSizeBase
                                            verticalAlignment: Text.AlignVCenter
                                            leftPadding: 8
                                        }

                                        // The choice lives in `mapping`, so a row made again
                                        // (scrolled back into view) shows it.
                                        VComboBox {
                                            objectName: "sourceCombo"
                                            Layout.fillWidth: true
                                            Layout.preferredWidth: 1
                                            model: root.sourceChoices
                                            currentIndex: (root.mapping[mappingRow.index] ?? -1) + 1
                                            onActivated: (choice) => root.choose(mappingRow.index,
                                                                                 choice - 1)
                                        }
                                    }
                                }
                            }
                        }
                    }

                    // Import
                    ColumnLayout {
                        spacing: Theme.spacing

                        Rectangle {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.leftMargin: 20
                            Layout.rightMargin: 20
                            color: Theme.bgBase
                            border.color: Theme.border

                            // A long log scrolls inside its panel and follows the newest line.
                            ScrollView {
                                id: importLogView
                                objectName: "importLogView"
                                anchors.fill: parent
                                anchors.margins: 8
                                clip: true

                                TextArea {
                                    id: importLog
                                    objectName: "importLog"
                                    readOnly: true
                                    textFormat: TextEdit.PlainText
                                    color: Theme.textSecondary
                                    font.family: Theme.fontMono
                                    font.pixelSize: Theme.fontSizeSm
                                    background: Item {}
                                    padding: 0
                                    wrapMode: TextArea.Wrap
                                    onTextChanged: cursorPosition = length
                                }
                            }
                        }

                        ProgressBar {
                            id: importProgress
                            objectName: "importProgress"
                            Layout.fillWidth: true
                            Layout.leftMargin: 20
                            Layout.rightMargin: 20
                            from: 0
                            to: 100
                            value: 0

                            background: Rectangle {
                                implicitHeight: 8
                                radius: 4
                                color: Theme.bgControl
                            }

                            contentItem: Item {
                                implicitHeight: 8

                                Rectangle {
                                    objectName: "progressFill"
                                    height: parent.height
                                    radius: 4
                                    color: Theme.accent
                                    width: importProgress.visualPosition * parent.width

                                    Behavior on width {
                                        NumberAnimation { duration: Theme.animNormal }
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 56
                    color: Theme.bgSurface

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 20
                        anchors.rightMargin: 20
                        spacing: Theme.spacing

                        Item {
                            Layout.fillWidth: true
                        }

                        VButton {
                            objectName: "backButton"
                            text: "\u2190 Back"
                            visible: root.currentStep === 1 || root.currentStep === 2
                            onClicked: root.currentStep -= 1
                        }

                        VButton {
                            objectName: "nextButton"
                            primary: true
                            text: root.currentStep < 2 ? "Next \u2192" : "Start Import"
                            // Start needs a controller: without one the progress page would show
                            // a job that never runs.
                            enabled: root.currentStep < 2 || root.controller !== null
                            onClicked: {
                                if (root.currentStep < 2) {
                                    root.currentStep += 1
                                } else if (root.currentStep === 2) {
                                    root.currentStep = 3
                                    if (root.controller)
                                        root.controller.startImport()
                                }
                            }
                        }

                        VButton {
                            objectName: "cancelButton"
                            text: root.currentStep === 3 ? "Close" : "Cancel"
                            onClicked: root.close()
                        }
                    }
                }
            }
        }
    }
}
