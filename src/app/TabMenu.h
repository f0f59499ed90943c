#pragma once

#include <QObject>

class QMainWindow;
class QPoint;
class QTabBar;
class QTabWidget;
class QWidget;

// The right-click menu of the tab strip: saving a query tab's text to a file or loading one into
// it, and closing this, the other, the right-hand or all tabs. Every close is a close request of
// the tab widget, so the window's close handler asks about unsaved work as it does for the
// close button.
class TabMenu final : public QObject
{
    Q_OBJECT

public:
    TabMenu(QMainWindow *window, QTabWidget *tabWidget);

    // The menu for the tab under `pos` (in `tabBar`'s coordinates); nothing beside the tabs.
    void show(QTabBar *tabBar, const QPoint &pos);

private:
    void openQuery(QWidget *page);
    // Requests each tab's close, from the highest index down, and stops at the first tab the
    // user keeps.
    void closeTabs(int from, int to, int except = -1);

    QMainWindow *m_window;
    QTabWidget *m_tabWidget;
};
