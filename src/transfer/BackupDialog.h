#pragma once

#include "ConnectionInfo.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class DatabaseBridge;
class JobHandle;
class JobStopQuestion;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class TransferLog;
struct JobOutcome;

// The backups of one database: lists the versions kept in its backup folder (BackupFolder),
// newest first, each with the database it was made of and the server it was made from
// (BackupOrigin); makes a new one (backupDatabase) and restores a chosen one into the
// database (runSqlScript, stopping at the first failing statement), each as a job on a connection
// of its own; a backup that does not name this connection's server and this database is restored
// only after a question that names both places. Deletes a chosen one. One job at a time; while it
// runs "Close" reads "Cancel" and stops the job instead of closing, and Escape and the window's
// close control ask first (JobStopQuestion), so the window outlives its job; while the cancel
// waits for the server they offer to end the job by closing its connection.
class BackupDialog final : public QDialog
{
    Q_OBJECT

public:
    // Keeps nothing of `bridge` but its connection profile.
    BackupDialog(const QString &database, const QString &connectionName, DatabaseBridge *bridge,
                 QWidget *parent);
    ~BackupDialog() override;

    QString getBackupDir() const;

public slots:
    void handleNewBackup();
    void handleRestore();
    void handleDelete();
    void updateBackupList();
    void updateTimer();
    void onOperationFinished(bool success, const QString &message);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void setupUI();
    void applyTheme();
    void startOperation(const QString &status, const QString &logLine);
    void follow(JobHandle *job);
    void onCloseClicked();
    void cancelJob();
    void onBackupFinished(const JobOutcome &outcome);
    // A backup written without what the server reports broken: said with a warning, not as a
    // success.
    void onBackupIncomplete(const QString &message);
    // The restore's question, with both places named when the backup at `path` names another
    // server (or none) or another database; true on Yes.
    bool confirmRestore(const QString &path);
    void onRestoreFinished(const JobOutcome &outcome);
    void onCancelled(const QString &message);
    void endOperation(const QString &status, const QString &logLine);
    void setButtonsEnabled(bool enabled);

    QString m_database;
    QString m_connectionName;
    ConnectionInfo m_profile;
    QListWidget *m_list = nullptr;
    QPushButton *m_newButton = nullptr;
    QPushButton *m_restoreButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    TransferLog *m_log = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_time = nullptr;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    JobStopQuestion *m_stopQuestion = nullptr;
    QPointer<JobHandle> m_job;
    bool m_busy = false;
};
