#pragma once

#include "TreeMenuParts.h"

#include <QStringList>

#include <memory>

class DatabaseBridge;
class TableActions;
class QTreeWidgetItem;
class QWidget;

// The actions of a table item's tree menu, on the tables it acts on (the selected tables of the
// item's database when the item is among them, else the item's table). Open and Close work by
// the tables' tabs; the others need the connection open and do nothing without it.
class TableMenuActions final
{
public:
    TableMenuActions(const TreeMenuParts &parts, QTreeWidgetItem *tableItem,
                     const QStringList &tables);

    void open();
    // Each tab of the tables goes through its close button's questions.
    void close();
    void design();
    void copy();
    void paste();
    void drop();
    void createTable();
    void truncate();
    void duplicate(bool withData);
    void exportEach();
    void importEach();
    void dump();
    // The table's tabs follow it: after the rename they show the new name at their old places.
    void rename();
    void refresh();

private:
    DatabaseBridge *bridge() const;
    // The table actions on the database; null while the connection is closed.
    std::unique_ptr<TableActions> tableActions() const;
    void openDesign(const QString &table);

    TreeMenuParts m_parts;
    QTreeWidgetItem *m_connection;
    QTreeWidgetItem *m_databaseItem;
    QString m_database;
    QStringList m_tables;
};
