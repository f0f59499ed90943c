import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vadrel
import "../components"

// Leads through the format, the destination, the columns and the options, then asks
// `controller` to export. The controller reads the choices from the properties and functions
// below and reports the running export back through the others.
Window {
    id: root

    property string dbName: ""
    property string tableName: ""
    property QtObject controller: null
    readonly property var stepNames: ["Format", "Destination", "Columns", "Options", "Export"]
    property int currentStep: 0

    readonly property var formats: [
        { fmt: "xlsx", label: "Excel file (2007 or later)", ext: ".xlsx" },
        { fmt: "csv", label: "CSV (Comma Separated Values)", ext: ".csv" },
        { fmt: "json", label: "JSON (Standard JSON Array)", ext: ".json" }
    ]

    // The choices, for the controller.
    property string format: "xlsx"
    property string destinationPath: ""
    readonly property bool includeHeaders: includeHeaderChk.checked
    property string elapsedTime: "00:00.0"

    // Fills the Columns step: one ticked row per name, in this order.
    function setColumns(names) {
        columnModel.clear()
        for (let i = 0; i < names.length; ++i)
            columnModel.append({ name: String(names[i]), checked: true })
    }

    // The ticked column names, in the order shown.
    function selectedColumns() {
        const names = []
        for (let i = 0; i < columnModel.count; ++i) {
            if (columnModel.get(i).checked)
                names.push(columnModel.get(i).name)
        }
        return names
    }

    function setAllChecked(checked) {
        for (let i = 0; i < columnModel.count; ++i)
            columnModel.setProperty(i, "checked", checked)
    }

    function appendLog(line) {
        exportLog.append(line)
    }

    function setProgress(value) {
        exportProgress.value = value
    }

    title: "Export Wizard"
    width: 720
    height: 560
    minimumWidth: 640
    minimumHeight: 480
    flags: Qt.Dialog | Qt.WindowCloseButtonHint
    color: "transparent"
    modality: Qt.ApplicationModal

    ListModel {
        id: columnModel
        objectName: "columnModel"
    }

    component StyledCheck: CheckBox {
        id: check

        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeBase

        indicator: Rectangle {
            implicitWidth: 16
            implicitHeight: 16
            radius: Theme.radius
            border.color: check.checked ? Theme.accent : Theme.borderLight
            color: check.checked ? Theme.accent : "transparent"

            Text {
                anchors.centerIn: parent
                text: "\u2713"
                color: Theme.textWhite
                font.pixelSize: 10
                visible: check.checked
            }
        }

        contentItem: Text {
            text: check.text
            textFormat: Text.PlainText
            font: check.font
            color: Theme.textPrimary
            verticalAlignment: Text.AlignVCenter
            leftPadding: check.indicator.width + 8
        }
    }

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

                    // Format
                    ColumnLayout {
                        spacing: Theme.spacingMd

                        Repeater {
                            model: root.formats

                            RadioButton {
                                id: formatRadio

                                required property var modelData
                                required property int index

                                objectName: "format_" + modelData.fmt
                                checked: index === 0
                                text: modelData.label
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeBase
                                onCheckedChanged: {
                                    if (checked)
                                        root.format = modelData.fmt
                                }

                                contentItem: RowLayout {
                                    spacing: Theme.spacing

                                    Item {
                                        Layout.preferredWidth: formatRadio.indicator.width + 8
                                    }

                                    Text {
                                        text: formatRadio.text
                                        color: Theme.textPrimary
                                        font: formatRadio.font
                                        verticalAlignment: Text.AlignVCenter
                                    }

                                    Text {
                                        text: formatRadio.modelData.ext
                                        color: Theme.accent
                                        font.family: Theme.fontFamily
                                        font.pixelSize: Theme.fontSizeSm
                                    }
                                }

                                indicator: Rectangle {
                                    implicitWidth: 16
                                    implicitHeight: 16
                                    radius: 8
                                    color: "transparent"
                                    border.color: formatRadio.checked ? Theme.accent
                                                                      : Theme.borderLight

                                    Rectangle {
                                        anchors.centerIn: parent
                                        width: 8
                                        height: 8
                                        radius: 4
                                        color: Theme.accent
                                        visible: formatRadio.checked
                                    }
                                }
                            }
                        }

                        Item {
                            Layout.fillHeight: true
                        }
                    }

                    // Destination
                    ColumnLayout {
                        spacing: Theme.spacingMd

                        LabeledField {
                            Layout.fillWidth: true
                            label: "Export to"
                            input: RowLayout {
                                width: parent.width
                                spacing: Theme.spacing

                                VTextField {
                                    id: destPath
                                    objectName: "destPath"
                                    Layout.fillWidth: true
                                    readOnly: true
                                    placeholderText: "Select destination file..."
                                    text: root.destinationPath
                                }

                                VButton {
                                    objectName: "browseButton"
                                    text: "Browse..."
                                    onClicked: root.controller && root.controller.browseDest()
                                }
                            }
                        }

                        Item {
                            Layout.fillHeight: true
                        }
                    }

                    // Columns
                    ColumnLayout {
                        spacing: Theme.spacing

                        RowLayout {
                            VButton {
                                objectName: "selectAllButton"
                                text: "Select All"
                                flat: true
                                onClicked: root.setAllChecked(true)
                            }

                            VButton {
                                objectName: "unselectAllButton"
                                text: "Unselect All"
                                flat: true
                                onClicked: root.setAllChecked(false)
                            }

                            Item {
                                Layout.fillWidth: true
                            }
                        }

                        Rectangle {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            color: Theme.bgBase
                            border.color: Theme.border
                            clip: true

                            ListView {
                                id: columnList
                                objectName: "columnList"
                                anchors.fill: parent
                                anchors.margins: 4
                                model: columnModel
                                spacing: 2

                                // The selection lives in the model; a row made again shows it.
                                delegate: StyledCheck {
                                    id: columnCheck

                                    required property int index
                                    required property string name
                                    required checked

                                    objectName: "columnCheck"
                                    width: columnList.width
                                    text: name
                                    // Only the user's toggles go back: while a row is being
                                    // made its properties arrive one by one, and an early
                                    // write would land on another row.
                                    onToggled: columnModel.setProperty(index, "checked", checked)

                                    background: Rectangle {
                                        color: columnCheck.hovered ? Theme.bgControl : "transparent"
                                    }
                                }
                            }
                        }
                    }

                    // Options
                    ColumnLayout {
                        spacing: Theme.spacingMd

                        StyledCheck {
                            id: includeHeaderChk
                            objectName: "includeHeaderChk"
                            text: "Include column headers"
                            checked: true
                        }

                        Item {
                            Layout.fillHeight: true
                        }
                    }

                    // Export
                    ColumnLayout {
                        spacing: Theme.spacing

                        Rectangle {
                            objectName: "exportLogPanel"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.leftMargin: 20
                            Layout.rightMargin: 20
                            color: Theme.bgBase
                            border.color: Theme.border

                            // A long log scrolls inside its panel and follows the newest line.
                            ScrollView {
                                objectName: "exportLogView"
                                anchors.fill: parent
                                anchors.margins: 8
                                clip: true

                                TextArea {
                                    id: exportLog
                                    objectName: "exportLog"
                                    readOnly: true
                                    textFormat: TextEdit.PlainText
                                    color: Theme.textSecondary
                                    font.family: Theme.fontMono
                                    font.pixelSize: Theme.fontSizeSm
                                    background: Item {}
                                    padding: 0
                                    onTextChanged: cursorPosition = length
                                }
                            }
                        }

                        ProgressBar {
                            id: exportProgress
                            objectName: "exportProgress"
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
                                    width: exportProgress.visualPosition * parent.width

                                    Behavior on width {
                                        NumberAnimation { duration: Theme.animNormal }
                                    }
                                }
                            }
                        }

                        Text {
                            id: timeLabel
                            objectName: "timeLabel"
                            Layout.leftMargin: 20
                            text: "Time: " + root.elapsedTime
                            color: Theme.textMuted
                            font.family: Theme.fontMono
                            font.pixelSize: Theme.fontSizeSm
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
                            visible: root.currentStep > 0 && root.currentStep < 4
                            onClicked: root.currentStep -= 1
                        }

                        VButton {
                            objectName: "nextButton"
                            primary: true
                            text: root.currentStep === 3 ? "Start Export"
                                : root.currentStep === 4 ? "Close" : "Next \u2192"
                            // Start needs a controller: without one the progress page would show
                            // a job that never runs.
                            enabled: root.currentStep !== 3 || root.controller !== null
                            onClicked: {
                                if (root.currentStep < 3) {
                                    root.currentStep += 1
                                } else if (root.currentStep === 3) {
                                    root.currentStep = 4
                                    if (root.controller)
                                        root.controller.startExport()
                                } else {
                                    root.close()
                                }
                            }
                        }

                        VButton {
                            objectName: "cancelButton"
                            text: "Cancel"
                            visible: root.currentStep < 4
                            onClicked: root.close()
                        }
                    }
                }
            }
        }
    }
}
