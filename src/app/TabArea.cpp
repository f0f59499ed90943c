/*
 * Keeps the main window's tabs, one per target except query editors, and a record per page of its
 * target and tree item, and decides when tabs may close. Closing goes in rounds: the work of the
 * pages, and of other pages on connections that end, is held. The user is asked once about running
 * work, then tab by tab about unsaved work. A tab whose save runs makes the close wait, and
 * endWaitsOn resumes it, skipping the pages already answered. Once all is agreed, waiting work is
 * withheld before running work is ended, and only then are the tabs removed.
 */
#include "TabArea.h"

#include "UnsavedWork.h"

#include "QuestionText.h"

#include <QIcon>
#include <QPointer>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString tableData = QStringLiteral("table_data");
const QString tableDesign = QStringLiteral("table_design");
const QString databasePageType = QStringLiteral("db_info");
// indexOf never matches this type, so every query editor given to focusOrAdd becomes a new tab.
const QString queryEditor = QStringLiteral("query_editor");

bool isTableTab(const QString &type)
{
    return type == tableData || type == tableDesign;
}

// The pointer's value as an integer, for the widget properties "connectionPtr" and "treeItemPtr".
qulonglong address(const QTreeWidgetItem *item)
{
    return static_cast<qulonglong>(reinterpret_cast<quintptr>(item));
}

// Query editors and any other type get an empty icon.
QIcon tabIcon(const QString &type)
{
    if (type == tableData)
        return QIcon(QStringLiteral(":/icons/table.svg"));
    if (type == tableDesign)
        return QIcon(QStringLiteral(":/icons/edit.svg"));
    if (type == databasePageType)
        return QIcon(QStringLiteral(":/icons/database_active.svg"));
    return QIcon();
}

// Connections compare as item pointers, so the same table of the same database under two
// connection items makes two tabs.
bool sameTab(const TabTarget &a, const TabTarget &b)
{
    return a.type == b.type && a.db == b.db && a.table == b.table && a.connection == b.connection;
}

// The title of a table tab whose table name is shown by other tabs too: the database, and the
// connection when tabs of several connections show that name. Empty for other kinds of tab.
QString distinctTitle(const TabTarget &target, bool withConnection)
{
    // Example: table "users", database "shop", connection item text "local" gives "users (shop @
    // local)" or "Design: users (shop @ local)"; without withConnection it gives "users (shop)".
    QString place = target.db;
    if (withConnection && target.connection)
        place += QStringLiteral(" @ ") + target.connection->text(0);
    if (target.type == tableData)
        return target.table + QStringLiteral(" (") + place + QLatin1Char(')');
    if (target.type == tableDesign)
        return QStringLiteral("Design: ") + target.table + QStringLiteral(" (") + place +
               QLatin1Char(')');
    return QString();
}

// The pages that still exist, in their order.
QList<QWidget *> livePages(const QList<QPointer<QWidget>> &pages)
{
    QList<QWidget *> alive;
    for (const QPointer<QWidget> &page : pages) {
        if (page)
            alive.append(page.data());
    }
    return alive;
}

QList<QPointer<QWidget>> guardedPages(const QList<QWidget *> &pages)
{
    return {pages.cbegin(), pages.cend()};
}

} // namespace

// `workOf` gives a page's work from the page and its tab text; an empty result means the page has
// nothing to ask about, hold or stop.
TabArea::TabArea(QTabWidget *tabs, UnsavedWorkOf workOf, QObject *parent)
    : QObject(parent)
    , m_tabs(tabs)
    , m_workOf(std::move(workOf))
{}

