#pragma once

#include <QList>
#include <QObject>

class QMainWindow;
class QPoint;
class TabArea;
class QTabBar;
class QTabWidget;
class QWidget;

// The right-click menu of the tab strip: saving a query tab's text to a file or loading one into
// it, and closing this, the other, the right-hand or all tabs. Closing asks about the unsaved
// work of every tab it would close first, as the close button does; the tabs close only once
// every question is answered, and Cancel (or a save that does not succeed) closes none of them.
class TabMenu final : public QObject
{
    Q_OBJECT

public:
    TabMenu(QMainWindow *window, QTabWidget *tabWidget, TabArea &tabs);

    // The menu for the tab under `pos` (in `tabBar`'s coordinates); nothing beside the tabs.
    void show(QTabBar *tabBar, const QPoint &pos);

private:
    void openQuery(QWidget *page);
    // The tabs from index `from` to the last one, except `except`, in tab order.
    QList<QWidget *> pagesFrom(int from, int except = -1) const;

    QMainWindow *m_window;
    QTabWidget *m_tabWidget;
    TabArea &m_tabs;
};
