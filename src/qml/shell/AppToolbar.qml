import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Layouts
import Vadrel

// The command bar across the top of the QML shell. Every command goes to `appController`
// unchanged; the theme button goes to the theme manager ("ThemeMgr").
Rectangle {
    id: root

    property QtObject appController: null

    readonly property bool themeManagerPresent: typeof ThemeMgr !== "undefined" && ThemeMgr !== null

    // Icons are named by resource path (":/icons/x.svg"); images load them as "qrc:" URLs.
    function iconUrl(path) {
        return path && path.startsWith(":/") ? "qrc" + path : (path || "")
    }

    component ToolbarButton: Rectangle {
        id: btn

        property string icon: ""
        property string label: ""
        property string tooltip: label
        property bool hasArrow: false

        signal clicked()

        implicitWidth: label ? labelText.implicitWidth + (icon ? 28 : 12) + (hasArrow ? 16 : 8) : 34
        implicitHeight: 32
        radius: Theme.radius
        color: hoverArea.containsMouse ? Theme.bgHover : "transparent"

        Behavior on color {
            ColorAnimation { duration: Theme.animFast }
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: btn.hasArrow ? 4 : 6
            spacing: 4

            // The glyphs are drawn light for the dark theme; the light theme tints them dark, as
            // the program's widget icons are.
            ColorImage {
                objectName: "buttonIcon"
                visible: btn.icon !== ""
                source: root.iconUrl(btn.icon)
                color: Theme.isDark ? "transparent" : "#333333"
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                sourceSize: Qt.size(16, 16)
                fillMode: Image.PreserveAspectFit
            }

            Text {
                id: labelText
                objectName: "buttonLabel"
                visible: btn.label !== ""
                text: btn.label
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeBase
            }

            Text {
                objectName: "buttonArrow"
                visible: btn.hasArrow
                text: "\u25BE"
                color: Theme.textMuted
                font.pixelSize: 9
            }
        }

        MouseArea {
            id: hoverArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: btn.clicked()
        }

        ToolTip.visible: hoverArea.containsMouse && btn.tooltip !== ""
        ToolTip.text: btn.tooltip
        ToolTip.delay: 600
    }

    component MenuRowItem: Item {
        id: rowItem

        property string label: ""
        property string icon: ""

        implicitWidth: menuRow.implicitWidth + 24
        implicitHeight: 32

        RowLayout {
            id: menuRow
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: Theme.spacing

            Image {
                objectName: "menuIcon"
                visible: rowItem.icon !== ""
                source: root.iconUrl(rowItem.icon)
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                sourceSize: Qt.size(14, 14)
                fillMode: Image.PreserveAspectFit
            }

            Text {
                Layout.fillWidth: true
                text: rowItem.label
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: Theme.fontSizeBase
            }
        }
    }

    component MenuEntry: MenuItem {
        id: entry

        property string iconPath: ""

        // The row item brings its own margins and height.
        padding: 0
        contentItem: MenuRowItem {
            label: entry.text
            icon: entry.iconPath
        }
        background: Rectangle {
            color: entry.hovered ? Theme.accent : "transparent"
        }
    }

    implicitHeight: 42
    color: Theme.bgSurface

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.border
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 2

        ToolbarButton {
            id: connectionBtn
            objectName: "connectionButton"
            icon: ":/icons/connection.svg"
            label: "Connection"
            hasArrow: true
            onClicked: connectionMenu.open()

            Menu {
                id: connectionMenu
                objectName: "connectionMenu"

                // The widest entry sets the width, so no text is cut.
                readonly property real widestEntry: {
                    let widest = 0
                    for (let i = 0; i < count; ++i) {
                        const entry = itemAt(i)
                        if (entry)
                            widest = Math.max(widest, entry.implicitWidth)
                    }
                    return widest
                }

                y: connectionBtn.height
                width: widestEntry + leftPadding + rightPadding

                background: Rectangle {
                    color: Theme.bgSurface
                    border.color: Theme.border
                    radius: Theme.radius
                }

                MenuEntry {
                    objectName: "newConnectionEntry"
                    text: "New Connection"
                    iconPath: ":/icons/new_connection.svg"
                    onTriggered: if (root.appController) root.appController.requestNewConnection()
                }
                MenuEntry {
                    objectName: "newGroupEntry"
                    text: "New Group"
                    iconPath: ":/icons/folder.svg"
                    onTriggered: if (root.appController) root.appController.requestNewGroup()
                }
                MenuSeparator {
                    contentItem: Rectangle {
                        implicitHeight: 1
                        color: Theme.border
                    }
                }
                MenuEntry {
                    objectName: "importEntry"
                    text: "Import Connections..."
                    iconPath: ":/icons/import.svg"
                    onTriggered: if (root.appController) root.appController.requestImportProfiles()
                }
                MenuEntry {
                    objectName: "exportEntry"
                    text: "Export Connections..."
                    iconPath: ":/icons/export.svg"
                    onTriggered: if (root.appController) root.appController.requestExportProfiles()
                }
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.preferredHeight: 22
            color: Theme.border
            opacity: 0.6
        }

        ToolbarButton {
            objectName: "newQueryButton"
            icon: ":/icons/query.svg"
            label: "New Query"
            onClicked: if (root.appController) root.appController.openNewQuery("", "")
        }

        ToolbarButton {
            objectName: "backupButton"
            icon: ":/icons/backup.svg"
            label: "Backup"
            onClicked: if (root.appController) root.appController.openBackup("", "")
        }

        ToolbarButton {
            objectName: "functionButton"
            icon: ":/icons/function.svg"
            label: "Function"
            onClicked: if (root.appController) root.appController.openFunctionWizard("", "")
        }

        Item {
            Layout.fillWidth: true
        }

        ToolbarButton {
            objectName: "themeButton"
            icon: ":/icons/settings.svg"
            tooltip: root.themeManagerPresent && ThemeMgr.isDark ? "Switch to Light Mode"
                                                                  : "Switch to Dark Mode"
            onClicked: if (root.themeManagerPresent) ThemeMgr.toggle()
        }

        ToolbarButton {
            objectName: "aboutButton"
            icon: ":/icons/info.svg"
            tooltip: "About"
            onClicked: if (root.appController) root.appController.showAboutDialog()
        }
    }
}