// Takes ownership of `widget`: it becomes a new tab, or it is deleted when a tab for `target`
// already exists and is another widget, so the caller must not use it afterwards.
void TabArea::focusOrAdd(QWidget *widget, const QString &title, const TabTarget &target,
                         QTreeWidgetItem *item)
{
    const bool tableTab = isTableTab(target.type);
    const int existing = indexOf(target);
    if (existing >= 0) {
        QWidget *page = m_tabs->widget(existing);
        if (widget != page)
            delete widget;
        m_tabs->setCurrentIndex(existing);
        if (item && tableTab) {
            item->setIcon(0, QIcon(QStringLiteral(":/icons/table_active.svg")));
            // indexOf found this page through recordAt, so the record exists and operator[]
            // inserts nothing.
            setTreeItem(page, m_records[page], item);
        }
        return;
    }

    // Worked out before the tab is added, so only the other tabs are renamed and the new one gets
    // its distinct title here.
    const QString shownTitle = resolveTitleClashes(title, target);
    Record record{target, {}};
    widget->setProperty("type", target.type);
    widget->setProperty("db", target.db);
    widget->setProperty("table", target.table);
    if (item)
        setTreeItem(widget, record, item);
    if (target.connection)
        widget->setProperty("connectionPtr", address(target.connection));
    if (item && tableTab)
        item->setIcon(0, QIcon(QStringLiteral(":/icons/table_active.svg")));

    m_records.insert(widget, record);
    // A page deleted by any path drops its record.
    connect(widget, &QObject::destroyed, this,
            [this](QObject *destroyed) { m_records.remove(destroyed); });
    m_tabs->addTab(widget, tabIcon(target.type), shownTitle);
    m_tabs->setCurrentIndex(m_tabs->count() - 1);
    emit tabsChanged();
}

void TabArea::focus(int index)
{
    m_tabs->setCurrentIndex(index);
}

QWidget *TabArea::currentPage() const
{
    return m_tabs->currentWidget();
}

int TabArea::indexOfPage(const QWidget *page) const
{
    return m_tabs->indexOf(page);
}

// Out-of-range indexes and targets with no tab, which includes every query editor, move nothing.
void TabArea::moveTab(const TabTarget &target, int index)
{
    const int from = indexOf(target);
    if (from >= 0 && index >= 0 && index < m_tabs->count())
        m_tabs->tabBar()->moveTab(from, index);
}

// A page without a record gives a default TabTarget.
TabTarget TabArea::target(const QWidget *page) const
{
    return m_records.value(page).target;
}

// Null for a tab added outside focusOrAdd, and for a bad index, since QTabWidget::widget gives
// null out of range.
const TabArea::Record *TabArea::recordAt(int index) const
{
    const auto it = m_records.constFind(m_tabs->widget(index));
    return it == m_records.constEnd() ? nullptr : &it.value();
}

// The record keeps the item's path, and the page keeps the item's address as a property.
void TabArea::setTreeItem(QWidget *page, Record &record, QTreeWidgetItem *item)
{
    record.treeItem = treeItemPath(item);
    page->setProperty("treeItemPtr", address(item));
}

int TabArea::indexOf(const TabTarget &target) const
{
    if (target.type == queryEditor)
        return -1;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const Record *record = recordAt(i);
        if (record && sameTab(record->target, target))
            return i;
    }
    return -1;
}

// With no tab, the index is -1, for which QTabWidget::widget returns null.
QWidget *TabArea::page(const TabTarget &target) const
{
    return m_tabs->widget(indexOf(target));
}

int TabArea::indexOfDatabasePage(const QTreeWidgetItem *connection, const QString &db) const
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        const Record *record = recordAt(i);
        if (record && record->target.type == databasePageType && record->target.db == db &&
            record->target.connection == connection)
            return i;
    }
    return -1;
}

QWidget *TabArea::databasePage(const QTreeWidgetItem *connection, const QString &db) const
{
    return m_tabs->widget(indexOfDatabasePage(connection, db));
}

// A database item maps to its database page and a table item to the first tab whose record holds
// its path; any other item, or an invalid path, gives -1.
int TabArea::indexForTreeItem(QTreeWidgetItem *item) const
{
    const TreeItemPath path = treeItemPath(item);
    if (!path.isValid())
        return -1;
    if (path.kind == TreeItemKind::Database)
        return indexOfDatabasePage(path.connection, path.db);
    if (path.kind != TreeItemKind::Table)
        return -1;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const Record *record = recordAt(i);
        if (record && record->treeItem == path)
            return i;
    }
    return -1;
}

