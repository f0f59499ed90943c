#pragma once

#include "TreeMenuParts.h"

#include <functional>
#include <memory>

class TableActions;
class QTreeWidgetItem;

// The actions of a database item's tree menu. Each finds the database's connection from the
// item when it starts and touches the item again only after looking it up anew, since the
// questions and waits in between let the tree change.
class DatabaseMenuActions final
{
public:
    DatabaseMenuActions(const TreeMenuParts &parts, QTreeWidgetItem *databaseItem);

    void open();
    // The database's tables are listed again, and its open page reads them again.
    void refresh();
    // Closes the database's tabs on its connection (each asks about its unsaved work) and puts
    // the item back to its unread state.
    void close();
    void executeSqlFile();
    void dump();
    void createTable();
    void pasteTables();
    // After the typed confirmation and the questions of the database's tabs: drops the database
    // on the item's connection, closes its tabs there and lists the databases again. Refused
    // before any of that while a query tab's transaction holds the session.
    void drop();

    // Reads the database's tables again into its item and shows its page; nothing once the
    // connection's session ended.
    std::function<void()> reloader() const;
    // Reads the database's tables again into its item and into its page if that is open,
    // bringing nothing forward; each says `doneStatus` once it has them. Nothing once the
    // connection's session ended.
    std::function<void(const QString &doneStatus)> refresher() const;

private:
    // The table actions on this database; null while the connection is closed.
    std::unique_ptr<TableActions> tableActions() const;

    TreeMenuParts m_parts;
    QTreeWidgetItem *m_item;
    QTreeWidgetItem *m_connection;
    QString m_database;
};
