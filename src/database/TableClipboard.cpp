#include "TableClipboard.h"

#include "ClipboardFileStore.h"
#include "TableClipboardDocument.h"
#include "TableClipboardFormat.h"
#include "TableCopy.h"
#include "TablePaste.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>

namespace TableClipboard {

void copyTables(QWidget *window, const QString &database, const QList<QString> &tableNames,
                DatabaseBridge *bridge, const StatusSink &status)
{
    TableCopy::start(window, database, tableNames, bridge, status);
}

bool pasteTables(QWidget *window, const QString &database, DatabaseBridge *bridge,
                 const std::function<void()> &onDone, const StatusSink &status)
{
    return TablePaste::run(window, database, bridge, onDone, status);
}

bool hasValidClipboardData()
{
    const QString text = QGuiApplication::clipboard()->text(QClipboard::Clipboard);
    if (text.isEmpty())
        return false;
    const QLatin1StringView prefix(TableClipboardFormat::filePrefix);
    if (text.startsWith(prefix)) {
        const QString path = text.mid(prefix.size());
        return ClipboardFileStore::isStoreFile(path) && QFileInfo::exists(path);
    }
    return TableClipboardDocument::isDocument(text.toUtf8());
}

} // namespace TableClipboard
