import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vadrel
import "."

// A window that follows one long task that its owner runs: the owner sets the counters and the
// elapsed time, appends log lines and reports the end; the window starts and measures nothing.
Window {
    id: root

    property string dialogTitle: "Task"
    property var infoItems: []
    property int totalSteps: 0
    property int currentStep: 0
    property int errorCount: 0
    property int successCount: 0
    property string elapsedTime: "00:00.0"
    property bool running: false
    property bool finished: false
    property bool succeeded: false

    signal startRequested()
    signal closeRequested()

    function appendLog(msg) {
        logModel.append({ text: msg })
    }

    function setProgress(step) {
        currentStep = step
    }

    function onFinished(ok) {
        running = false
        finished = true
        succeeded = ok
    }

    // Error lines of the program's own logs carry "[ERR]", "[ERROR]" or a failed-run summary.
    function lineColour(line) {
        if (line.startsWith("[ERR]") || line.startsWith("[ERROR]") || line.startsWith("[SQL] Error")
                || line.startsWith("[SQL] Execution finished with errors"))
            return Theme.danger
        if (line.startsWith("[SQL] Execution completed") || line.startsWith("[SUCCESS]"))
            return Theme.success
        if (line.startsWith("[WARN]"))
            return Theme.warning
        return Theme.textSecondary
    }

    // Multiplying first keeps halves exact (23 of 40 is 57.5 and shows 58); a count past the total
    // or below zero shows 100% or 0%.
    function percentText() {
        const percent = Math.round(currentStep * 100 / totalSteps)
        return Math.max(0, Math.min(100, percent)) + "%"
    }

    title: dialogTitle
    width: 650
    height: 520
    minimumWidth: 550
    minimumHeight: 420
    flags: Qt.Dialog | Qt.WindowCloseButtonHint
    color: "transparent"
    modality: Qt.ApplicationModal

    ListModel {
        id: logModel
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgPanel
        border.color: Theme.border
        radius: Theme.radiusLg
        clip: true

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: Theme.spacing

            RowLayout {
                Layout.fillWidth: true

                Text {
                    objectName: "headerTitle"
                    text: root.dialogTitle
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeMd
                    font.weight: Font.DemiBold
                }

                Item {
                    Layout.fillWidth: true
                }

                Text {
                    objectName: "percentage"
                    visible: root.totalSteps > 0
                    text: root.totalSteps > 0 ? root.percentText() : ""
                    color: Theme.accent
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeMd
                    font.weight: Font.DemiBold
                }
            }

            Grid {
                objectName: "infoGrid"
                Layout.fillWidth: true
                columns: 4
                rowSpacing: 4
                columnSpacing: 16

                Repeater {
                    model: root.infoItems

                    RowLayout {
                        required property var modelData

                        spacing: 6

                        Text {
                            text: parent.modelData[0] + ":"
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeSm
                        }

                        Text {
                            text: parent.modelData[1]
                            textFormat: Text.PlainText
                            color: Theme.textPrimary
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeSm
                            font.weight: Font.DemiBold
                            maximumLineCount: 1
                            elide: Text.ElideMiddle
                        }
                    }
                }

                Repeater {
                    model: [["Statements", root.currentStep], ["Success", root.successCount],
                            ["Errors", root.errorCount], ["Time", root.elapsedTime]]

                    RowLayout {
                        required property var modelData

                        spacing: 6

                        Text {
                            text: parent.modelData[0] + ":"
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeSm
                        }

                        Text {
                            text: parent.modelData[1]
                            textFormat: Text.PlainText
                            color: parent.modelData[0] === "Errors" && parent.modelData[1] > 0
                                   ? Theme.danger
                                   : parent.modelData[0] === "Success" ? Theme.success
                                                                       : Theme.textPrimary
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
                radius: Theme.radius
                clip: true

                ListView {
                    id: logView
                    objectName: "logView"
                    anchors.fill: parent
                    anchors.margins: 8
                    model: logModel
                    spacing: 2
                    clip: true
                    // After the new line is laid out: a wrapped line is taller than the view
                    // guesses. Many lines appended at once move the view only once.
                    onCountChanged: Qt.callLater(positionViewAtEnd)

                    delegate: Text {
                        width: logView.width
                        text: model.text
                        textFormat: Text.PlainText
                        font.family: Theme.fontMono
                        font.pixelSize: Theme.fontSizeSm
                        wrapMode: Text.Wrap
                        color: root.lineColour(text)
                    }
                }
            }

            ProgressBar {
                id: progressBar
                objectName: "progressBar"
                Layout.fillWidth: true
                from: 0
                to: root.totalSteps > 0 ? root.totalSteps : 100
                // A task that could not count its steps is complete once it has finished.
                value: root.finished && root.totalSteps <= 0 ? progressBar.to : root.currentStep
                indeterminate: root.running && root.totalSteps === 0

                background: Rectangle {
                    implicitHeight: 8
                    radius: 4
                    color: Theme.bgControl
                }

                contentItem: Item {
                    implicitHeight: 8

                    Rectangle {
                        id: block
                        objectName: "progressBlock"
                        height: parent.height
                        radius: 4
                        width: progressBar.indeterminate ? parent.width * 0.3
                                                         : progressBar.visualPosition * parent.width
                        // A task that ended badly shows so, counted errors or not.
                        color: root.succeeded ? Theme.success
                             : root.errorCount > 0 || (root.finished && !root.succeeded)
                               ? Theme.danger : Theme.accent

                        Behavior on width {
                            NumberAnimation { duration: Theme.animNormal }
                        }
                        Behavior on color {
                            ColorAnimation { duration: Theme.animFast }
                        }

                        NumberAnimation on x {
                            id: sweep
                            from: -0.3 * block.parent.width
                            to: block.parent.width
                            duration: 1200
                            loops: Animation.Infinite
                            running: progressBar.indeterminate
                            onRunningChanged: {
                                if (!running)
                                    block.x = 0
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing

                VButton {
                    id: openBtn
                    objectName: "openButton"
                    text: "Open File"
                    flat: true
                    visible: root.finished
                    enabled: root.finished
                }

                Item {
                    Layout.fillWidth: true
                }

                VButton {
                    objectName: "closeButton"
                    text: root.finished ? "Close" : "Cancel"
                    enabled: !root.running || root.finished
                    onClicked: {
                        root.closeRequested()
                        root.close()
                    }
                }
            }
        }
    }
}
