/*
 * Hosts the table actions of one connection session on the main window. Nearly every call first
 * checks that the window still exists and, where a session matters, that the ticket is still
 * current, so actions from a closed or reopened connection do nothing. A tab is identified by its
 * target: type, database, table and connection item. Dialogs are created as children of the window
 * and delete themselves when closed. Clipboard, drop and metadata work goes to shared helpers
 * together with this session's ticket. A rename calls closeTableTabs, which records where each tab
 * stood, and then reopenTableTabs, which opens the tabs again under the new name at those places.
 */
#include "WindowTableActionHost.h"

#include "DataTableViewer.h"
#include "DumpFileNames.h"
#include "DumpSqlDialog.h"
#include "ExecuteSqlDialog.h"
#include "ExportDialog.h"
#include "ImportWizard.h"
#include "PageOpener.h"
#include "SessionTableClipboard.h"
#include "SessionTableDrop.h"
#include "TabArea.h"
#include "TableDesigner.h"
#include "TableMetadataRefresh.h"
#include "TreeItemPath.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QTreeWidgetItem>

using namespace Qt::StringLiterals;

namespace {

// Success takes precedence over cancellation; a run that neither succeeded nor was cancelled is
// reported as finished with errors.
QString scriptEndStatus(bool success, bool cancelled)
{
    if (success)
        return u"SQL file executed; table list refreshed."_s;
    if (cancelled)
        return u"SQL file execution cancelled — check the log."_s;
    return u"SQL file finished with errors — check the log."_s;
}

// Asks each data tab with unsaved edits in turn, on show, whether to save or discard them, then
// runs `proceed`. A save the user chose holds the rest until it has succeeded; edits the user
// kept end it.
void askEachDataTab(TabArea &tabs, const QList<QPointer<DataTableViewer>> &viewers,
                    const std::function<void()> &proceed)
{
    // When confirmDiscardChanges returns true, the loop moves straight on to the next tab. When it
    // returns false, the loop stops here, and the later tabs are asked only if the viewer calls
    // rest. For example, if the second of three viewers returns false, the third is asked only
    // through rest.
    for (qsizetype i = 0; i < viewers.size(); ++i) {
        DataTableViewer *viewer = viewers.at(i);
        // The QPointer reads null for a tab closed while an earlier question ran its event loop,
        // and that tab is skipped.
        if (!viewer)
            continue;
        if (viewer->hasUnsavedChanges())
            tabs.focus(tabs.indexOfPage(viewer));
        // rest holds its own copy of the remaining viewers but refers to the tab area, which must
        // outlive the last answer.
        const auto rest = [&tabs, rest = viewers.mid(i + 1), proceed] {
            askEachDataTab(tabs, rest, proceed);
        };
        if (!viewer->confirmDiscardChanges(rest))
            return;
    }
    proceed();
}

} // namespace

WindowTableActionHost::WindowTableActionHost(QMainWindow *window,
                                             const ConnectionSessions &sessions, TabArea &tabs,
                                             PageOpener &pages, TableMetadataRefresh &metadata,
                                             const SessionTableClipboard &clipboard,
                                             const SessionTableDrop &drop,
                                             const SessionTicket &ticket)
    : m_window(window)
    , m_sessions(sessions)
    , m_tabs(tabs)
    , m_pages(pages)
    , m_metadata(metadata)
    , m_clipboard(clipboard)
    , m_drop(drop)
    , m_ticket(ticket)
{}

bool WindowTableActionHost::isOpen() const
{
    // A reopened connection is a new session, so the old host's ticket is no longer current and
    // this returns false.
    return m_window && m_sessions.isCurrent(m_ticket);
}

QWidget *WindowTableActionHost::dialogParent() const
{
    return m_window;
}

DatabaseBridge *WindowTableActionHost::bridge() const
{
    // Null once the window is gone or the session has ended; every action that needs a bridge
    // returns early on null.
    return m_window ? m_sessions.currentBridge(m_ticket) : nullptr;
}

void *WindowTableActionHost::connectionKey() const
{
    // The connection item pointer serves as the key for tab targets and tree lookups. It is
    // returned unchanged even after the session has ended.
    return m_ticket.item;
}

void WindowTableActionHost::showStatus(const QString &message)
{
    if (m_window)
        m_window->statusBar()->showMessage(message);
}

void WindowTableActionHost::openTableData(const QString &db, const QString &table)
{
    if (isOpen())
        m_pages.openTableData(m_ticket.item, db, table);
}

