/*
 * Carries out a database item's tree-menu commands through the shared TreeMenuParts: sessions for
 * bridges and tickets, the browser for the tree, and pages and tabs for open work. The connection
 * item and the database name are taken once, at construction. Any work that outlives a question,
 * file chooser or statement holds a SessionTicket, checks isCurrent and finds the database item
 * again by name. reloader and refresher package that check for TableActions and the clipboard,
 * which call back after their own work.
 */
#include "DatabaseMenuActions.h"

#include "ConnectionProfiles.h"
#include "ConnectionSessions.h"
#include "ConnectionTreeItems.h"
#include "DatabaseDrop.h"
#include "DropDatabaseDialog.h"
#include "DumpFileNames.h"
#include "DumpSqlDialog.h"
#include "PageOpener.h"
#include "RefusedBeforeAsking.h"
#include "SafeFileNames.h"
#include "SessionTableClipboard.h"
#include "StopWorkQuestion.h"
#include "TabArea.h"
#include "TableActions.h"
#include "TreeBrowser.h"
#include "UserPrompts.h"
#include "WhenFinished.h"

#include <QFileInfo>
#include <QPointer>
#include <QTreeWidgetItem>

using namespace Qt::StringLiterals;

// m_item is used only by open and refresh, which act at once; every later step finds the item
// again by name.
DatabaseMenuActions::DatabaseMenuActions(const TreeMenuParts &parts, QTreeWidgetItem *databaseItem)
    : m_parts(parts)
    , m_item(databaseItem)
    , m_connection(connectionItemOf(databaseItem))
    , m_database(databaseItem->text(0))
{}

std::function<void()> DatabaseMenuActions::reloader() const
{
    // The ticket is taken when the lambda is made, so a reload arriving after the connection was
    // torn down and opened again is dropped rather than applied to the new session.
    return [parts = m_parts, ticket = m_parts.sessions->ticket(m_connection), db = m_database] {
        if (!parts.sessions->isCurrent(ticket))
            return;
        // A database that is no longer listed under the connection is skipped silently.
        if (QTreeWidgetItem *item = findDatabaseItem(ticket.item, db)) {
            parts.browser->resetDatabaseItem(ticket.item, db);
            parts.activate(item);
        }
    };
}

std::function<void(const QString &)> DatabaseMenuActions::refresher() const
{
    return [parts = m_parts, ticket = m_parts.sessions->ticket(m_connection),
            db = m_database](const QString &doneStatus) {
        if (!parts.sessions->isCurrent(ticket))
            return;
        parts.browser->refreshDatabaseTables(findDatabaseItem(ticket.item, db), doneStatus);
        parts.pages->refreshDatabasePage(ticket.item, db, doneStatus);
    };
}

void DatabaseMenuActions::open()
{
    m_parts.activate(m_item);
}

void DatabaseMenuActions::refresh()
{
    m_parts.browser->refreshDatabaseTables(m_item);
    m_parts.pages->refreshDatabasePage(m_connection, m_database);
}

void DatabaseMenuActions::close()
{
    // Each close asks about its tab's work; a tab the user keeps stays open.
    const QList<QWidget *> pages = m_parts.tabs->pagesOf(m_connection, m_database);
    // Walks the pages from last to first. Each page is checked through its QPointer and its index
    // is looked up again just before it closes, since an earlier close's questions may have
    // deleted or moved it.
    const QList<QPointer<QWidget>> guarded(pages.crbegin(), pages.crend());
    for (const QPointer<QWidget> &page : guarded) {
        const int index = page ? m_parts.tabs->indexOfPage(page) : -1;
        if (index >= 0)
            m_parts.tabs->requestClose(index);
    }
    // The questions ran event loops: the connection may have gone meanwhile.
    if (m_parts.profiles->contains(m_connection))
        m_parts.browser->resetDatabaseItem(m_connection, m_database);
    m_parts.showStatus(u"Database "_s + m_database + u" closed."_s);
}

void DatabaseMenuActions::executeSqlFile()
{
    if (const std::unique_ptr<TableActions> actions = tableActions())
        actions->executeSqlFile(refresher());
}

