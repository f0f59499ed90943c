import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vadrel

// The strip of tabs of the QML shell. It only reports clicks; its owner decides what they do.
Rectangle {
    id: root

    property var tabModel: []
    property int currentTab: -1

    signal tabCloseRequested(int index)
    signal tabClicked(int index)

    implicitHeight: 36
    color: Theme.bgBase

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.border
    }

    ListView {
        id: tabList
        objectName: "tabList"
        anchors.fill: parent
        anchors.leftMargin: 0
        orientation: ListView.Horizontal
        model: root.tabModel
        clip: true
        spacing: 0

        ScrollBar.horizontal: ScrollBar {
            policy: ScrollBar.AsNeeded
            height: 4
            anchors.bottom: parent.bottom
            contentItem: Rectangle {
                radius: 2
                color: Theme.borderLight
            }
        }

        delegate: Item {
            id: tabItem

            required property int index
            required property var modelData
            readonly property bool isActive: index === root.currentTab
            readonly property bool closeable: modelData.closeable !== false
            // The close button takes the pointer from the tab's own area, yet the tab counts as
            // hovered while the pointer rests on it.
            readonly property bool hovered: tabHover.containsMouse || closeHover.containsMouse

            implicitWidth: Math.max(100, tabLabel.implicitWidth + 32 + (modelData.closeable ? 22 : 0))
            height: root.height

            Rectangle {
                anchors.fill: parent
                color: tabItem.isActive ? Theme.bgBase
                                        : tabItem.hovered ? Theme.bgSurface : Theme.bgPanel

                Behavior on color {
                    ColorAnimation { duration: Theme.animFast }
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 6
                    spacing: 6

                    Text {
                        id: tabLabel
                        objectName: "tabLabel"
                        text: tabItem.modelData.title ? tabItem.modelData.title : "Untitled"
                        textFormat: Text.PlainText
                        color: tabItem.isActive ? Theme.textPrimary : Theme.textMuted
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeBase
                        font.weight: tabItem.isActive ? Font.DemiBold : Font.Normal
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Layout.fillWidth: true
                    }

                    Rectangle {
                        id: closeButton
                        objectName: "closeButton"
                        implicitWidth: 18
                        implicitHeight: 18
                        radius: Theme.radius
                        visible: tabItem.closeable
                        color: closeHover.containsMouse ? Theme.bgHover : "transparent"

                        Behavior on color {
                            ColorAnimation { duration: Theme.animFast }
                        }

                        Text {
                            anchors.centerIn: parent
                            text: "\u00D7"
                            font.pixelSize: 13
                            color: closeHover.containsMouse ? Theme.textPrimary : Theme.textMuted
                        }

                        MouseArea {
                            id: closeHover
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: root.tabCloseRequested(tabItem.index)
                        }
                    }
                }
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 2
                color: tabItem.isActive ? Theme.accent : "transparent"

                Behavior on color {
                    ColorAnimation { duration: Theme.animFast }
                }
            }

            Rectangle {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 1
                color: Theme.border
                opacity: 0.5
            }

            // Below the rest of the tab, so that a press on the "×" reaches the close button and
            // never becomes a tab click.
            MouseArea {
                id: tabHover
                z: -1
                anchors.fill: parent
                hoverEnabled: true
                propagateComposedEvents: true
                onClicked: (mouse) => {
                    if (!closeHover.containsMouse)
                        root.tabClicked(tabItem.index)
                }
            }
        }
    }
}
