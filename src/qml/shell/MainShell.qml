import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vadrel

// A whole main-window interface: toolbar, connection sidebar with its resize handle, tab bar and
// a content area. The host owns the tabs: it writes `tabs` and `currentTabIndex` and answers the
// two signals. While tabs are open the content area is an empty placeholder whose screen
// geometry goes to "App", so that native widget tabs can be laid over it.
Item {
    id: root

    property alias sidebarWidth: sidebar.width
    readonly property int minSidebarWidth: 160
    readonly property int maxSidebarWidth: 500
    property var tabs: []
    property int currentTabIndex: -1

    signal tabCloseRequested(int index)
    signal tabSelected(int index)

    readonly property QtObject app: typeof App !== "undefined" ? App : null
    readonly property var treeModel: typeof TreeMdl !== "undefined" ? TreeMdl : null

    component WelcomeView: Item {
        anchors.fill: parent

        Loader {
            anchors.fill: parent
            source: "qrc:/src/qml/WelcomeWidget.qml"
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        AppToolbar {
            id: toolbar
            objectName: "toolbar"
            Layout.fillWidth: true
            appController: root.app
        }

        Item {
            id: contentRow
            Layout.fillWidth: true
            Layout.fillHeight: true

            ConnectionSidebar {
                id: sidebar
                objectName: "sidebar"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 240
                treeModel: root.treeModel
                appController: root.app
            }

            Rectangle {
                id: resizeHandle
                objectName: "resizeHandle"
                anchors.left: sidebar.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: 4
                color: resizeDrag.active ? Theme.accent : "transparent"
                opacity: resizeDrag.active || resizeHover.hovered ? 1.0 : 0.0

                Behavior on opacity {
                    NumberAnimation { duration: Theme.animFast }
                }

                Rectangle {
                    anchors.centerIn: parent
                    width: 1
                    height: parent.height / 2
                    color: Theme.accent
                    visible: resizeHandle.opacity > 0
                }

                HoverHandler {
                    id: resizeHover
                    cursorShape: Qt.SizeHorCursor
                }

                DragHandler {
                    id: resizeDrag

                    // The translation counts from the press, so the width follows from the width
                    // the drag started with.
                    property real startWidth: 0

                    target: null
                    xAxis.enabled: true
                    yAxis.enabled: false
                    onActiveChanged: {
                        if (active)
                            startWidth = sidebar.width
                    }
                    onTranslationChanged: {
                        if (active)
                            sidebar.width = Math.max(root.minSidebarWidth,
                                                     Math.min(root.maxSidebarWidth,
                                                              startWidth + translation.x))
                    }
                }
            }

            ColumnLayout {
                id: rightColumn
                anchors.left: resizeHandle.right
                anchors.leftMargin: 1
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                spacing: 0

                AppTabBar {
                    id: tabBar
                    objectName: "tabBar"
                    Layout.fillWidth: true
                    visible: root.tabs.length > 0
                    tabModel: root.tabs
                    currentTab: root.currentTabIndex
                    onTabClicked: (index) => root.tabSelected(index)
                    onTabCloseRequested: (index) => root.tabCloseRequested(index)
                }

                Item {
                    id: contentArea
                    objectName: "contentArea"
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Loader {
                        objectName: "welcomeLoader"
                        anchors.fill: parent
                        active: root.tabs.length === 0
                        sourceComponent: WelcomeView {}
                    }

                    Item {
                        id: nativeWidgetContainer
                        objectName: "nativeWidgetContainer"

                        // Kept current by nativeContainerMoved(): mapToGlobal() is re-read on
                        // every report and whenever the placeholder may have moved on screen.
                        property point globalPos: Qt.point(0, 0)
                        property size globalSize: Qt.size(width, height)

                        function nativeContainerMoved() {
                            globalPos = mapToGlobal(0, 0)
                            if (root.app)
                                root.app.onNativeContainerGeometryChanged(globalPos.x, globalPos.y,
                                                                          width, height)
                        }

                        function followMove() {
                            const now = mapToGlobal(0, 0)
                            if (now.x !== globalPos.x || now.y !== globalPos.y)
                                nativeContainerMoved()
                        }

                        anchors.fill: parent
                        visible: root.tabs.length > 0
                        onGlobalSizeChanged: nativeContainerMoved()
                        onVisibleChanged: nativeContainerMoved()

                        Connections {
                            target: nativeWidgetContainer.Window.window
                            function onXChanged() { nativeWidgetContainer.followMove() }
                            function onYChanged() { nativeWidgetContainer.followMove() }
                        }
                        Connections {
                            target: rightColumn
                            function onXChanged() { nativeWidgetContainer.followMove() }
                        }
                        Connections {
                            target: contentArea
                            function onYChanged() { nativeWidgetContainer.followMove() }
                        }
                        Connections {
                            target: root
                            function onXChanged() { nativeWidgetContainer.followMove() }
                            function onYChanged() { nativeWidgetContainer.followMove() }
                        }
                    }
                }
            }
        }
    }
}
