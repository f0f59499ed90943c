#pragma once

#include "QueryResult.h"

#include <QList>
#include <QString>
#include <QVariant>

class DatabaseBridge;

// The connection of a DatabaseBridge while DatabaseBridge::runExclusive holds it. The calls
// behave like the bridge's blocking operations of the same meaning; only the work function
// that received the session may use it, and only until it returns.
class BridgeSession final
{
public:
    explicit BridgeSession(DatabaseBridge *bridge) : m_bridge(bridge) {}

    QueryResult query(const QString &sql);                                  // executeNativeQuerySync
    bool script(const QString &sql);                                        // executeScriptSync
    QVariant scalar(const QString &sql);                                    // executeScalar
    bool update(const QString &sql, const QList<QVariant> &params = {});   // executeUpdateSync
    bool startTransaction();
    bool commit();
    bool rollback();
    QString lastError() const;

private:
    DatabaseBridge *m_bridge;
};
