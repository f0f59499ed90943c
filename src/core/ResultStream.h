#pragma once

#include "BridgeResults.h"
#include "BridgeStream.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

struct st_mysql;
struct st_mysql_res;

// Reads the results of a statement just sent on a connection row by row, so that memory stays
// bounded by one row whatever the size of a result: the first result goes to the callbacks, any
// further one is read and dropped the same way. Used by DatabaseBridge while it holds the
// connection; one read per stream.
class ResultStream final
{
public:
    // `stopStatement` stops the statement the connection is running (KILL QUERY from another
    // connection) and says whether it could; it cuts off a long rest of rows nobody wants.
    ResultStream(st_mysql *handle, const QByteArray &sql, std::function<bool()> stopStatement);

    // The number of rows read (the one for which the row callback returned false included), 0
    // when the statement gave no result set, or the failure.
    RowCountResult read(const BridgeStream::HeaderCallback &header,
                        const BridgeStream::RowCallback &row);
    RowCountResult readRaw(const BridgeStream::RawHeaderCallback &header,
                           const BridgeStream::RawRowCallback &row);

    // Whether a read found the connection lost (the server gone, the session killed).
    bool connectionLost() const { return m_connectionLost; }
    // The current database a further result of the text reported, if one did.
    const std::optional<QString> &sessionSchema() const { return m_sessionSchema; }

private:
    // The first result, opened for reading row by row, or why there are no rows to read.
    struct [[nodiscard]] Opened
    {
        st_mysql_res *res = nullptr; // null when there is none to read
        // Without a result to read: no rows (a statement without a result set) or the failure.
        RowCountResult noRows;
    };
    Opened open();
    RowCountResult finish(st_mysql_res *res, qint64 rowCount, bool stoppedEarly);
    void abandon(st_mysql_res *res);
    QString drainFurtherResults();

    st_mysql *m_handle;
    QByteArray m_sql;
    std::function<bool()> m_stopStatement;
    bool m_connectionLost = false;
    std::optional<QString> m_sessionSchema;
};
