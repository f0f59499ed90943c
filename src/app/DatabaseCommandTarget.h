#pragma once

#include <QString>

class ConnectionSessions;
class DatabaseBridge;
class QTreeWidgetItem;

// What a window command that works on one database (the backup manager, the routine wizard)
// takes from the tree's current item: the open connection and the database, or why it refuses.
struct DatabaseCommandTarget
{
    DatabaseBridge *bridge = nullptr;
    QString database;
    QString connectionName; // the connection item's display name
    QString refusal;        // the warning to show; empty when the command may go on
};

// The backup manager's target: a database item, or a table item's database, of an open
// connection.
DatabaseCommandTarget backupTarget(QTreeWidgetItem *item, const ConnectionSessions &sessions);

// The routine wizard's target: as for the backup manager, but with no item, or an item that
// names no database, it falls back to the connection that connected last (so that the warning
// asks for a database rather than a connection). A database of a connection that is not open
// never goes to another connection's server.
DatabaseCommandTarget routineTarget(QTreeWidgetItem *item, const ConnectionSessions &sessions);