void WindowTableActionHost::openTableDesign(const QString &db, const QString &table,
                                            std::function<void(const QString &)> onSchemaUpdated)
{
    DatabaseBridge *bridge = this->bridge();
    if (!bridge)
        return;
    auto *designer = new TableDesigner(db, table, bridge, m_window);
    // Attached before the tab area sees the designer: when the table's design tab is open
    // already, the new designer is deleted at once and its connection goes with it.
    QObject::connect(designer, &TableDesigner::schemaUpdated, designer,
                     [onSchemaUpdated](const QString &saved) { onSchemaUpdated(saved); });
    // The tree item may not be found and be null; it is passed on unchanged to focusOrAdd.
    QTreeWidgetItem *item = findTreeItem({m_ticket.item, TreeItemKind::Table, db, table});
    // The target {"table_design", db, table, connection item} is the key that page(), moveTab and
    // tableTabsOf later match against.
    m_tabs.focusOrAdd(designer, u"Design: "_s + table,
                      {u"table_design"_s, db, table, m_ticket.item}, item);
}

QList<QWidget *> WindowTableActionHost::tableTabs(const QString &db, const QString &table) const
{
    return m_tabs.tableTabsOf(m_ticket.item, db, {table});
}

std::optional<QList<TableTabPlace>> WindowTableActionHost::closeTableTabs(const QString &db,
                                                                          const QString &table)
{
    if (!isOpen())
        return std::nullopt;
    const QList<QWidget *> pages = tableTabs(db, table);
    // The questions run event loops: the connection may close meanwhile.
    if (!m_tabs.confirmClosing(pages) || !isOpen())
        return std::nullopt;
    // The tabs are listed again after the questions, because one may have closed while they ran.
    // Each place records the tab's type, its index and whether it was current.
    QList<TableTabPlace> places;
    for (QWidget *page : tableTabs(db, table))
        places.append(
            {m_tabs.target(page).type, m_tabs.indexOfPage(page), page == m_tabs.currentPage()});
    // The pages were confirmed above, so this closes the tabs without asking again.
    m_tabs.closeWithoutAsking(tableTabs(db, table));
    return places;
}

// A tab cannot change the table it shows: each is opened anew where it was.
void WindowTableActionHost::reopenTableTabs(const QString &db, const QString &oldName,
                                            const QString &newName,
                                            const QList<TableTabPlace> &places,
                                            std::function<void(const QString &)> onSchemaUpdated)
{
    if (!isOpen())
        return;
    // The item shows the new name at once, so that the reopened tabs find it.
    if (newName != oldName) {
        if (QTreeWidgetItem *item = findTreeItem({m_ticket.item, TreeItemKind::Table, db, oldName}))
            item->setText(0, newName);
    }
    // Opening a tab makes it current; the user stays where they were.
    QPointer<QWidget> current = m_tabs.currentPage();
    for (const TableTabPlace &place : places) {
        const TabTarget reopened{place.type, db, newName, m_ticket.item};
        // Any place type other than "table_data" is reopened as a design tab.
        if (place.type == u"table_data"_s)
            openTableData(db, newName);
        else
            openTableDesign(db, newName, onSchemaUpdated);
        // The places are in tab order, so moving each one back to its recorded index in turn
        // restores the layout. For example, tabs recorded at 2 and 5 are reopened at the end, then
        // moved to 2 and then to 5.
        m_tabs.moveTab(reopened, place.index);
        if (place.current)
            current = m_tabs.page(reopened);
    }
    if (current)
        m_tabs.focus(m_tabs.indexOfPage(current));
}

void WindowTableActionHost::dropTables(const QString &db, const QList<QString> &tables,
                                       std::function<void()> onDone)
{
    if (bridge())
        m_drop.dropTables(db, tables, m_ticket, std::move(onDone));
}

QList<QWidget *> WindowTableActionHost::dataTabs(const QString &db,
                                                 const QList<QString> &tables) const
{
    QList<QWidget *> pages = m_tabs.tableTabsOf(m_ticket.item, db, tables);
    // Design tabs are removed from the list, so only data viewers remain.
    pages.removeIf([](QWidget *page) { return !qobject_cast<DataTableViewer *>(page); });
    return pages;
}

