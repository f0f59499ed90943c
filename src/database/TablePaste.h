#pragma once

#include "BridgeLookup.h"
#include "TableClipboardReader.h"
#include "TablePasteJob.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ConfirmingProgressDialog;
class DatabaseBridge;
class QFile;
class QWidget;
struct JobOutcome;

// The table document on the clipboard, read for a paste: the clipboard text itself, or the file
// that a "VADREL_FILE:" text names when that is a file of ClipboardFileStore.
struct ClipboardDocumentSource
{
    bool empty = false; // the clipboard holds no text: a paste does nothing, says nothing
    QByteArray json;    // the clipboard's text, when that is the document
    // The store file the document is in, open for reading: read in pieces, never whole. Kept
    // open until the paste ends, so that a newer copy that removes it does not cut the paste.
    std::shared_ptr<QFile> file;
    QString filePath; // the store file's path; empty for the clipboard text
    QString error;    // for the user, when the document cannot be read
};

ClipboardDocumentSource readClipboardDocument();

// A paste of the clipboard's tables into one database, from reading the clipboard to the
// message about its outcome. The document is first checked whole on the job runner's pool; a
// long check shows a busy window with Cancel, which goes before the user is told or asked
// anything. Nothing reaches the server before the document has passed that check, every table's
// statement has passed its own (PastedTableDefinition), and the user has confirmed several
// tables. Only then does the window-modal progress dialog come up: it shows the table being
// pasted and offers Cancel, from the one table's name prompt on, while the paste job
// (pasteTablesJob) runs on a connection of its own. Nothing waits for it: the window goes on, and
// the paste, a child of the window, deletes itself when done.
class TablePaste final : public QObject
{
    Q_OBJECT

public:
    using StatusSink = std::function<void(const QString &message)>;
    using BatchHook = std::function<void(int tableIndex, qint64 rowsSent, DatabaseBridge *)>;

    // Starts a paste into `database` of the connection `bridge` finds, and returns at once: the
    // paste, which ends with finished(); or null when the clipboard holds no text, or names a
    // file that cannot be read (the user is told why). The document is checked on the job
    // runner's pool while the window goes on; a document that is refused, one without tables,
    // a declined question or a closed connection end the paste with finished(false), the user
    // told why where there is something to tell.
    // `afterBatch` is a test's hook into the job (TablePasteRequest::afterBatch).
    static TablePaste *start(QWidget *window, const QString &database, BridgeLookup bridge,
                             std::function<void()> onDone, StatusSink status,
                             BatchHook afterBatch = {});

signals:
    // Once the paste has ended and its outcome was shown: committed after "Pasted %1 tables."
    // went to the status and `onDone` ran; not committed after a failure, a cancel or a
    // declined name.
    void finished(bool committed);

private:
    TablePaste(QWidget *window, const QString &database, BridgeLookup bridge,
               ClipboardDocumentSource source);
    ~TablePaste() override;

    void checkDocument();
    void onDocumentChecked(const JobOutcome &outcome);
    void showProgressWindow();
    void hideProgressWindow();
    void askTargetName(const QString &suggested);
    void startJob();
    void onJobFinished(const JobOutcome &outcome);
    void finish(bool committed);
    void showTable(qint64 index, const QString &name);

    QPointer<QWidget> m_window;
    QString m_database;
    BridgeLookup m_bridge;
    QString m_filePath;
    TablePasteRequest m_request;
    int m_tableCount = 0;
    std::function<void()> m_onDone;
    StatusSink m_status;
    QPointer<ConfirmingProgressDialog> m_checkWindow; // while the document is checked
    QPointer<ConfirmingProgressDialog> m_dialog;      // from the answers to the end
    qint64 m_index = 0;
};