void DatabaseMenuActions::dump()
{
    const SessionTicket ticket = m_parts.sessions->ticket(m_connection);
    // Nothing when the connection is not open; the ticket is taken first, so the check after the
    // file chooser compares against this very session.
    if (!m_parts.sessions->bridge(m_connection))
        return;
    const QString path = UserPrompts::instance().getSaveFileName(
        m_parts.dialogParent, u"Dump Database"_s,
        rememberedDumpFolder() + u'/' + safeFileBaseName(m_database) + u".sql"_s,
        u"SQL Files (*.sql)"_s);
    // The file chooser ran an event loop: the connection may have closed meanwhile.
    if (path.isEmpty() || !m_parts.sessions->isCurrent(ticket))
        return;
    rememberDumpFolder(QFileInfo(path).absolutePath());
    // The bridge is read again after the check and belongs to the session the ticket names.
    auto *dialog = new DumpSqlDialog(m_database, QString(), m_parts.sessions->bridge(m_connection),
                                     m_parts.dialogParent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // The dialog deletes itself on close; the action returns while the dump goes on in the
    // background.
    dialog->startDump(path);
    m_parts.showStatus(u"Started background dump for database: "_s + m_database);
}

std::unique_ptr<TableActions> DatabaseMenuActions::tableActions() const
{
    std::shared_ptr<TableActionHost> host = m_parts.pages->tableActionHost(m_connection);
    if (!host)
        return nullptr;
    // The table actions report back through reloader, so their results reach the tree only while
    // this session lasts.
    return std::make_unique<TableActions>(std::move(host), m_database, reloader());
}

void DatabaseMenuActions::createTable()
{
    if (const std::unique_ptr<TableActions> actions = tableActions())
        actions->createTable();
}

void DatabaseMenuActions::pasteTables()
{
    if (m_parts.sessions->bridge(m_connection))
        m_parts.clipboard->pasteTables(m_database, m_parts.sessions->ticket(m_connection),
                                       reloader());
}

void DatabaseMenuActions::drop()
{
    QWidget *parent = m_parts.dialogParent;
    const SessionTicket ticket = m_parts.sessions->ticket(m_connection);
    if (!m_parts.sessions->isCurrent(ticket) ||
        refusedBeforeAsking(m_parts.sessions->bridge(m_connection), parent, u"Error"_s,
                            u"Failed to drop database: "_s))
        return;
    // From the first question on, nothing more of the work of the tabs that the drop closes is
    // sent until it has been answered: a statement that ends meanwhile frees the connection for
    // the work waiting behind it.
    const TabArea::WorkHold hold =
        m_parts.tabs->holdWork(m_parts.tabs->pagesOf(m_connection, m_database));
    DropDatabaseDialog dialog(m_database, parent);
    // The dialog must be accepted and also report its own confirmation before anything goes on.
    if (UserPrompts::instance().execDialog(&dialog) != QDialog::Accepted || !dialog.isConfirmed())
        return;
    // Unsaved work in the database's tabs is asked about before anything is dropped; keeping
    // one keeps the database.
    if (!m_parts.tabs->confirmClosing(m_parts.tabs->pagesOf(m_connection, m_database),
                                      StopWorkAction::droppingDatabase()))
        return;
    // The questions ran event loops: the connection may have closed meanwhile.
    if (!m_parts.sessions->isCurrent(ticket))
        return;
    // The tabs go before the statement runs: nothing typed into them meanwhile is lost unasked.
    m_parts.tabs->closeWithoutAsking(m_parts.tabs->pagesOf(m_connection, m_database));
    whenFinished(parent, dropDatabase(m_parts.sessions->bridge(m_connection), m_database),
                 [parts = m_parts, ticket, db = m_database](const StatusResult &result) {
                     if (!result.ok()) {
                         UserPrompts::instance().critical(parts.dialogParent, u"Error"_s,
                                                          u"Failed to drop database: "_s +
                                                              result.error);
                         return;
                     }
                     // Shown even when the session has ended, since the drop on the server already
                     // succeeded.
                     parts.showStatus(u"Database dropped: "_s + db);
                     if (!parts.sessions->isCurrent(ticket))
                         return;
                     // Deleting the item takes it out of the tree at once; when none is found the
                     // pointer is null and delete does nothing.
                     delete findDatabaseItem(ticket.item, db);
                     parts.browser->refreshDatabases(ticket, QString());
                 });
}