QList<QWidget *> TabArea::pages() const
{
    QList<QWidget *> pages;
    for (int i = 0; i < m_tabs->count(); ++i)
        pages.append(m_tabs->widget(i));
    return pages;
}

QString TabArea::title(const QWidget *page) const
{
    const int index = indexOfPage(page);
    return index < 0 ? QString() : m_tabs->tabText(index);
}

// An empty `db` takes every page of the connection; pages without a record are never taken.
QList<QWidget *> TabArea::pagesOf(const QTreeWidgetItem *connection, const QString &db) const
{
    QList<QWidget *> pages;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const Record *record = recordAt(i);
        if (record && record->target.connection == connection &&
            (db.isEmpty() || record->target.db == db))
            pages.append(m_tabs->widget(i));
    }
    return pages;
}

QList<QWidget *> TabArea::tableTabsOf(const QTreeWidgetItem *connection, const QString &db,
                                      const QStringList &tables) const
{
    QList<QWidget *> pages;
    for (QWidget *page : pagesOf(connection, db)) {
        const TabTarget target = this->target(page);
        if (isTableTab(target.type) && tables.contains(target.table))
            pages.append(page);
    }
    return pages;
}

// With no widget at `index`, nothing closes and the result is false; otherwise it is closePages'
// answer.
bool TabArea::requestClose(int index)
{
    const QPointer<QWidget> page = m_tabs->widget(index);
    if (!page)
        return false;
    return closePages({page.data()});
}

// Walks the pages in order and returns at the first one that keeps the tabs or must wait. Pages
// that are gone, let go, without work or unchanged are passed over. Close means every page may go.
TabArea::CloseAnswer TabArea::askClosing(const QList<QWidget *> &pages, const AfterSave &afterSave)
{
    const QList<QPointer<QWidget>> guarded = guardedPages(pages);
    const QPointer<QWidget> shown = m_tabs->currentWidget();
    for (qsizetype i = 0; i < guarded.size(); ++i) {
        const QPointer<QWidget> page = guarded.at(i);
        // A question runs an event loop: tabs may have moved or closed meanwhile.
        const int index = page ? m_tabs->indexOf(page) : -1;
        // m_letGo holds pages answered Close while a resumed close runs, so a second close resumed
        // in the same endWaitsOn does not ask about them again.
        if (index < 0 || m_letGo.contains(page))
            continue;
        const std::optional<UnsavedWork> work = m_workOf(page, m_tabs->tabText(index));
        if (!work)
            continue;
        // The question (or the wait) is about the tab on show; a tab kept stays on show.
        if (work->saving()) {
            // Its work is on its way to the server already: neither Discard nor Save could
            // change what the server does with it.
            m_tabs->setCurrentIndex(index);
            // Without afterSave the caller cannot wait, so the close is refused.
            if (!afterSave) {
                sayRefused(page, *work);
                return CloseAnswer::Keep;
            }
            // The pages before this one are settled; this one is asked about again once its save
            // has ended.
            waitForSave(page, *work, guarded.mid(0, i), afterSave);
            return CloseAnswer::Wait;
        }
        if (!work->isUnsaved())
            continue;
        m_tabs->setCurrentIndex(index);
        if (askBeforeClosing(*work, m_tabs->window()) == CloseDecision::Close) {
            if (m_resuming > 0)
                m_letGo.append(page);
            continue;
        }
        // Any answer but Close that leaves no save running, Cancel among them, keeps the tabs.
        if (!work->saving())
            return CloseAnswer::Keep;
        // Saved on the user's word, in the background.
        waitForSave(
            page, *work, guarded.mid(0, i + 1),
            afterSave ? afterSave : [this, page](const QList<QWidget *> &, bool saved) {
                // A caller without afterSave still gets the page closed, once the save the user
                // chose has succeeded; this page counts as settled, since its question has been
                // answered.
                if (saved && page)
                    closeWithoutAsking({page.data()});
            });
        return CloseAnswer::Wait;
    }
    // Every page may go: the tab shown before the questions is shown again, if it still exists.
    if (shown)
        m_tabs->setCurrentWidget(shown);
    return CloseAnswer::Close;
}

