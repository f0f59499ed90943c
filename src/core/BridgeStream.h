#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

// The types of DatabaseBridge's streamed queries, also known by their names in DatabaseBridge
// (DatabaseBridge::RawFieldKind, DatabaseBridge::StreamRowCallback, ...). They stand apart so
// that the code reading the streams needs no bridge.
namespace BridgeStream {

// How a raw stream's column is to be read. A binary column is Binary whatever its type; TIME
// is Other, YEAR Integer.
enum class RawFieldKind { Integer = 0, Decimal = 1, DateTime = 2, Binary = 3, Other = 4 };

// Callbacks of the streamed queries. A row callback returns false to stop the stream. They
// run while the connection is held, so they must not call the bridge.
using HeaderCallback = std::function<void(const QList<QString> &columnNames)>;
using RowCallback = std::function<bool(const QList<QVariant> &values)>;
using RawHeaderCallback =
    std::function<void(const QList<QString> &columnNames, const QList<RawFieldKind> &kinds)>;
// `values` holds the client library's cell buffers (null for SQL NULL; binary cells may hold
// zero bytes, so use `lengths`). The arrays are valid only until the callback returns.
using RawRowCallback = std::function<bool(int columnCount, const char *const *values,
                                          const unsigned long *lengths, const RawFieldKind *kinds)>;

} // namespace BridgeStream
