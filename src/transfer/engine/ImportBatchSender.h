#pragma once

#include "BridgeResults.h"
#include "SaveWarnings.h"

#include <QByteArray>
#include <QFuture>
#include <QThreadPool>

#include <functional>

class DatabaseBridge;

// Sends the INSERT statements of an import on a thread of its own, one at a time, so that the
// next batch is read and built while the server takes the last one. Once a statement has failed
// nothing more is sent. A statement the server accepted with warnings (a lax server stores a
// value that does not fit as another) is followed by SHOW WARNINGS while what has been read
// leaves room (readSaveWarnings); one without sends nothing more. Used from the job's thread
// alone; destroying it waits for the statement in flight.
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
    // The failed statement's first row among all the rows sent, from 0: the rows of the
    // statements before it, which all went through.
    qint64 failedFrom() const { return m_failedFrom; }
    // The warnings the accepted statements left: all counted, the first few read, each with its
    // row among all the rows sent.
    qint64 warningCount() const { return m_warningCount; }
    const QList<SaveWarning> &warnings() const { return m_warnings; }

private:
    // What the sending thread hands back of one statement.
    struct Sent
    {
        StatusResult result;
        QList<SaveWarning> warnings; // those read before it, and its own
    };

    void collect();

    DatabaseBridge *const m_connection;
    const AfterBatch m_afterBatch;
    QThreadPool m_thread;
    QFuture<Sent> m_inFlight;
    int m_inFlightRows = 0;
    qint64 m_sentRows = 0;
    QString m_error;
    int m_failedRows = 0;
    qint64 m_failedFrom = 0;
    qint64 m_warningCount = 0;
    QList<SaveWarning> m_warnings;
};
