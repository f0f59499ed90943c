#include "BridgeSession.h"

#include "DatabaseBridge.h"

QueryResult BridgeSession::query(const QString &sql)
{
    return m_bridge->nativeQueryLocked(sql);
}

bool BridgeSession::script(const QString &sql)
{
    return m_bridge->scriptLocked(sql, false);
}

QVariant BridgeSession::scalar(const QString &sql)
{
    return m_bridge->scalarLocked(sql);
}

bool BridgeSession::update(const QString &sql, const QList<QVariant> &params)
{
    return m_bridge->updateLocked(sql, params);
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