// The first page whose save runs is shown and refused, and the result is true; pages without a tab
// are skipped.
bool TabArea::refuseWhileSaving(const QList<QWidget *> &pages)
{
    for (QWidget *page : pages) {
        const int index = m_tabs->indexOf(page);
        const std::optional<UnsavedWork> work =
            index < 0 ? std::nullopt : m_workOf(page, m_tabs->tabText(index));
        if (work && work->saving()) {
            m_tabs->setCurrentIndex(index);
            sayRefused(page, *work);
            return true;
        }
    }
    return false;
}

// Asks in order: a refusal while a save runs, then running work of the pages and of other pages on
// the `ending` connections, then unsaved work. With no afterSave, a page whose save the user
// starts makes askClosing return Wait and this return false; that page then closes by itself once
// saved.
bool TabArea::confirmClosing(const QList<QWidget *> &pages, const StopWorkAction &stopping,
                             const Connections &ending)
{
    if (refuseWhileSaving(pages))
        return false;
    const QList<QWidget *> elsewhere = pagesWorkingOn(ending, pages);
    // The hold ends when this function returns, whatever the answers.
    const WorkHold hold = holdWork(pages + elsewhere);
    QList<QPointer<QWidget>> agreed;
    if (!confirmStopping(pages + elsewhere, stopping, agreed) ||
        askClosing(pages, {}) != CloseAnswer::Close)
        return false;
    // Only after every yes is what waits in the pages, and on the ending connections, withheld.
    withholdFor(pages, ending);
    return true;
}

// Holds each work at once and releases each, in the same order, when the hold is destroyed; works
// with no callback are skipped.
TabArea::WorkHold::WorkHold(QList<UnsavedWork> works)
    : m_works(std::move(works))
{
    for (const UnsavedWork &work : std::as_const(m_works)) {
        if (work.holdWork)
            work.holdWork();
    }
}

TabArea::WorkHold::~WorkHold()
{
    for (const UnsavedWork &work : std::as_const(m_works)) {
        if (work.releaseWork)
            work.releaseWork();
    }
}

TabArea::WorkHold TabArea::holdWork(const QList<QWidget *> &pages) const
{
    return WorkHold(worksOf(pages));
}

// Keeps the order of `pages` and takes each page once; pages no longer in the tab widget and pages
// without work are left out.
QList<UnsavedWork> TabArea::worksOf(const QList<QWidget *> &pages) const
{
    QList<UnsavedWork> works;
    QList<const QWidget *> seen;
    for (QWidget *page : pages) {
        const int index = page ? m_tabs->indexOf(page) : -1;
        if (index < 0 || seen.contains(page))
            continue;
        seen.append(page);
        if (std::optional<UnsavedWork> work = m_workOf(page, m_tabs->tabText(index)))
            works.append(*std::move(work));
    }
    return works;
}

// The pages outside `besides` whose work runs on any of `connections`; null bridges match nothing.
QList<QWidget *> TabArea::pagesWorkingOn(const Connections &connections,
                                         const QList<QWidget *> &besides) const
{
    QList<QWidget *> working;
    if (connections.isEmpty())
        return working;
    for (QWidget *page : pages()) {
        if (besides.contains(page))
            continue;
        // The page comes from pages(), so its index is valid.
        const std::optional<UnsavedWork> work = m_workOf(page, m_tabs->tabText(indexOfPage(page)));
        if (work && std::any_of(connections.cbegin(), connections.cend(),
                                [&work](const DatabaseBridge *bridge) {
                                    return bridge && work->runningOn(bridge);
                                }))
            working.append(page);
    }
    return working;
}

