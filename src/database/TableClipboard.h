#pragma once

#include "BridgeLookup.h"

#include <QList>
#include <QString>

#include <functional>

class DatabaseBridge;
class QWidget;

// Copying tables between databases and connections through the clipboard: the entry points for
// the main window, the database page and the tree menus.
//
//     TableClipboard::copyTables(window, "shop", {"orders", "items"}, bridge, showStatus);
//     ...
//     TableClipboard::pasteTables(window, "shop_test", otherConnection, refreshPage, showStatus);
//
// `window` parents the dialogs and message boxes; `status` shows a line in the window's status
// bar. Both calls use the bridge only to learn the connection's profile (and, for a one-table
// paste, to find a free name): the work runs on connections of its own. Both return at once.
namespace TableClipboard {

using StatusSink = std::function<void(const QString &message)>;

// Starts copying the tables of `database` to the clipboard and returns at once (TableCopy).
void copyTables(QWidget *window, const QString &database, const QList<QString> &tableNames,
                DatabaseBridge *bridge, const StatusSink &status);

// Starts pasting the clipboard's tables into `database` of the connection `bridge` finds
// (TablePaste); `onDone` runs once they are committed.
void pasteTables(QWidget *window, const QString &database, BridgeLookup bridge,
                 std::function<void()> onDone, const StatusSink &status);

// Whether the clipboard holds what a paste would take: a table document, or "VADREL_FILE:"
// naming an existing file that a copy of this program wrote. For enabling Paste entries.
bool hasValidClipboardData();

} // namespace TableClipboard
