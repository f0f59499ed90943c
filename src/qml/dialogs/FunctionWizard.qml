import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vadrel
import "../components"

// A three-step wizard that writes a CREATE PROCEDURE or CREATE FUNCTION statement from a name, a
// kind and parameters, lets the user edit it and hands it to `controller` to run.
Window {
    id: root

    // The database the routine is created in; empty leaves it to the controller's connection.
    property string dbName: ""
    property QtObject controller: null
    property int pageIndex: 0
    readonly property var pageNames: ["Routine Type", "Parameters", "Code Preview"]
    // Why the last Create failed; empty otherwise.
    property string errorText: ""

    signal finished(bool success)

    function quoteName(name) {
        return "`" + name.replace(/`/g, "``") + "`"
    }

    // A length left empty falls back to one the server takes for the type.
    function defaultLength(type) {
        return type === "DECIMAL" ? "10,2" : "255"
    }

    function buildSql() {
        const isProcedure = procedureRadio.checked
        const items = []
        for (let i = 0; i < paramsModel.count; ++i) {
            const param = paramsModel.get(i)
            if (param.name === "")
                continue
            let item = isProcedure ? param.mode + " " : ""
            item += quoteName(param.name) + " " + param.type
            if (param.type === "VARCHAR" || param.type === "DECIMAL")
                item += "(" + (param.length !== "" ? param.length : defaultLength(param.type)) + ")"
            items.push(item)
        }
        // Qualified, the routine lands in its database whatever the connection last used.
        const routine = (dbName !== "" ? quoteName(dbName) + "." : "")
                + quoteName(routineNameField.text.trim())
        let sql = (isProcedure ? "CREATE PROCEDURE " : "CREATE FUNCTION ") + routine + "("
                + items.join(", ") + ")\n"
        if (!isProcedure)
            sql += "RETURNS INT\nDETERMINISTIC\n"
        sql += "BEGIN\n    -- Routine body goes here\n"
        // A function without RETURN is refused by the server.
        if (!isProcedure)
            sql += "    RETURN NULL;\n"
        return sql + "END"
    }

    function controllerError() {
        const error = controller ? controller.lastError : undefined
        if (typeof error === "function")
            return String(controller.lastError())
        return error ? String(error) : ""
    }

    function create() {
        errorText = ""
        const ok = !!controller.executeRoutineSql(codePreview.text)
        finished(ok)
        if (ok) {
            close()
            return
        }
        // The statement stays for the user to mend.
        const detail = controllerError()
        errorText = detail !== "" ? "Could not create the routine: " + detail
                                  : "Could not create the routine."
    }

    title: "Function Wizard"
    width: 660
    height: 560
    minimumWidth: 580
    minimumHeight: 480
    flags: Qt.Dialog | Qt.WindowCloseButtonHint
    color: "transparent"
    modality: Qt.ApplicationModal

    onPageIndexChanged: errorText = ""

    ListModel {
        id: paramsModel
        objectName: "paramsModel"
    }

    component StyledRadio: RadioButton {
        id: radio

        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeBase

        indicator: Rectangle {
            implicitWidth: 16
            implicitHeight: 16
            radius: 8
            color: "transparent"
            border.color: radio.checked ? Theme.accent : Theme.borderLight

            Rectangle {
                anchors.centerIn: parent
                width: 8
                height: 8
                radius: 4
                color: Theme.accent
                visible: radio.checked
            }
        }

        contentItem: Text {
            text: radio.text
            color: Theme.textPrimary
            font: radio.font
            verticalAlignment: Text.AlignVCenter
            leftPadding: radio.indicator.width + 8
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgPanel
        border.color: Theme.border
        radius: Theme.radiusLg
        clip: true

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: Theme.spacingMd

            RowLayout {
                objectName: "stepRow"
                Layout.fillWidth: true
                spacing: 0

                Repeater {
                    model: root.pageNames

                    RowLayout {
                        id: stepGroup

                        required property int index
                        required property string modelData

                        objectName: "step" + index
                        spacing: 0

                        Rectangle {
                            objectName: "connector"
                            visible: stepGroup.index > 0
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 2
                            color: stepGroup.index <= root.pageIndex ? Theme.accent : Theme.border
                        }

                        Rectangle {
                            objectName: "circle"
                            Layout.preferredWidth: 28
                            Layout.preferredHeight: 28
                            radius: 14
                            color: stepGroup.index < root.pageIndex ? Theme.success
                                 : stepGroup.index === root.pageIndex ? Theme.accent
                                                                      : Theme.bgControl
                            border.color: stepGroup.index <= root.pageIndex ? "transparent"
                                                                            : Theme.border

                            Behavior on color {
                                ColorAnimation { duration: Theme.animNormal }
                            }

                            Text {
                                anchors.centerIn: parent
                                text: stepGroup.index < root.pageIndex ? "\u2713"
                                                                       : String(stepGroup.index + 1)
                                color: Theme.textWhite
                                font.family: Theme.fontFamily
                                font.pixelSize: Theme.fontSizeSm
                                font.weight: Font.DemiBold
                            }
                        }

                        Text {
                            objectName: "label"
                            text: " " + stepGroup.modelData
                            color: stepGroup.index === root.pageIndex ? Theme.textPrimary
                                                                      : Theme.textMuted
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.fontSizeSm
                        }
                    }
                }

                Item {
                    Layout.fillWidth: true
                }
            }

            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: root.pageIndex

                // Routine Type
                ColumnLayout {
                    spacing: Theme.spacingMd

                    LabeledField {
                        Layout.fillWidth: true
                        label: "Routine Name"
                        required: true
                        input: VTextField {
                            id: routineNameField
                            objectName: "routineNameField"
                            width: parent.width
                            placeholderText: "my_routine"
                        }
                    }

                    LabeledField {
                        Layout.fillWidth: true
                        label: "Type"
                        input: RowLayout {
                            width: parent.width
                            spacing: Theme.spacingLg

                            StyledRadio {
                                id: procedureRadio
                                objectName: "procedureRadio"
                                text: "Procedure"
                                checked: true
                            }

                            StyledRadio {
                                id: functionRadio
                                objectName: "functionRadio"
                                text: "Function"
                            }
                        }
                    }

                    Item {
                        Layout.fillHeight: true
                    }
                }

                // Parameters
                ColumnLayout {
                    spacing: Theme.spacing

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 28
                        color: Theme.bgSurface
                        border.color: Theme.border
                        radius: Theme.radius

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 8
                            anchors.rightMargin: 8

                            Repeater {
                                model: ["Name", "Type", "Length", "Mode"]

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
                        radius: Theme.radius
                        clip: true

                        ListView {
                            id: paramList
                            objectName: "paramList"
                            anchors.fill: parent
                            anchors.margins: 4
                            model: paramsModel
                            spacing: 4

                            delegate: RowLayout {
                                id: paramRow

                                // The editors show the row as stored and write every change back;
                                // being made again (scrolling) never changes the row.
                                required property int index
                                required property string name
                                required property string type
                                required property string length
                                required property string mode

                                width: paramList.width
                                spacing: 4

                                // Name and Type share the free width equally, whatever they hold.
                                VTextField {
                                    objectName: "nameEditor"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    placeholderText: "param_name"
                                    text: paramRow.name
                                    onTextChanged: {
                                        if (text !== paramRow.name)
                                            paramsModel.setProperty(paramRow.index, "name", text)
                                    }
                                }

                                VComboBox {
                                    objectName: "typeEditor"

                                    property bool shown: false

                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    model: ["INT", "VARCHAR", "TEXT", "DATE", "DATETIME", "DECIMAL",
                                            "BOOL"]
                                    Component.onCompleted: {
                                        currentIndex = indexOfValue(paramRow.type)
                                        shown = true
                                    }
                                    onCurrentTextChanged: {
                                        if (!shown || currentText === paramRow.type)
                                            return
                                        // The untouched length of one type becomes that of the
                                        // other: DECIMAL(255) is refused by the server.
                                        const previousDefault = root.defaultLength(paramRow.type)
                                        if (paramRow.length === previousDefault)
                                            paramsModel.setProperty(paramRow.index, "length",
                                                                    root.defaultLength(currentText))
                                        paramsModel.setProperty(paramRow.index, "type", currentText)
                                    }
                                }

                                VTextField {
                                    objectName: "lengthEditor"
                                    Layout.preferredWidth: 60
                                    placeholderText: "255"
                                    text: paramRow.length
                                    onTextChanged: {
                                        if (text !== paramRow.length)
                                            paramsModel.setProperty(paramRow.index, "length", text)
                                    }
                                }

                                VComboBox {
                                    objectName: "modeEditor"

                                    property bool shown: false

                                    Layout.preferredWidth: 72
                                    model: ["IN", "OUT", "INOUT"]
                                    Component.onCompleted: {
                                        currentIndex = indexOfValue(paramRow.mode)
                                        shown = true
                                    }
                                    onCurrentTextChanged: {
                                        if (shown && currentText !== paramRow.mode)
                                            paramsModel.setProperty(paramRow.index, "mode", currentText)
                                    }
                                }
                            }
                        }
                    }

                    RowLayout {
                        VButton {
                            objectName: "addParamButton"
                            text: "+"
                            implicitWidth: 36
                            onClicked: paramsModel.append({ name: "", type: "INT", length: "255",
                                                            mode: "IN" })
                        }

                        VButton {
                            objectName: "removeParamButton"
                            text: "\u2212"
                            implicitWidth: 36
                            enabled: paramsModel.count > 0
                            onClicked: paramsModel.remove(paramsModel.count - 1)
                        }

                        Item {
                            Layout.fillWidth: true
                        }
                    }
                }

                // Code Preview
                ColumnLayout {
                    spacing: Theme.spacing

                    Text {
                        text: "Review and edit the generated SQL before creating."
                        color: Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeSm
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        color: Theme.bgBase
                        border.color: Theme.border
                        radius: Theme.radius

                        // Routine bodies outgrow the panel; the text scrolls inside it.
                        ScrollView {
                            anchors.fill: parent
                            anchors.margins: 8
                            clip: true

                            TextArea {
                                id: codePreview
                                objectName: "codePreview"
                                textFormat: TextEdit.PlainText
                                color: Theme.textPrimary
                                font.family: Theme.fontMono
                                font.pixelSize: Theme.fontSizeBase
                                background: Item {}
                                padding: 0
                                wrapMode: TextArea.NoWrap
                                selectionColor: Theme.accentMuted
                                selectedTextColor: Theme.textWhite
                                onTextChanged: root.errorText = ""
                            }
                        }
                    }

                    Text {
                        objectName: "errorText"
                        Layout.fillWidth: true
                        visible: root.errorText !== ""
                        text: root.errorText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.danger
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeSm
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing

                VButton {
                    objectName: "backButton"
                    text: "\u2190 Back"
                    flat: true
                    visible: root.pageIndex > 0
                    onClicked: root.pageIndex -= 1
                }

                Item {
                    Layout.fillWidth: true
                }

                VButton {
                    objectName: "cancelButton"
                    text: "Cancel"
                    onClicked: root.close()
                }

                VButton {
                    objectName: "nextButton"
                    primary: true
                    text: root.pageIndex < 2 ? "Next \u2192" : "Create"
                    // Create needs something to run and someone to run it.
                    enabled: root.pageIndex === 0 ? routineNameField.text.trim() !== ""
                           : root.pageIndex === 2 ? root.controller !== null
                                                    && codePreview.text.trim() !== ""
                                                  : true
                    onClicked: {
                        if (root.pageIndex < 2) {
                            if (root.pageIndex === 1)
                                codePreview.text = root.buildSql()
                            root.pageIndex += 1
                            return
                        }
                        root.create()
                    }
                }
            }
        }
    }
}