void TabArea::withholdWork(const QList<QWidget *> &pages) const
{
    const QList<UnsavedWork> works = worksOf(pages);
    for (const UnsavedWork &work : works) {
        if (work.withholdWork)
            work.withholdWork();
    }
}

// Every tab's work is told about the connection, not only the tabs of that connection's item.
void TabArea::withholdWorkOn(const DatabaseBridge *connection) const
{
    if (!connection)
        return;
    const QList<UnsavedWork> works = worksOf(pages());
    for (const UnsavedWork &work : works) {
        if (work.withholdWorkOn)
            work.withholdWorkOn(connection);
    }
}

void TabArea::withholdFor(const QList<QWidget *> &pages, const Connections &ending) const
{
    withholdWork(pages);
    for (const DatabaseBridge *connection : ending)
        withholdWorkOn(connection);
}

// Pages in `besides` are left out, so work already agreed to stop is not asked about again.
QList<QPointer<QWidget>> TabArea::runningPages(const QList<QWidget *> &pages,
                                               const QList<QPointer<QWidget>> &besides) const
{
    QList<QPointer<QWidget>> running;
    for (QWidget *page : pages) {
        const int index = page ? m_tabs->indexOf(page) : -1;
        if (index < 0 || besides.contains(page))
            continue;
        const std::optional<UnsavedWork> work = m_workOf(page, m_tabs->tabText(index));
        if (work && work->running())
            running.append(page);
    }
    return running;
}

// The question follows the work while it is open: a statement that ends meanwhile is named no
// more, and once none runs there is nothing left to ask about.
bool TabArea::confirmStopping(const QList<QWidget *> &pages, const StopWorkAction &stopping,
                              QList<QPointer<QWidget>> &agreed)
{
    const QList<QPointer<QWidget>> running = runningPages(pages, agreed);
    if (running.isEmpty())
        return true;
    const auto titles = [this](const QList<QPointer<QWidget>> &named) {
        QStringList titles;
        for (const QPointer<QWidget> &page : named)
            titles.append(withoutUnsavedMark(title(page)));
        return titles;
    };
    QuestionText question(stopWorkQuestion(titles(running), stopping));
    // Recomputes from the pages of the first list that still exist, so work started while the box
    // is open is never added to it.
    const auto follow = [this, &question, &running, &titles, &stopping] {
        const QList<QPointer<QWidget>> still = runningPages(livePages(running));
        if (still.isEmpty())
            question.withdraw();
        else
            question.setText(stopWorkQuestion(titles(still), stopping));
    };
    // The question object is passed as the context of each subscription.
    for (const UnsavedWork &work : worksOf(livePages(running))) {
        if (work.whenRunningChanges)
            work.whenRunningChanges(&question, follow);
    }
    switch (askBeforeStoppingWork(m_tabs->window(), question)) {
    case StopWorkAnswer::Keep:
        return false;
    case StopWorkAnswer::Stop:
        // Every page named at first counts as agreed, including one whose work ended meanwhile.
        agreed += running;
        return true;
    case StopWorkAnswer::NothingRuns:
        return true;
    }
    return false;
}

// The refusal holds while the save runs, and no longer.
void TabArea::sayRefused(QWidget *page, const UnsavedWork &work)
{
    // The same text is emitted again as ended once the save ends, whatever its result, so the
    // window can take down exactly this message.
    const QString message =
        u"The save of '%1' is still running; try again when it is done."_s.arg(savedName(page));
    emit statusMessage(message);
    if (work.whenSaved)
        work.whenSaved(this, [this, message](bool) { emit statusMessageEnded(message); });
}

