#pragma once

#include "TableCopyJob.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ConfirmingProgressDialog;
class DatabaseBridge;
class JobHandle;
struct JobOutcome;

// One copy of tables to the clipboard, from its start to the message about its outcome: a
// window-modal progress dialog shows the table being read ("Copying table 2/5: orders...") and
// offers Cancel (Escape and the close control ask first) while the copy job (copyTablesJob) runs;
// then the document goes onto the clipboard, or, from 50 MiB on, stays in its private file, which
// the clipboard names. Deletes itself when done.
class TableCopy final : public QObject
{
    Q_OBJECT

public:
    using StatusSink = std::function<void(const QString &message)>;

    // Starts the copy and returns at once; null (and nothing shown) for an empty list. The
    // outcome reaches the user through the clipboard, `status` (the window's status bar; may be
    // empty) and message boxes.
    static TableCopy *start(QWidget *window, const QString &database, const QList<QString> &tables,
                            DatabaseBridge *bridge, StatusSink status);

signals:
    // After the outcome has been shown, just before the object goes.
    void finished();

private:
    TableCopy(QWidget *window, int tableCount, StatusSink status);

    void showStatus(const QString &message);
    void showProgress();
    void onFinished(const JobOutcome &outcome);
    void deliverDocument();
    void reportLeftOut();

    QPointer<QWidget> m_window;
    QPointer<ConfirmingProgressDialog> m_dialog;
    StatusSink m_status;
    int m_tableCount;
    qint64 m_index = 0;
    QString m_tableName;
    TableCopyReport m_report; // the job's, once it has finished
};
