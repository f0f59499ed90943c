#include "BridgeSession.h"

QueryResult BridgeSession::query(const QString &sql)
{
    return m_bridge->nativeQueryLocked(sql);
}

StatusResult BridgeSession::script(const QString &sql)
{
    return m_bridge->scriptLocked(sql, false);
}

ScalarResult BridgeSession::scalar(const QString &sql)
{
    return m_bridge->scalarLocked(sql);
}

StatusResult BridgeSession::update(const QString &sql, const QList<QVariant> &params)
{
    return m_bridge->updateLocked(sql, params);
}

RowCountResult BridgeSession::stream(const QString &sql, const BridgeStream::HeaderCallback &header,
                                     const BridgeStream::RowCallback &row)
{
    return m_bridge->streamLocked(sql, header, row);
}

RowCountResult BridgeSession::rawStream(const QString &sql,
                                        const BridgeStream::RawHeaderCallback &header,
                                        const BridgeStream::RawRowCallback &row)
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

StatusResult BridgeSession::startTransaction()
{
    return m_bridge->startTransactionLocked();
}

StatusResult BridgeSession::commit()
{
    return m_bridge->endTransactionLocked(true);
}

StatusResult BridgeSession::rollback()
{
    return m_bridge->endTransactionLocked(false);
}

quint64 BridgeSession::unit() const
{
    return m_bridge->m_units->running();
}