// Several closes may wait on the same page. They share one follower object and one whenSaved
// subscription, both made by the first, and the follower goes with the last SaveWait that holds
// it.
void TabArea::waitForSave(QWidget *page, const UnsavedWork &work,
                          const QList<QPointer<QWidget>> &settled, const AfterSave &afterSave)
{
    const auto other = std::find_if(m_waits.cbegin(), m_waits.cend(),
                                    [page](const SaveWait &wait) { return wait.page == page; });
    const bool watched = other != m_waits.cend();
    const std::shared_ptr<QObject> follower =
        watched ? other->follower : std::make_shared<QObject>();
    m_waits.append({page, u"Waiting for the save of '%1' to finish\u2026"_s.arg(savedName(page)),
                    settled, afterSave, follower});
    sayWait();
    if (watched)
        return;
    if (work.whenSaveNoticeChanges)
        work.whenSaveNoticeChanges(follower.get(), [this] { sayWait(); });
    // The page may be gone before its save ends; removeTab has then ended its waits already.
    const QPointer<QWidget> guard(page);
    work.whenSaved(this, [this, guard](bool saved) {
        if (guard)
            endWaitsOn(guard, saved);
    });
}

// Every close that waits for the page's save ends its wait here, before any of them goes on:
// one that goes on may close the page, or let the window close, while the others still wait
// for their turn. A page that leaves while its save runs says nothing more, so its waits end
// when it leaves, as a success when its save is over (the close it let go on may be what
// closes it).
void TabArea::endWaitsOn(QWidget *page, bool saved, bool said)
{
    // All waits on the page are removed and the notice updated before any callback runs, so a
    // resumed close that closes the page or starts another wait sees the list without them.
    QList<SaveWait> ended;
    m_waits.removeIf([page, &ended](const SaveWait &wait) {
        if (wait.page != page)
            return false;
        ended.append(wait);
        return true;
    });
    if (ended.isEmpty())
        return;
    sayWait();
    QString endedSave;
    // Only a failed save that is to be reported gets words: "the save of 'users' failed", or "was
    // stopped" when the work says its save was stopped.
    if (!saved && said) {
        const int index = m_tabs->indexOf(page);
        const std::optional<UnsavedWork> work =
            index < 0 ? std::nullopt : m_workOf(page, m_tabs->tabText(index));
        const bool stopped = work && work->saveWasStopped && work->saveWasStopped();
        endedSave = (stopped ? u"the save of '%1' was stopped"_s : u"the save of '%1' failed"_s)
                        .arg(savedName(page));
    }
    // The words last only while the callbacks run and are restored afterwards, so a nested
    // endWaitsOn does not overwrite them.
    const QScopedValueRollback ending(m_endedSave, endedSave);
    // m_resuming counts nested resumptions; m_letGo is cleared only when the outermost one ends.
    ++m_resuming;
    // Each callback gets only those of its settled pages that still exist.
    for (const SaveWait &wait : std::as_const(ended))
        wait.afterSave(livePages(wait.settled), saved);
    if (--m_resuming == 0)
        m_letGo.clear();
}

// Says something only while a failed save's closes resume. With quitting and "the save of 'users'
// failed", the status is "Not quitting: the save of 'users' failed.".
void TabArea::sayNotDone(const StopWorkAction &action)
{
    if (!m_endedSave.isEmpty())
        emit statusMessage(u"%1: %2."_s.arg(action.notDone, m_endedSave));
}

// Stops the save of the newest wait's page, the one the wait notice names; nothing happens when
// there is no wait or its tab is gone.
void TabArea::stopWaitedSave()
{
    const QPointer<QWidget> page = m_waits.isEmpty() ? nullptr : m_waits.last().page;
    const int index = page ? m_tabs->indexOf(page) : -1;
    if (index < 0)
        return;
    const std::optional<UnsavedWork> work = m_workOf(page, m_tabs->tabText(index));
    if (work && work->stopSave)
        work->stopSave();
}

// Each tab withdraws what waits before its kills leave, which connect first: none of them frees
// the connection for another's waiting statement before that is withdrawn too.
void TabArea::stopWork(const QList<QWidget *> &pages) const
{
    for (const UnsavedWork &work : worksOf(pages)) {
        if (work.stopWork)
            work.stopWork();
    }
}

