#pragma once

#include "ConnectionInfo.h"
#include "TransferProgressWindow.h"

#include <atomic>
#include <memory>

class DatabaseBridge;
class QCheckBox;
struct JobOutcome;

// The window of a script run: runs an SQL file against one database on a connection of its own
// (runSqlScript) and shows the server, the database, the file, the statements run, succeeded
// and failed, a log with every failed statement, the progress through the file and the elapsed
// time. A failed statement stops the run unless "Continue after errors" is ticked (it is read
// at each failure and remembered for the next run); any failure rolls the run back.
class ExecuteSqlDialog final : public TransferProgressWindow
{
    Q_OBJECT

public:
    // Keeps nothing of `bridge` but its connection profile.
    ExecuteSqlDialog(const QString &databaseName, DatabaseBridge *bridge, QWidget *parent);

    // Starts the run and returns at once; once per window.
    void startExecution(const QString &filePath);
    // Whether the run ended because it was cancelled; read it while executionFinished is
    // delivered, which says only whether the run succeeded.
    bool wasCancelled() const { return m_cancelled; }

signals:
    // Once the run has ended, however: true only when every statement ran and was committed.
    void executionFinished(bool success);

private:
    void showCounts(qint64 processed, qint64 succeeded, qint64 failed);
    void onFinished(const JobOutcome &outcome);
    void logOutcome(const JobOutcome &outcome);

    QString m_databaseName;
    ConnectionInfo m_profile;
    QCheckBox *m_continue = nullptr;
    const std::shared_ptr<std::atomic<bool>> m_continueAfterErrors;
    bool m_cancelled = false;
};
