#pragma once

#include "BridgeResults.h"

#include <QByteArray>
#include <QFuture>
#include <QThreadPool>

#include <functional>

class DatabaseBridge;

// Sends the INSERT statements of an import on a thread of its own, one at a time, so that the
// next batch is read and built while the server takes the last one. Once a statement has failed
// nothing more is sent. Used from the job's thread alone; destroying it waits for the statement
// in flight.
class ImportBatchSender final
{
public:
    // Runs on the sending thread after each statement the server accepted, with its row count.
    using AfterBatch = std::function<void(int rows, DatabaseBridge *connection)>;

    ImportBatchSender(DatabaseBridge *connection, AfterBatch afterBatch);
    ~ImportBatchSender();
    ImportBatchSender(const ImportBatchSender &) = delete;
    ImportBatchSender &operator=(const ImportBatchSender &) = delete;

    // Waits for the statement in flight; when it went through, starts sending `statement`.
    // False, sending nothing, once a statement has failed.
    bool send(QByteArray statement, int rows);
    // Waits for the statement in flight; false when any statement failed.
    bool finish();

    // Rows of the statements the server accepted.
    qint64 sentRows() const { return m_sentRows; }
    // The server's error and the rows of the failed statement; empty and 0 while none failed.
    const QString &error() const { return m_error; }
    int failedRows() const { return m_failedRows; }

private:
    void collect();

    DatabaseBridge *const m_connection;
    const AfterBatch m_afterBatch;
    QThreadPool m_thread;
    QFuture<StatusResult> m_inFlight;
    int m_inFlightRows = 0;
    qint64 m_sentRows = 0;
    QString m_error;
    int m_failedRows = 0;
};