// Stoppable unless the newest waited page's work says it cannot stop its save; with no waits the
// message is empty.
void TabArea::sayWait()
{
    const QList<UnsavedWork> works =
        m_waits.isEmpty() ? QList<UnsavedWork>() : worksOf({m_waits.last().page});
    const bool stoppable =
        works.isEmpty() || !works.first().canStopSave || works.first().canStopSave();
    emit saveWaitChanged(waitMessage(), stoppable);
}

// The save's own words follow what the close waits for.
QString TabArea::waitMessage() const
{
    // Example: "Waiting for the save of 'users' to finish…", followed by the save's notice when it
    // gives one.
    if (m_waits.isEmpty())
        return {};
    const SaveWait &wait = m_waits.last();
    const QList<UnsavedWork> works = worksOf({wait.page});
    const QString notice =
        works.isEmpty() || !works.first().saveNotice ? QString() : works.first().saveNotice();
    return notice.isEmpty() ? wait.message : wait.message + u' ' + notice;
}

// A table tab is named by its table, any other tab by its title without the unsaved mark.
QString TabArea::savedName(const QWidget *page) const
{
    const QString table = target(page).table;
    return table.isEmpty() ? withoutUnsavedMark(title(page)) : table;
}

// `pages` here is the callback, so the key is the action with the pages it gives now. A close with
// the same key that already waits for a save is not started twice, and the result is false.
bool TabArea::closeWhenConfirmed(const QString &action, const PagesOf &pages,
                                 const std::function<void()> &proceed,
                                 const StopWorkAction &stopping,
                                 const std::function<Connections()> &ending)
{
    const WaitingClose key{action, guardedPages(pages())};
    if (m_waitingCloses.contains(key))
        return false;
    // The first round, with nothing settled or agreed yet.
    return goOnClosing({key, stopping, ending, {}, {}}, pages, proceed);
}

// The work asked about is held for the questions of this round only: a close that waits for a
// save lets it go meanwhile (the save may need the same connection), and the next round holds it
// again.
bool TabArea::goOnClosing(Closing closing, const PagesOf &pages,
                          const std::function<void()> &proceed)
{
    // Each round asks `pages` again, so tabs opened while a save was awaited are included and
    // closed ones are dropped.
    const QList<QWidget *> closed = pages();
    const Connections ending = closing.ending ? closing.ending() : Connections();
    QList<QWidget *> open;
    for (QWidget *page : closed) {
        if (!closing.settled.contains(page))
            open.append(page);
    }
    const QList<QWidget *> elsewhere = pagesWorkingOn(ending, closed);
    const WorkHold hold = holdWork(closed + elsewhere);
    // closing.agreed grows here and is copied into the callback below, so later rounds do not ask
    // again about work already agreed to stop.
    if (!confirmStopping(open + elsewhere, closing.stopping, closing.agreed))
        return false;
    const CloseAnswer answer =
        askClosing(open, [this, closing, pages, proceed](const QList<QWidget *> &more, bool saved) {
            // The key goes when the save ends, success or not, so the same close can be asked for
            // again.
            m_waitingCloses.removeOne(closing.key);
            if (!saved) {
                sayNotDone(closing.stopping);
                return;
            }
            Closing next = closing;
            next.settled += guardedPages(more);
            goOnClosing(next, pages, proceed);
        });
    if (answer == CloseAnswer::Wait) {
        m_waitingCloses.append(closing.key);
        // A Yes holds while the close waits, whatever the save's end: what it named is stopped
        // now, before the hold goes and the save's end frees the connection for it.
        stopWork(livePages(closing.agreed));
    }
    // After Keep or Wait, nothing closes now.
    if (answer != CloseAnswer::Close)
        return false;
    withholdFor(closed, ending);
    proceed();
    return true;
}

