#include "ImportBatchSender.h"

#include "DatabaseBridge.h"

#include <QtConcurrent/QtConcurrentRun>

ImportBatchSender::ImportBatchSender(DatabaseBridge *connection, AfterBatch afterBatch)
    : m_connection(connection)
    , m_afterBatch(std::move(afterBatch))
{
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
    const StatusResult result = m_inFlight.result();
    m_inFlight = {};
    if (result.ok()) {
        m_sentRows += m_inFlightRows;
    } else if (m_error.isEmpty()) {
        m_error = result.error;
        m_failedRows = m_inFlightRows;
    }
    m_inFlightRows = 0;
}

bool ImportBatchSender::send(QByteArray statement, int rows)
{
    collect();
    if (!m_error.isEmpty())
        return false;
    m_inFlightRows = rows;
    m_inFlight = QtConcurrent::run(&m_thread, [this, statement = std::move(statement), rows] {
        const StatusResult result = m_connection->executeUtf8UpdateSync(statement);
        if (result.ok() && m_afterBatch)
            m_afterBatch(rows, m_connection);
        return result;
    });
    return true;
}

bool ImportBatchSender::finish()
{
    collect();
    return m_error.isEmpty();
}
