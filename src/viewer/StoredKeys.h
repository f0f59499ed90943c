#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <utility>

class BridgeSession;

// A row's key: each key column with its value, in key order.
using RowKey = QList<std::pair<QString, QVariant>>;

// The keys of rows that a save has just written, as the table holds them: a lax server stores a
// key value that does not fit its column as another (a text cut to its length, a number clipped
// or rounded), so the key sent does not find the row. Each key sent (grid row -> key) is stored
// by the server into a temporary copy of the key columns, which converts it as the table's
// columns did, and the row is read back from the table by that value; the temporary table is
// dropped again. Grid row -> the key values the table holds, in key order; a row that is not
// found (the session may not create temporary tables, or a trigger changed the key) is missing.
QMap<int, QList<QVariant>> readStoredKeys(BridgeSession &session, const QString &database,
                                          const QString &table, const QMap<int, RowKey> &sentKeys);
