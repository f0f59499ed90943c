import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls.impl
import QtQuick.Layouts
import Vadrel

// The left-hand column of the QML shell: a search box and the tree of groups, connections,
// databases and tables.
Rectangle {
    id: root

    property var treeModel: null
    property QtObject appController: null

    // Icons are named by resource path (":/icons/x.svg"); images load them as "qrc:" URLs.
    function iconUrl(path) {
        return path && path.startsWith(":/") ? "qrc" + path : (path || "")
    }

    implicitWidth: 240
    color: Theme.bgSurface

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            color: Theme.bgSurface

            Rectangle {
                id: searchBox
                objectName: "searchBox"
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.topMargin: 7
                anchors.bottomMargin: 7
                radius: Theme.radius
                color: Theme.bgControl
                border.color: searchField.activeFocus ? Theme.borderFocus : Theme.border

                Behavior on border.color {
                    ColorAnimation { duration: Theme.animFast }
                }

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    spacing: 6

                    // Drawn light for the dark theme; tinted dark on the light one.
                    ColorImage {
                        objectName: "searchIcon"
                        source: root.iconUrl(":/icons/search.svg")
                        color: Theme.isDark ? "transparent" : "#333333"
                        Layout.preferredWidth: 12
                        Layout.preferredHeight: 12
                        sourceSize: Qt.size(12, 12)
                        fillMode: Image.PreserveAspectFit
                        opacity: 0.5
                    }

                    TextInput {
                        id: searchField
                        objectName: "searchField"

                        property string placeholderText: "Search connections..."

                        Layout.fillWidth: true
                        color: Theme.textPrimary
                        selectionColor: Theme.accentMuted
                        selectedTextColor: Theme.textWhite
                        font.family: Theme.fontFamily
                        font.pixelSize: Theme.fontSizeBase
                        clip: true
                        onTextChanged: {
                            if (root.appController)
                                root.appController.filterSidebar(text)
                        }

                        Text {
                            objectName: "searchPlaceholder"
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            text: searchField.placeholderText
                            color: Theme.textDisabled
                            font: searchField.font
                            visible: searchField.text.length === 0 && !searchField.activeFocus
                        }
                    }

                    Rectangle {
                        objectName: "clearButton"
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                        radius: 8
                        color: Theme.bgHover
                        visible: searchField.text.length > 0

                        Text {
                            anchors.centerIn: parent
                            text: "\u00D7"
                            color: Theme.textMuted
                            font.pixelSize: 11
                        }

                        MouseArea {
                            anchors.fill: parent
                            onClicked: searchField.clear()
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.border
        }

        TreeView {
            id: treeView
            objectName: "treeView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.treeModel

            // The tree model has roles named "expanded" and "hasChildren", and a model role
            // takes the place of the delegate's property of the same name. The model's
            // "expanded" never changes, so the rows ask the view, which keeps the real state.
            property int expansionRevision: 0
            onExpanded: ++expansionRevision
            onCollapsed: ++expansionRevision

            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
                contentItem: Rectangle {
                    radius: 4
                    color: Theme.borderLight
                }
                background: Rectangle {
                    color: "transparent"
                }
            }

            selectionModel: ItemSelectionModel {}

            delegate: TreeViewDelegate {
                id: treeDelegate

                readonly property int kind: model.kind !== undefined ? model.kind : -1
                readonly property string iconPath: model.icon ? model.icon : ""
                readonly property bool loading: model.loading === true
                readonly property bool rowExpanded: {
                    treeView.expansionRevision
                    return treeView.isExpanded(row)
                }

                implicitWidth: treeView.width
                implicitHeight: 28

                indicator: Item {
                    objectName: "indicator"
                    x: treeDelegate.leftMargin + treeDelegate.depth * treeDelegate.indentation
                    implicitWidth: 20
                    implicitHeight: 28

                    Text {
                        anchors.centerIn: parent
                        text: treeDelegate.rowExpanded ? "\u25BE" : "\u25B8"
                        color: Theme.textMuted
                        font.pixelSize: 9
                        visible: treeDelegate.hasChildren
                    }
                }

                contentItem: RowLayout {
                    spacing: 6

                    Image {
                        objectName: "nodeIcon"
                        source: root.iconUrl(treeDelegate.iconPath)
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                        sourceSize: Qt.size(14, 14)
                        fillMode: Image.PreserveAspectFit
                        visible: treeDelegate.iconPath !== ""
                    }

                    Text {
                        objectName: "loadingGlyph"
                        text: "\u27F3"
                        color: Theme.accent
                        font.pixelSize: 12
                        visible: treeDelegate.loading

                        RotationAnimation on rotation {
                            from: 0
                            to: 360
                            duration: 1000
                            loops: Animation.Infinite
                            running: treeDelegate.loading
                        }
                    }

                    Text {
                        objectName: "nodeLabel"
                        Layout.fillWidth: true
                        text: model.label !== undefined ? model.label : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: treeDelegate.selected ? Theme.selectionText : Theme.textPrimary
                        font.family: Theme.fontFamily
                        font.pixelSize: treeDelegate.kind === 0 ? Theme.fontSizeSm
                                                                : Theme.fontSizeBase
                        font.weight: treeDelegate.kind === 0 || treeDelegate.kind === 1
                                     ? Font.DemiBold : Font.Normal
                    }
                }

                background: Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    anchors.rightMargin: 6
                    radius: 4
                    color: treeDelegate.selected ? Theme.selectionBg
                         : treeDelegate.current ? Qt.rgba(0, 0.48, 0.8, 0.15)
                         : hoverHandler.hovered ? Theme.bgControl : "transparent"

                    Behavior on color {
                        ColorAnimation { duration: Theme.animFast }
                    }
                }

                HoverHandler {
                    id: hoverHandler
                }
            }
        }
    }

    Rectangle {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: 1
        color: Theme.border
    }
}
