#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class DatabaseBridge;
class QWidget;

// The table document on the clipboard, read for a paste: the clipboard text itself, or the file
// that a "VADREL_FILE:" text names when that is a file of ClipboardFileStore.
struct ClipboardDocumentSource
{
    bool empty = false; // the clipboard holds no text: a paste does nothing, says nothing
    QByteArray json;
    QString filePath; // the store file the document came from; empty for the clipboard text
    QString error;    // for the user, when the document cannot be read

    bool isValid() const { return !empty && error.isEmpty(); }
};

ClipboardDocumentSource readClipboardDocument();

// A paste of the clipboard's tables into one database, from reading the clipboard to the
// message about its outcome. Nothing reaches the server before every table's statement has
// passed its check (PastedTableDefinition) and the user has confirmed several tables or named
// the one table. Then the paste job (pasteTablesJob) runs on a connection of its own while a
// window-modal progress dialog shows the table being pasted and offers Cancel; the call waits
// for it in a local event loop, so the window stays painted.
class TablePaste final
{
public:
    using StatusSink = std::function<void(const QString &message)>;
    using BatchHook = std::function<void(int tableIndex, qint64 rowsSent, DatabaseBridge *)>;

    // Returns when the paste has ended: true once it was committed, after "Pasted %1 tables."
    // went to `status` and `onDone` (may be empty) has run; false after a failure, a cancel, a
    // refusal or a declined question, with the user told why (nothing for an empty clipboard
    // or a document without tables). `afterBatch` is a test's hook into the job
    // (TablePasteRequest::afterBatch).
    static bool run(QWidget *window, const QString &database, DatabaseBridge *bridge,
                    const std::function<void()> &onDone, const StatusSink &status,
                    const BatchHook &afterBatch = {});
};
