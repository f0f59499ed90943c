#include "BridgeSession.h"

QueryResult BridgeSession::query(const QString &sql)
{
    return m_bridge->nativeQueryLocked(sql);
}

bool BridgeSession::script(const QString &sql)
{
    return m_bridge->noteResultLocked(m_bridge->scriptLocked(sql, false).error);
}

QVariant BridgeSession::scalar(const QString &sql)
{
    const ScalarResult result = m_bridge->scalarLocked(sql);
    m_bridge->noteResultLocked(result.error);
    return result.value;
}

bool BridgeSession::update(const QString &sql, const QList<QVariant> &params)
{
    return m_bridge->noteResultLocked(m_bridge->updateLocked(sql, params).error);
}

StatusResult BridgeSession::updateResult(const QString &sql, const QList<QVariant> &params)
{
    StatusResult result = m_bridge->updateLocked(sql, params);
    m_bridge->noteResultLocked(result.error);
    return result;
}

qint64 BridgeSession::stream(const QString &sql, const DatabaseBridge::StreamHeaderCallback &header,
                             const DatabaseBridge::StreamRowCallback &row)
{
    return m_bridge->streamLocked(sql, header, row);
}

qint64 BridgeSession::rawStream(const QString &sql,
                                const DatabaseBridge::RawStreamHeaderCallback &header,
                                const DatabaseBridge::RawStreamRowCallback &row)
{
    return m_bridge->rawStreamLocked(sql, header, row);
}

void BridgeSession::announce(const QList<QString> &statements)
{
    // Queued on the bridge's own thread, as each query() posts it; dropped by Qt if the bridge
    // is gone by then.
    DatabaseBridge *bridge = m_bridge;
    QMetaObject::invokeMethod(
        bridge,
        [bridge, statements] {
            for (const QString &sql : statements)
                emit bridge->queryExecuted(sql);
        },
        Qt::QueuedConnection);
}

bool BridgeSession::startTransaction()
{
    return m_bridge->startTransactionLocked();
}

bool BridgeSession::commit()
{
    return m_bridge->endTransactionLocked(true);
}

bool BridgeSession::rollback()
{
    return m_bridge->endTransactionLocked(false);
}

QString BridgeSession::lastError() const
{
    return m_bridge->lastError();
}

quint64 BridgeSession::unit() const
{
    return m_bridge->m_units->running();
}
