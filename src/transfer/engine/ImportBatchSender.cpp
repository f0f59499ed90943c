/*
 * Keeps at most one INSERT in flight on a pool limited to one thread. Each send and finish first
 * collects the previous statement: its rows and warnings go into the totals, or its error is kept
 * as the failure.
 */
#include "ImportBatchSender.h"

#include "DatabaseBridge.h"

#include <QtConcurrent/QtConcurrentRun>

ImportBatchSender::ImportBatchSender(DatabaseBridge *connection, AfterBatch afterBatch)
    : m_connection(connection)
    , m_afterBatch(std::move(afterBatch))
{
    // With one thread, statements reach the connection in the order sent and never overlap on it.
    m_thread.setMaxThreadCount(1);
}

ImportBatchSender::~ImportBatchSender()
{
    m_thread.waitForDone();
}

void ImportBatchSender::collect()
{
    if (!m_inFlight.isValid())
        return;
    const Sent sent = m_inFlight.result();
    // An empty future makes the next collect return at once, so finish after send, or send after
    // send, collects each statement once.
    m_inFlight = {};
    const StatusResult &result = sent.result;
    if (result.ok()) {
        m_sentRows += m_inFlightRows;
        m_warningCount += result.warnings;
        m_warnings = sent.warnings;
    } else if (m_error.isEmpty()) {
        m_error = result.error;
        m_failedRows = m_inFlightRows;
        m_failedFrom = m_sentRows;
    }
    m_inFlightRows = 0;
}

bool ImportBatchSender::send(QByteArray statement, int rows)
{
    collect();
    if (!m_error.isEmpty())
        return false;
    m_inFlightRows = rows;
    // Every statement before this one went through, so its first row follows theirs.
    m_inFlight = QtConcurrent::run(&m_thread, [this, statement = std::move(statement), rows,
                                               firstRow = m_sentRows, read = m_warnings] {
        Sent sent{m_connection->executeUtf8UpdateSync(statement), read};
        // Only the connection's next statement would clear the list.
        if (sent.result.ok() && sent.result.warnings > 0)
            readSaveWarnings(*m_connection, firstRow, rows, sent.warnings);
        if (sent.result.ok() && m_afterBatch)
            m_afterBatch(rows, m_connection);
        return sent;
    });
    return true;
}

bool ImportBatchSender::finish()
{
    collect();
    return m_error.isEmpty();
}
