import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vadrel

Item {
    id: root

    signal newConnectionRequested()
    signal importConnectionRequested()
    signal exportConnectionRequested()

    component WelcomeCard: Rectangle {
        id: cardRoot

        property string icon: ""
        property string title: ""
        property string desc: ""

        signal cardClicked()

        width: 225
        height: 130
        implicitWidth: 225
        implicitHeight: 130
        radius: 10
        border.width: 1
        color: cardMouse.containsMouse ? Theme.bgSurface : Theme.bgBase
        border.color: cardMouse.containsMouse ? Theme.borderLight : Theme.border

        Behavior on color {
            ColorAnimation { duration: 150 }
        }

        // Lifts only the drawing, so the row keeps its place.
        transform: Translate {
            y: cardMouse.containsMouse ? -3 : 0

            Behavior on y {
                NumberAnimation { duration: 160; easing.type: Easing.OutCubic }
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 10

            RowLayout {
                spacing: 14

                Image {
                    id: cardIcon
                    source: cardRoot.icon
                    width: 26
                    height: 26
                    Layout.preferredWidth: 26
                    Layout.preferredHeight: 26
                    sourceSize: Qt.size(26, 26)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    visible: status === Image.Ready
                }

                Rectangle {
                    width: 26
                    height: 26
                    Layout.preferredWidth: 26
                    Layout.preferredHeight: 26
                    radius: 13
                    color: Theme.bgSurface
                    visible: cardRoot.icon === "" || iconFallback.status !== Image.Ready

                    // Never drawn: it only tells whether the icon loads.
                    Image {
                        id: iconFallback
                        anchors.fill: parent
                        source: cardRoot.icon
                        fillMode: Image.PreserveAspectFit
                        visible: false
                    }
                }

                Text {
                    text: cardRoot.title
                    textFormat: Text.PlainText
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    Layout.fillWidth: true
                }
            }

            Text {
                text: cardRoot.desc
                textFormat: Text.PlainText
                color: Theme.textDisabled
                font.family: Theme.fontFamily
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        MouseArea {
            id: cardMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: cardRoot.cardClicked()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.bgDeep
    }

    ColumnLayout {
        objectName: "contentColumn"
        anchors.centerIn: parent
        width: Math.min(root.width - 80, 800)
        spacing: 0

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10

            Image {
                source: "qrc:/icons/app_icon.svg"
                width: 80
                height: 80
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 80
                Layout.preferredHeight: 80
                sourceSize: Qt.size(80, 80)
                fillMode: Image.PreserveAspectFit
                smooth: true
            }

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Vadrel"
                color: Theme.textWhite
                font.family: Theme.fontFamily
                font.pixelSize: 28
                font.weight: Font.Bold
            }

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: "Native database management, compact and powerful."
                color: Theme.textMuted
                font.family: Theme.fontFamily
                font.pixelSize: 14
            }

            Text {
                objectName: "versionLine"
                Layout.alignment: Qt.AlignHCenter
                text: "v" + (typeof App !== "undefined" && App !== null && App.appVersion !== undefined
                             ? App.appVersion : "")
                textFormat: Text.PlainText
                color: Theme.textDisabled
                font.family: Theme.fontFamily
                font.pixelSize: 12
            }
        }

        Item {
            Layout.preferredHeight: 50
        }

        RowLayout {
            objectName: "cardRow"
            Layout.alignment: Qt.AlignHCenter
            spacing: 24

            WelcomeCard {
                objectName: "newConnectionCard"
                icon: "qrc:/icons/new_connection.svg"
                title: "New Connection"
                desc: "Start a fresh database session."
                onCardClicked: root.newConnectionRequested()
            }

            WelcomeCard {
                objectName: "importConnectionsCard"
                icon: "qrc:/icons/import.svg"
                title: "Import Connections"
                desc: "Reload existing setup connections."
                onCardClicked: root.importConnectionRequested()
            }

            WelcomeCard {
                objectName: "exportConnectionsCard"
                icon: "qrc:/icons/export.svg"
                title: "Export Connections"
                desc: "Backup your connections to a file."
                onCardClicked: root.exportConnectionRequested()
            }
        }

        Item {
            Layout.preferredHeight: 48
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Double-click a connection in the tree to open it."
            color: Theme.textDisabled
            font.family: Theme.fontFamily
            font.pixelSize: 12
        }
    }
}
