/*
 * Entry points that hand copy and paste to TableCopy and TablePaste, plus a check of whether the
 * clipboard holds anything a paste could take.
 */
#include "TableClipboard.h"

#include "ClipboardFileStore.h"
#include "ClipboardText.h"
#include "TableClipboardFormat.h"
#include "TableClipboardReader.h"
#include "TableCopy.h"
#include "TablePaste.h"

#include <QFileInfo>

namespace TableClipboard {

void copyTables(QWidget *window, const QString &database, const QList<QString> &tableNames,
                DatabaseBridge *bridge, const StatusSink &status)
{
    TableCopy::start(window, database, tableNames, bridge, status);
}

void pasteTables(QWidget *window, const QString &database, BridgeLookup bridge,
                 std::function<void()> onDone, const StatusSink &status)
{
    TablePaste::start(window, database, std::move(bridge), std::move(onDone), status);
}

bool hasValidClipboardData()
{
    const QByteArray text = ClipboardText::read();
    if (text.isEmpty())
        return false;
    const QByteArrayView prefix(TableClipboardFormat::filePrefix);
    // After the file prefix comes a UTF-8 path. It counts only if it belongs to the clipboard file
    // store and the file still exists; any other text must be a table document.
    if (text.startsWith(prefix)) {
        const QString path = QString::fromUtf8(text.mid(prefix.size()));
        return ClipboardFileStore::isStoreFile(path) && QFileInfo::exists(path);
    }
    return TableClipboardReader::isDocument(text);
}

} // namespace TableClipboard
