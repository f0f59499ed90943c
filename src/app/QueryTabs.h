#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class ClosedTabStatements;
class ConnectionSessions;
class DatabaseBridge;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TabArea;

// The number of a new query tab: one more than the largest N of the titles "Query N" (a title
// whose first word after "Query " is N), or 1. Gaps are not filled, and a title marked "* " as
// unsaved does not count.
int nextQueryNumber(const QStringList &tabTitles);

// The databases a new query tab offers: every expanded database item of the tree, in tree
// order, whatever its connection, then `ownDatabase` when it is not among them.
QStringList queryTabDatabases(QTreeWidget *tree, const QString &ownDatabase);

// The database a tree item works on: its own name, its table's database, or empty.
QString databaseOfTreeItem(const QTreeWidgetItem *item);

// Puts the unsaved mark "* " in front of the title of `page`'s tab, or takes it away.
void markQueryTabTitle(QTabWidget *tabs, const QWidget *page, bool modified);

// Opens SQL query tabs for the tree's current item, and takes a closed connection out of
// every query tab. A statement of a closed query tab that ran after all, in full or in part, is
// told in a notice while the window is shown.
class QueryTabs final : public QObject
{
    Q_OBJECT

public:
    QueryTabs(QWidget *window, QTreeWidget *tree, QTabWidget *tabWidget, TabArea &tabs,
              ConnectionSessions &sessions);

    // A new query tab "Query N" on the current item's connection and database; a warning when
    // no item is current or its connection is not open.
    void openNewQuery();

private:
    void dropConnection(const DatabaseBridge *bridge);
    void tellClosedTabRan(const QString &notice);
    // The open connections by their tree text; two of the same name give one entry.
    QMap<QString, DatabaseBridge *> openConnections() const;

    QWidget *m_window;
    QTreeWidget *m_tree;
    QTabWidget *m_tabWidget;
    TabArea &m_tabs;
    const ConnectionSessions &m_sessions;
    ClosedTabStatements *m_closedTabs;
};
