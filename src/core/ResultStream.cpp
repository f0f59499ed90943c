#include "ResultStream.h"

#include "MysqlSupport.h"
#include "SqlTextHelpers.h"

#include <QDebug>

using namespace MysqlSupport;

ResultStream::ResultStream(MYSQL *handle, const QByteArray &sql,
                           std::function<bool()> stopStatement)
    : m_handle(handle)
    , m_sql(sql)
    , m_stopStatement(std::move(stopStatement))
{}

RowCountResult ResultStream::read(const BridgeStream::HeaderCallback &header,
                                  const BridgeStream::RowCallback &row)
{
    const Opened opened = open();
    if (!opened.res)
        return opened.noRows;
    MYSQL_RES *res = opened.res;
    const unsigned int columnCount = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    if (header)
        header(fieldNames(res));

    qint64 count = 0;
    bool stopped = false;
    QList<QVariant> values;
    values.reserve(columnCount);
    while (MYSQL_ROW cells = mysql_fetch_row(res)) {
        const unsigned long *lengths = mysql_fetch_lengths(res);
        values.clear(); // keeps the capacity unless the callback held on to a copy
        for (unsigned int i = 0; i < columnCount; ++i)
            values.append(mysqlFieldToVariant(cells[i], lengths[i], fields[i]));
        ++count;
        if (row && !row(values)) {
            stopped = true;
            break;
        }
    }
    return finish(res, count, stopped);
}

RowCountResult ResultStream::readRaw(const BridgeStream::RawHeaderCallback &header,
                                     const BridgeStream::RawRowCallback &row)
{
    const Opened opened = open();
    if (!opened.res)
        return opened.noRows;
    MYSQL_RES *res = opened.res;
    const unsigned int columnCount = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    QList<BridgeStream::RawFieldKind> kinds;
    kinds.reserve(columnCount);
    for (unsigned int i = 0; i < columnCount; ++i)
        kinds.append(rawFieldKind(fields[i]));
    if (header)
        header(fieldNames(res), kinds);

    // The library's own row buffers go to the callback as they are: nothing is allocated per
    // row or cell.
    qint64 count = 0;
    bool stopped = false;
    while (MYSQL_ROW cells = mysql_fetch_row(res)) {
        ++count;
        if (row && !row(static_cast<int>(columnCount), cells, mysql_fetch_lengths(res),
                        kinds.constData())) {
            stopped = true;
            break;
        }
    }
    return finish(res, count, stopped);
}

ResultStream::Opened ResultStream::open()
{
    Opened opened;
    opened.res = mysql_use_result(m_handle);
    if (opened.res)
        return opened;
    opened.noRows.error =
        mysql_field_count(m_handle) != 0 ? clientError(m_handle) : drainFurtherResults();
    return opened;
}

RowCountResult ResultStream::finish(MYSQL_RES *res, qint64 rowCount, bool stoppedEarly)
{
    RowCountResult result;
    if (stoppedEarly) {
        abandon(res);
    } else {
        // mysql_fetch_row answers null both at the end of the rows and when reading failed
        // (connection lost, statement killed): only the error number tells a cut-off result
        // from a complete one.
        const unsigned int readErrorNumber = mysql_errno(m_handle);
        if (isConnectionLostError(readErrorNumber))
            m_connectionLost = true;
        if (readErrorNumber != 0)
            result.error = clientError(m_handle);
        mysql_free_result(res);
        if (!result.ok())
            return result;
    }
    result.error = drainFurtherResults();
    if (result.ok())
        result.rows = rowCount;
    return result;
}

// mysql_free_result on an unbuffered result reads every remaining row off the connection and
// drops it. That is cheap for a short rest but costs as much as reading the whole rest: about
// 0.5 s per million rows of ~80 bytes on loopback, and in proportion to the link's speed
// elsewhere, so a stop on the first rows of a large table would wait for all of it. So a short
// rest is read out, and a longer one is cut off with KILL QUERY from a side connection (about
// 1 ms on loopback): the server then ends the result with an error that mysql_free_result
// consumes, and the session stays open with its state. The kill is kept to single read-only
// statements, as it could otherwise interrupt a later statement of the same text; reaching
// an already finished statement is harmless, since the server drops a KILL QUERY that arrives
// while the session is idle.
void ResultStream::abandon(MYSQL_RES *res)
{
    constexpr int kRowsReadOut = 1000;
    for (int i = 0; i < kRowsReadOut; ++i) {
        if (!mysql_fetch_row(res)) {
            mysql_free_result(res);
            return;
        }
    }
    if (isReadOnlySqlStatement(QString::fromUtf8(m_sql)) && !m_stopStatement())
        qDebug() << "[DatabaseBridge] Could not stop an abandoned statement; reading its rows out";
    mysql_free_result(res);
}

// The further results of a streamed text, read the same unbuffered way so that none of them
// is ever held in memory as a whole.
QString ResultStream::drainFurtherResults()
{
    int status = 0;
    while ((status = mysql_next_result(m_handle)) == 0) {
        if (std::optional<QString> schema = reportedSessionSchema(m_handle))
            m_sessionSchema = std::move(schema);
        // A statement that fails as its rows are read ends the text there.
        if (QString error; !dropResult(m_handle, error)) {
            m_connectionLost = isConnectionLostError(mysql_errno(m_handle));
            return error;
        }
    }
    return status > 0 ? clientError(m_handle) : QString();
}
