/*
 * Turns the tree's current item into what a one-database command needs: the bridge, the database
 * and the connection's display name, or the refusal text to show instead. Both functions ask
 * ConnectionSessions for the bridge of the item's connection; only routineTarget falls back to the
 * connection that connected last.
 */
#include "DatabaseCommandTarget.h"

#include "ConnectionSessions.h"
#include "ConnectionTreeItems.h"
#include "QueryTabs.h"

#include <QTreeWidgetItem>

namespace {

const QString selectFirst = QStringLiteral("Please select a connection or database first.");

DatabaseCommandTarget refused(const QString &why)
{
    DatabaseCommandTarget target;
    target.refusal = why;
    return target;
}

} // namespace

DatabaseCommandTarget backupTarget(QTreeWidgetItem *item, const ConnectionSessions &sessions)
{
    if (!item)
        return refused(selectFirst);
    QTreeWidgetItem *connection = connectionItemOf(item);
    DatabaseCommandTarget target;
    target.bridge = sessions.bridge(connection);
    if (!target.bridge)
        return refused(QStringLiteral("Please test/connect to the database first."));
    target.database = databaseOfTreeItem(item);
    if (target.database.isEmpty()) {
        return refused(
            QStringLiteral("Please select a database or a table within a database to backup."));
    }
    target.connectionName = connection->text(0);
    return target;
}

DatabaseCommandTarget routineTarget(QTreeWidgetItem *item, const ConnectionSessions &sessions)
{
    QTreeWidgetItem *connection = connectionItemOf(item);
    DatabaseCommandTarget target;
    target.database = databaseOfTreeItem(item);
    target.bridge = sessions.bridge(connection);
    // The fallback is taken only when both are missing, so a database item of a closed connection
    // keeps its null bridge and is refused below.
    if (!target.bridge && target.database.isEmpty()) {
        connection = sessions.current();
        target.bridge = sessions.bridge(connection);
    }
    if (!target.bridge) {
        // With an item, the warning asks for its connection to be connected; only with no item at
        // all does it ask for a selection.
        return refused(item ? QStringLiteral("Please connect to the selected connection first.")
                            : selectFirst);
    }
    if (target.database.isEmpty())
        return refused(QStringLiteral("Please select a database or a table within a database."));
    target.connectionName = connection->text(0);
    return target;
}
