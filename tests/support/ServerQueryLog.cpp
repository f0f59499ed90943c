#include "ServerQueryLog.h"

#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"
#include "TestDatabase.h"

#include <QDebug>
#include <QFile>
#include <QLockFile>

#include <functional>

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

// How many logs of all test programs are open, kept next to the fixture server: the log is
// server-wide and programs run side by side, so only the last one to close switches it off.
// `change` runs under the same file lock, so a switch never overtakes another program's.
bool countUsers(int delta, const std::function<bool(int users)> &change)
{
    const QString base = qEnvironmentVariable("VADREL_TEST_DB_DIR") + QStringLiteral("/query-log");
    QLockFile lock(base + QStringLiteral(".lock"));
    lock.setStaleLockTime(0); // held only briefly; a dead holder's lock is still taken over
    if (!lock.lock()) {
        qWarning() << "query log: cannot lock" << lock.fileName();
        return false;
    }
    QFile counter(base + QStringLiteral(".users"));
    int users = 0;
    if (counter.open(QIODevice::ReadOnly))
        users = counter.readAll().trimmed().toInt();
    counter.close();
    users = qMax(0, users + delta);
    if (!change(users))
        return false;
    if (!counter.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        counter.write(QByteArray::number(users)) < 0) {
        qWarning() << "query log: cannot write" << counter.fileName();
        return false;
    }
    return true;
}

} // namespace

ServerQueryLog::ServerQueryLog()
{
    m_valid = countUsers(+1, [](int) {
        return runOnOwnConnection(
            QStringLiteral("SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1"));
    });
}

ServerQueryLog::~ServerQueryLog()
{
    if (!m_valid)
        return;
    // The last one out also empties the log: it has no index, so each read goes through every
    // row, and a log kept for the whole run makes the reads of the later tests ever slower.
    countUsers(-1, [](int users) {
        return users > 0 || runOnOwnConnection(QStringLiteral(
                                "SET GLOBAL general_log = 0; TRUNCATE TABLE mysql.general_log"));
    });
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

int ServerQueryLog::timesSent(const QString &statement) const
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge))
        return -1;
    const ScalarResult count = bridge.executeScalarResult(
        QStringLiteral("SELECT COUNT(*) FROM mysql.general_log WHERE command_type = 'Query' "
                       "AND CONVERT(argument USING utf8mb4) = %1")
            .arg(toSqlLiteral(statement)));
    return count.ok() ? count.value.toInt() : -1;
}