// The pages' work ends before their tabs go, and what waits for a connection is withheld
// before anything running is ended: ending one page's count frees the connection, where another
// page's waiting statement would otherwise be sent.
void TabArea::closeWithoutAsking(const QList<QWidget *> &pages)
{
    // Guarded, so only pages that still exist and still have a tab are removed.
    const QList<QPointer<QWidget>> closing = guardedPages(pages);
    const QList<UnsavedWork> works = worksOf(pages);
    for (const UnsavedWork &work : works) {
        if (work.withholdWork)
            work.withholdWork();
    }
    for (const UnsavedWork &work : works) {
        if (work.endWork)
            work.endWork();
    }
    for (const QPointer<QWidget> &page : closing) {
        const int index = page ? m_tabs->indexOf(page) : -1;
        if (index >= 0)
            removeTab(index);
    }
}

// The pages are guarded, so a later round after a save closes only those still alive.
bool TabArea::closePages(const QList<QWidget *> &pages)
{
    const QList<QPointer<QWidget>> guarded = guardedPages(pages);
    return closeWhenConfirmed(
        u"close"_s, [guarded] { return livePages(guarded); },
        [this, guarded] { closeWithoutAsking(livePages(guarded)); });
}

void TabArea::removeTab(int index)
{
    QWidget *page = m_tabs->widget(index);
    const std::optional<UnsavedWork> work = m_workOf(page, m_tabs->tabText(index));
    // Waits on the page end with nothing said: as a success unless its save still runs.
    endWaitsOn(page, !work || !work->saving(), false);
    const Record record = m_records.take(page);
    m_tabs->removeTab(index);
    // A closed page says nothing more to the window; its work has ended (closeWithoutAsking),
    // not when the event loop deletes it, as a statement left waiting for the connection until
    // then could be sent meanwhile.
    page->blockSignals(true);
    page->deleteLater();

    // Whether another tab still shows the removed tab's tree item, or its database on the same
    // connection.
    bool treeItemShown = false;
    bool databaseShown = false;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const Record *other = recordAt(i);
        if (!other)
            continue;
        treeItemShown = treeItemShown || other->treeItem == record.treeItem;
        databaseShown = databaseShown || (other->target.db == record.target.db &&
                                          other->target.connection == record.target.connection);
    }
    // The table's item goes back to the plain icon once no tab shows it.
    if (isTableTab(record.target.type) && record.treeItem.isValid() && !treeItemShown) {
        if (QTreeWidgetItem *item = findTreeItem(record.treeItem))
            item->setIcon(0, QIcon(QStringLiteral(":/icons/table.svg")));
    }
    // databaseUnused is emitted when the last tab of that database on that connection goes.
    if (!record.target.db.isEmpty() && record.target.connection && !databaseShown)
        emit databaseUnused(record.target.connection, record.target.db);
    emit tabsChanged();
}

// Only table tabs are renamed. A clash is another tab with the same table name on a different
// database or connection, so the data and design tabs of one table do not clash. Example: with
// "users" of crm open, opening "users" of shop on the same connection makes the old tab "users
// (crm)" and the new one "users (shop)"; when any clash is on another connection, every title also
// gets " @ " and the connection.
QString TabArea::resolveTitleClashes(const QString &title, const TabTarget &target)
{
    if (target.table.isEmpty())
        return title;
    QList<int> clashing;
    bool otherConnection = false;
    for (int i = 0; i < m_tabs->count(); ++i) {
        const Record *record = recordAt(i);
        if (!record || record->target.table != target.table)
            continue;
        if (record->target.db != target.db || record->target.connection != target.connection) {
            clashing.append(i);
            otherConnection = otherConnection || record->target.connection != target.connection;
        }
    }
    if (clashing.isEmpty())
        return title;
    for (const int i : std::as_const(clashing)) {
        // recordAt is not null here, since each index was collected from a record.
        const QString distinct = distinctTitle(recordAt(i)->target, otherConnection);
        if (!distinct.isEmpty())
            m_tabs->setTabText(i, distinct);
    }
    const QString distinct = distinctTitle(target, otherConnection);
    return distinct.isEmpty() ? title : distinct;
}
