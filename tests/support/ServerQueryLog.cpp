#include "ServerQueryLog.h"

#include "DatabaseBridge.h"
#include "TestDatabase.h"

#include <QDebug>

namespace {

bool runOnOwnConnection(const QString &sql)
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge))
        return false;
    const StatusResult result = bridge.executeUpdateResultSync(sql, {});
    if (!result.ok())
        qWarning() << "query log:" << result.error;
    return result.ok();
}

} // namespace

ServerQueryLog::ServerQueryLog()
{
    m_valid = runOnOwnConnection(
        QStringLiteral("SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1"));
}

ServerQueryLog::~ServerQueryLog()
{
    if (m_valid)
        runOnOwnConnection(QStringLiteral("SET GLOBAL general_log = 0"));
}

QStringList ServerQueryLog::statementsOf(qulonglong connectionId) const
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge))
        return {};
    // The log table keeps its rows in the order they were written.
    const QueryResult result = bridge.executeNativeQuerySync(
        QStringLiteral("SELECT CONVERT(argument USING utf8mb4) FROM mysql.general_log "
                       "WHERE thread_id = %1 AND command_type = 'Query'")
            .arg(connectionId));
    if (!result.error.isEmpty())
        qWarning() << "query log:" << result.error;
    QStringList statements;
    for (const QList<QVariant> &row : result.rows)
        statements.append(row.value(0).toString());
    return statements;
}
