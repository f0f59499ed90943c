import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vadrel

// The editor of one connection profile: a pure form. It takes a profile map in `initialInfo` and
// hands a new one back through `accepted`, or reports `rejected`; its controller saves.
Window {
    id: root

    property var initialInfo: ({})
    // Set by the controller while `accepted` runs when it could not take the profile (saving
    // failed): the window then stays open with what the user entered, and says why.
    property string errorText: ""

    readonly property bool portValid: portField.acceptableInput
    readonly property bool sshPortValid: !sshCheck.checked || sshPortField.acceptableInput
    readonly property string inputProblem: !portValid
                                           ? "Port must be a number from 1 to 65535."
                                           : !sshPortValid
                                             ? "SSH port must be a number from 1 to 65535."
                                             : ""

    signal accepted(var info)
    signal rejected()

    title: "Connection"
    width: 560
    height: 540
    minimumWidth: 480
    minimumHeight: 500
    flags: Qt.Dialog | Qt.WindowCloseButtonHint
    color: Theme.bgPanel
    modality: Qt.ApplicationModal

    // A missing key gives the field's default; a present one is shown as it is, so that an
    // edited profile comes back unchanged when the user changes nothing.
    function textOf(value, fallback) {
        return value === undefined || value === null ? fallback : String(value)
    }

    function portTextOf(value, fallback) {
        const port = Number(value)
        return Number.isInteger(port) && port >= 1 && port <= 65535 ? String(port) : fallback
    }

    function loadInfo(info) {
        const given = info || {}
        nameField.text = textOf(given.displayName, "")
        groupField.text = textOf(given.group, "")
        hostField.text = textOf(given.host, "localhost")
        portField.text = portTextOf(given.port, "3306")
        userField.text = textOf(given.username, "root")
        passField.text = textOf(given.password, "")
        dbField.text = textOf(given.database, "")
        sshCheck.checked = given.useSsh === true
        sshHostField.text = textOf(given.sshHost, "")
        sshPortField.text = portTextOf(given.sshPort, "22")
        sshUserField.text = textOf(given.sshUser, "")
        sshPassField.text = textOf(given.sshPassword, "")
        httpCheck.checked = given.useHttp === true
        httpUrlField.text = textOf(given.httpUrl, "")
    }

    function buildInfo() {
        return {
            "displayName": nameField.text,
            "group": groupField.text,
            "host": hostField.text,
            "port": parseInt(portField.text) || 3306,
            "username": userField.text,
            "password": passField.text,
            "database": dbField.text,
            "useSsh": sshCheck.checked,
            "sshHost": sshHostField.text,
            "sshPort": parseInt(sshPortField.text) || 22,
            "sshUser": sshUserField.text,
            "sshPassword": sshPassField.text,
            "useHttp": httpCheck.checked,
            "httpUrl": httpUrlField.text
        }
    }

    onInitialInfoChanged: loadInfo(initialInfo)
    Component.onCompleted: loadInfo(initialInfo)

    // Labelled fields are layouts, which fill their row unless told not to: the narrow ones in
    // the rows below say so.

    component TunnelCheck: CheckBox {
        id: check

        font.family: Theme.fontFamily
        font.pixelSize: Theme.fontSizeBase

        indicator: Rectangle {
            implicitWidth: 18
            implicitHeight: 18
            x: check.leftPadding
            y: check.topPadding + (check.availableHeight - height) / 2
            radius: Theme.radius
            border.width: 1
            border.color: check.checked ? Theme.accent : Theme.borderLight
            color: check.checked ? Theme.accent : "transparent"

            Text {
                anchors.centerIn: parent
                text: "\u2713"
                visible: check.checked
                color: Theme.textWhite
                font.pixelSize: Theme.fontSizeSm
            }
        }

        contentItem: Text {
            leftPadding: check.indicator.width + 8
            text: check.text
            textFormat: Text.PlainText
            color: Theme.textPrimary
            font: check.font
            verticalAlignment: Text.AlignVCenter
        }
    }

    Item {
        anchors.fill: parent

        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusLg
            color: Theme.border
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: 1
            radius: Theme.radiusLg - 1
            color: Theme.bgPanel
            clip: true

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 20
                spacing: Theme.spacingMd

                Text {
                    text: root.title
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: Theme.fontSizeMd
                    font.weight: Font.DemiBold
                }

                Rectangle {
                    id: connTabBar

                    property int currentIndex: 0

                    objectName: "connTabBar"
                    Layout.fillWidth: true
                    implicitHeight: 32
                    color: Theme.bgPanel

                    Row {
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom

                        Repeater {
                            model: ["General", "SSH Tunnel", "HTTP Tunnel"]

                            Item {
                                id: tabItem

                                required property int index
                                required property string modelData
                                readonly property bool isActive: connTabBar.currentIndex === index

                                objectName: "tab_" + index
                                width: tabLabel.implicitWidth + 24
                                height: connTabBar.height

                                Rectangle {
                                    visible: tabItem.isActive
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.bottom: parent.bottom
                                    height: 2
                                    color: Theme.accent
                                }

                                Text {
                                    id: tabLabel
                                    anchors.centerIn: parent
                                    text: tabItem.modelData
                                    color: tabItem.isActive ? Theme.textPrimary : Theme.textMuted
                                    font.family: Theme.fontFamily
                                    font.pixelSize: Theme.fontSizeBase
                                }

                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: connTabBar.currentIndex = tabItem.index
                                }
                            }
                        }
                    }

                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: 1
                        color: Theme.border
                    }
                }

                StackLayout {
                    objectName: "pages"
                    currentIndex: connTabBar.currentIndex
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    ColumnLayout {
                        spacing: Theme.spacing

                        RowLayout {
                            spacing: Theme.spacing

                            LabeledField {
                                label: "Connection Name"
                                required: true
                                Layout.fillWidth: true
                                input: VTextField {
                                    id: nameField
                                    objectName: "nameField"
                                    width: parent.width
                                    placeholderText: "My Connection"
                                }
                            }

                            LabeledField {
                                label: "Group"
                                Layout.preferredWidth: 130
                                Layout.fillWidth: false
                                input: VTextField {
                                    id: groupField
                                    objectName: "groupField"
                                    width: parent.width
                                    placeholderText: "(none)"
                                }
                            }
                        }

                        RowLayout {
                            spacing: Theme.spacing

                            LabeledField {
                                label: "Host"
                                Layout.fillWidth: true
                                input: VTextField {
                                    id: hostField
                                    objectName: "hostField"
                                    width: parent.width
                                    placeholderText: "localhost"
                                }
                            }

                            LabeledField {
                                label: "Port"
                                Layout.preferredWidth: 80
                                Layout.fillWidth: false
                                input: VTextField {
                                    id: portField
                                    objectName: "portField"
                                    width: parent.width
                                    text: "3306"
                                    validator: IntValidator { bottom: 1; top: 65535 }
                                }
                            }
                        }

                        LabeledField {
                            label: "Username"
                            Layout.fillWidth: true
                            input: VTextField {
                                id: userField
                                objectName: "userField"
                                width: parent.width
                                placeholderText: "root"
                            }
                        }

                        LabeledField {
                            label: "Password"
                            Layout.fillWidth: true
                            input: VTextField {
                                id: passField
                                objectName: "passField"
                                width: parent.width
                                placeholderText: "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022"
                                echoMode: TextInput.Password
                            }
                        }

                        LabeledField {
                            label: "Default Database (optional)"
                            Layout.fillWidth: true
                            input: VTextField {
                                id: dbField
                                objectName: "dbField"
                                width: parent.width
                                placeholderText: "my_database"
                            }
                        }

                        Item {
                            Layout.fillHeight: true
                        }
                    }

                    ColumnLayout {
                        spacing: Theme.spacing

                        TunnelCheck {
                            id: sshCheck
                            objectName: "sshCheck"
                            text: "Use SSH Tunnel"
                        }

                        ColumnLayout {
                            objectName: "sshGroup"
                            enabled: sshCheck.checked
                            opacity: sshCheck.checked ? 1.0 : 0.4
                            spacing: Theme.spacing
                            Layout.fillWidth: true

                            Behavior on opacity {
                                NumberAnimation { duration: Theme.animFast }
                            }

                            RowLayout {
                                spacing: Theme.spacing

                                LabeledField {
                                    label: "SSH Host"
                                    Layout.fillWidth: true
                                    input: VTextField {
                                        id: sshHostField
                                        objectName: "sshHostField"
                                        width: parent.width
                                        placeholderText: "ssh.example.com"
                                    }
                                }

                                LabeledField {
                                    label: "Port"
                                    Layout.preferredWidth: 80
                                    Layout.fillWidth: false
                                    input: VTextField {
                                        id: sshPortField
                                        objectName: "sshPortField"
                                        width: parent.width
                                        text: "22"
                                        validator: IntValidator { bottom: 1; top: 65535 }
                                    }
                                }
                            }

                            LabeledField {
                                label: "SSH Username"
                                Layout.fillWidth: true
                                input: VTextField {
                                    id: sshUserField
                                    objectName: "sshUserField"
                                    width: parent.width
                                    placeholderText: "ubuntu"
                                }
                            }

                            LabeledField {
                                label: "SSH Password"
                                Layout.fillWidth: true
                                input: VTextField {
                                    id: sshPassField
                                    objectName: "sshPassField"
                                    width: parent.width
                                    echoMode: TextInput.Password
                                }
                            }
                        }

                        Item {
                            Layout.fillHeight: true
                        }
                    }

                    ColumnLayout {
                        spacing: Theme.spacing

                        TunnelCheck {
                            id: httpCheck
                            objectName: "httpCheck"
                            text: "Use HTTP Tunnel"
                        }

                        LabeledField {
                            objectName: "httpGroup"
                            label: "Tunnel URL"
                            Layout.fillWidth: true
                            enabled: httpCheck.checked
                            opacity: httpCheck.checked ? 1.0 : 0.4

                            Behavior on opacity {
                                NumberAnimation { duration: Theme.animFast }
                            }

                            input: VTextField {
                                id: httpUrlField
                                objectName: "httpUrlField"
                                width: parent.width
                                placeholderText: "https://www.example.com/tunnel.php"
                            }
                        }

                        Item {
                            Layout.fillHeight: true
                        }
                    }
                }

                RowLayout {
                    spacing: Theme.spacing
                    Layout.topMargin: Theme.spacing

                    Text {
                        objectName: "problemText"
                        Layout.fillWidth: true
                        text: root.errorText !== "" ? root.errorText : root.inputProblem
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.danger
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeSm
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
                                 && hostField.text.trim().length > 0
                                 && root.portValid && root.sshPortValid
                        onClicked: {
                            root.errorText = ""
                            root.accepted(root.buildInfo())
                            if (root.errorText === "")
                                root.close()
                        }
                    }
                }
            }
        }
    }
}