void WindowTableActionHost::confirmTableDataChange(const QString &db, const QList<QString> &tables,
                                                   const std::function<bool()> &confirm,
                                                   std::function<void()> proceed)
{
    // Nothing to confirm while the change could not go on.
    if (!isOpen() || m_tabs.refuseWhileSaving(dataTabs(db, tables)))
        return;
    // The questions run event loops: the connection may close meanwhile.
    if (!confirm() || !isOpen())
        return;
    // QPointers, so that a tab closed during an earlier tab's question is skipped.
    QList<QPointer<DataTableViewer>> viewers;
    for (QWidget *page : dataTabs(db, tables))
        viewers.append(qobject_cast<DataTableViewer *>(page));
    // The user is back where they were once every tab has answered.
    TabArea &tabs = m_tabs;
    // The page current before the questions is held as a QPointer and refocused only if it still
    // exists; proceed then runs. The tab area is captured by reference, so it must outlive the
    // last answer.
    askEachDataTab(tabs, viewers, [&tabs, shown = QPointer(m_tabs.currentPage()), proceed] {
        if (shown)
            tabs.focus(tabs.indexOfPage(shown));
        proceed();
    });
}

void WindowTableActionHost::copyTables(const QString &db, const QList<QString> &tables)
{
    if (DatabaseBridge *bridge = this->bridge())
        m_clipboard.copyTables(db, tables, bridge);
}

void WindowTableActionHost::pasteTables(const QString &db, std::function<void()> onDone)
{
    if (bridge())
        m_clipboard.pasteTables(db, m_ticket, std::move(onDone));
}

bool WindowTableActionHost::hasTablesOnClipboard() const
{
    // This checks only the window, not the session, because clipboard contents do not belong to
    // this connection's session.
    return m_window && m_clipboard.hasTables();
}

void WindowTableActionHost::tableDataChanged(const QString &db, const QString &table)
{
    if (!isOpen())
        return;
    // The table's metadata is refreshed first; then, if the table's data tab is open, that viewer
    // reloads its data query.
    m_metadata.refresh(m_ticket.item, db, table);
    if (auto *viewer = qobject_cast<DataTableViewer *>(
            m_tabs.page({u"table_data"_s, db, table, m_ticket.item})))
        viewer->updateDataQuery();
}

void WindowTableActionHost::runImportWizard(const QString &db, const QString &table,
                                            std::function<void(bool)> onFinished)
{
    DatabaseBridge *bridge = this->bridge();
    if (!bridge)
        return;
    auto *wizard = new ImportWizard(db, table, bridge, m_window);
    // The wizard deletes itself once closed. Because it is also the connection's context object,
    // the finished handler is removed together with it.
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    // An empty onFinished is allowed. Accepted maps to true, and any other result to false.
    QObject::connect(wizard, &QDialog::finished, wizard, [onFinished](int result) {
        if (onFinished)
            onFinished(result == QDialog::Accepted);
    });
    // open() returns at once, and the result arrives later through finished.
    wizard->open();
}

void WindowTableActionHost::runExportWizard(const QString &db, const QString &table,
                                            std::function<void(bool)> onClosed)
{
    DatabaseBridge *bridge = this->bridge();
    if (!bridge)
        return;
    auto *dialog = new ExportDialog(db, table, bridge, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [onClosed](int result) {
        if (onClosed)
            onClosed(result == QDialog::Accepted);
    });
    dialog->open();
}

void WindowTableActionHost::dumpTables(const QString &db, const QList<TableDumpTarget> &targets)
{
    DatabaseBridge *bridge = this->bridge();
    if (!bridge)
        return;
    for (const TableDumpTarget &target : targets) {
        // One dialog is created per target, and each starts its dump to its own file right after
        // being shown.
        auto *dialog = new DumpSqlDialog(db, target.table, bridge, m_window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        dialog->startDump(target.filePath);
    }
}

void WindowTableActionHost::executeSqlFile(const QString &db, const QString &path,
                                           std::function<void(const QString &)> onFinished)
{
    DatabaseBridge *bridge = this->bridge();
    if (!bridge)
        return;
    auto *dialog = new ExecuteSqlDialog(db, bridge, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    dialog->startExecution(path);
    // The window outlives its run; the refresh copes with a page or tree item that is gone.
    // The dialog is alive while it emits: the handler may ask it how the run ended.
    QObject::connect(dialog, &ExecuteSqlDialog::executionFinished, m_window,
                     [window = m_window, dialog, onFinished](bool success) {
                         const QString status = scriptEndStatus(success, dialog->wasCancelled());
                         // The caller receives the status text before the status bar shows it.
                         onFinished(status);
                         if (window)
                             window->statusBar()->showMessage(status);
                     });
}
