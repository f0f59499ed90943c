#pragma once

#include "StopWorkQuestion.h"
#include "TreeItemPath.h"
#include "UnsavedWork.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DatabaseBridge;
class QTabWidget;
class QTreeWidgetItem;
class QWidget;

// What a tab shows: its kind ("table_data", "table_design", "db_info" or "query_editor"), the
// database and table it works on, and the connection item whose bridge it was given.
struct TabTarget
{
    QString type;
    QString db;
    QString table;
    QTreeWidgetItem *connection = nullptr;
};

// The tabs of the window: one record per tab says what it shows and which tree item it was
// opened from, and answers every lookup by connection, type, database and table. The page
// widgets also carry the properties "type", "db", "table", "treeItemPtr" and "connectionPtr"
// for code that reads them, but nothing here dereferences a stored item: items are found again
// by their path, since the tree replaces them when it reads a list again.
//
// Connection items must leave the records before they are deleted: close their tabs first.
class TabArea final : public QObject
{
    Q_OBJECT

public:
    using UnsavedWorkOf =
        std::function<std::optional<UnsavedWork>(QWidget *page, const QString &tabTitle)>;

    // `workOf` tells what a page could lose when it closes (tests pass their own).
    explicit TabArea(QTabWidget *tabs, UnsavedWorkOf workOf = unsavedWorkOf,
                     QObject *parent = nullptr);

    // Shows the equal open tab (and deletes `widget`), or adds `widget` as a new current tab.
    // Tabs are equal when type, database, table and connection are; query editors never are.
    // `item` is the tree item the tab is opened from, or null.
    void focusOrAdd(QWidget *widget, const QString &title, const TabTarget &target,
                    QTreeWidgetItem *item);

    void focus(int index);
    // The page of the current tab, or null.
    QWidget *currentPage() const;
    // The index of the page's tab, or -1.
    int indexOfPage(const QWidget *page) const;
    // Moves the tab equal to `target` to `index`.
    void moveTab(const TabTarget &target, int index);
    TabTarget target(const QWidget *page) const;
    // The first tab equal to `target` (see focusOrAdd), or -1.
    int indexOf(const TabTarget &target) const;
    // The page of that tab, or null.
    QWidget *page(const TabTarget &target) const;
    // The first database page of `db` on the connection: its index (-1) and its page (null).
    int indexOfDatabasePage(const QTreeWidgetItem *connection, const QString &db) const;
    QWidget *databasePage(const QTreeWidgetItem *connection, const QString &db) const;
    // The first tab opened from `item`: for a table item any tab given that item, for a
    // database item its database page on the same connection. -1 when there is none.
    int indexForTreeItem(QTreeWidgetItem *item) const;
    // The pages of every tab, in tab order.
    QList<QWidget *> pages() const;
    // The title of the page's tab as shown; empty when the page has no tab.
    QString title(const QWidget *page) const;
    // The pages of a connection's tabs, in tab order; with `db`, only those of that database.
    QList<QWidget *> pagesOf(const QTreeWidgetItem *connection, const QString &db = {}) const;
    // The data and design tabs of the tables of `db` on the connection, in tab order.
    QList<QWidget *> tableTabsOf(const QTreeWidgetItem *connection, const QString &db,
                                 const QStringList &tables) const;

    // The tab-close handler: asks about the tab's unsaved work, then closes it. False when the
    // tab stays open for now: the user kept it, or it closes once its save has succeeded.
    bool requestClose(int index);

    enum class CloseAnswer { Close, Keep, Wait };
    // What follows when a close waits for a save, once the save has ended: `saved` when it
    // succeeded; `settled` are the pages answered for before it (the saved page too when the
    // user chose the save in the close's question).
    using AfterSave = std::function<void(const QList<QWidget *> &settled, bool saved)>;

    // Asks about the unsaved work of every page in turn (each may be saved or discarded), with
    // its tab on show. Keep as soon as the user keeps one: nothing is closed, and the kept tab
    // stays on show; Close when every page may close, with the tab on show before on show again.
    // A page whose save runs already has nothing left to ask about: the close waits for that
    // save (Wait), says so on the status bar for as long as it waits and runs `afterSave` when
    // the save has ended. So does a design the user chooses to save on the way.
    CloseAnswer askClosing(const QList<QWidget *> &pages, const AfterSave &afterSave);
    // For an action that cannot wait for a save: true, and the status bar says why for a few
    // moments, while a save of one of the pages runs.
    bool refuseWhileSaving(const QList<QWidget *> &pages);

    // The connections an action ends (disconnect, delete), whose work ends with them whichever
    // tab sent it.
    using Connections = QList<const DatabaseBridge *>;

    // The same as askClosing for such an action: true when every page may close. First the
    // statements that the query tabs among them run are named in a question worded for
    // `stopping`, with those that other query tabs run on the `ending` connections; they end
    // with their tabs and connections. Nothing is asked while a save of one of the pages runs
    // (refuseWhileSaving); a design the user chooses to save on the way closes its tab by itself
    // once saved, and the action does not go on. While the questions are open the work of the
    // tabs asked about that has not left stays unsent (holdWork); once the answers let the
    // action go on, what waits of the pages and on the connections is withdrawn for good.
    bool confirmClosing(const QList<QWidget *> &pages,
                        const StopWorkAction &stopping = StopWorkAction::closingTabs(),
                        const Connections &ending = {});

    // The pages an action closes, read again when it goes on after a save.
    using PagesOf = std::function<QList<QWidget *>()>;
    // Asks about the statements the pages run (in a question worded for `stopping`, with those
    // that other query tabs run on the `ending` connections) and about their unsaved work, then
    // runs `proceed`, which closes them: at once (true), or, when the close waits for a save,
    // once it has succeeded and the pages not answered for yet have been asked about. A kept
    // page, a No to stopping a statement or a failed save ends the close; one that a save ends
    // says so (statusMessage), and the wait offers to stop the save (stopWaitedSave). While
    // questions are open, and until `proceed` has run, the work asked about stays unsent, as
    // confirmClosing says; the statements the user agreed to stop are stopped as soon as the
    // close waits for a save, and before `proceed` what waits of the pages and on the
    // connections is withdrawn.
    // `action` names what `proceed` does: the same action on the same pages again while it waits
    // asks nothing and starts no second round, while another action waiting for the same save goes
    // on after it, in the order they came.
    bool closeWhenConfirmed(const QString &action, const PagesOf &pages,
                            const std::function<void()> &proceed,
                            const StopWorkAction &stopping = StopWorkAction::closingTabs(),
                            const std::function<Connections()> &ending = {});

    // Keeps the work of pages that has not left yet unsent while the user is asked about it
    // (QueryWidget::holdWork), for as long as it lives; what the user agrees to stop is
    // withdrawn before it goes. An action that asks questions of its own before those of
    // confirmClosing holds its tabs' work from the first.
    class WorkHold
    {
    public:
        explicit WorkHold(QList<UnsavedWork> works);
        ~WorkHold();
        WorkHold(const WorkHold &) = delete;
        WorkHold &operator=(const WorkHold &) = delete;

    private:
        QList<UnsavedWork> m_works;
    };
    [[nodiscard]] WorkHold holdWork(const QList<QWidget *> &pages) const;
    // The query tabs, besides `besides`, whose statement runs or waits on one of `connections`.
    QList<QWidget *> pagesWorkingOn(const Connections &connections,
                                    const QList<QWidget *> &besides = {}) const;
    // What waits to be sent by the pages, or on the connection by any tab, is never sent.
    void withholdWork(const QList<QWidget *> &pages) const;
    void withholdWorkOn(const DatabaseBridge *connection) const;
    // Closes the pages' tabs without a question.
    void closeWithoutAsking(const QList<QWidget *> &pages);
    // For the closes that wait for a save, while they go on once it has ended (an AfterSave):
    // how it ended when that keeps them from going on ("the save of 't' failed"), empty when
    // it does not say (its tab left).
    QString endedSave() const { return m_endedSave; }
    // Says that `action` does not go on because of endedSave() (statusMessage).
    void sayNotDone(const StopWorkAction &action);

public slots:
    // Stops the save the closes wait for (the one the status bar names), as its tab's Stop does:
    // the closes end as after a failed save.
    void stopWaitedSave();
    // closeWhenConfirmed, then closeWithoutAsking.
    bool closePages(const QList<QWidget *> &pages);

signals:
    // A tab was added or removed.
    void tabsChanged();
    // The last tab of a database on a connection closed.
    void databaseUnused(QTreeWidgetItem *connection, const QString &db);
    // For the status bar: an action was refused while a save runs, or a close that waited for a
    // save does not go on. A refusal holds until statusMessageEnded(message), when that save has
    // ended.
    void statusMessage(const QString &message);
    void statusMessageEnded(const QString &message);
    // For the status bar: which save the closes wait for, and what its tab says of it, shown for
    // as long as they wait (empty once none waits); whether that save can be stopped now
    // (stopWaitedSave).
    void saveWaitChanged(const QString &message, bool stoppable);

private:
    struct Record
    {
        TabTarget target;
        TreeItemPath treeItem; // invalid when the tab was opened without an item
    };

    // A close waiting for the save of a page.
    struct SaveWait
    {
        QPointer<QWidget> page;
        QString message;
        QList<QPointer<QWidget>> settled;
        AfterSave afterSave;
        // What the save's tab says of it is followed while it lives: for as long as a close
        // waits for that save.
        std::shared_ptr<QObject> follower;
    };
    // A close that waits, by what it does and the pages it was asked for.
    struct WaitingClose
    {
        QString action;
        QList<QPointer<QWidget>> pages;

        bool operator==(const WaitingClose &other) const = default;
    };

    void sayRefused(QWidget *page, const UnsavedWork &work);
    void waitForSave(QWidget *page, const UnsavedWork &work,
                     const QList<QPointer<QWidget>> &settled, const AfterSave &afterSave);
    // The closes waiting for the page's save go on (or stop), one after the other. `said`: the
    // save ended on its own, not with its tab, so that a close it stops says why.
    void endWaitsOn(QWidget *page, bool saved, bool said = true);
    // Stops the work of the pages (a Yes to stopping it) while their close waits for a save.
    void stopWork(const QList<QWidget *> &pages) const;
    void sayWait();
    QString waitMessage() const;
    // The table whose save a close waits for, or the tab's title.
    QString savedName(const QWidget *page) const;
    // The pages' query tabs whose statement runs, besides those given.
    QList<QPointer<QWidget>> runningPages(const QList<QWidget *> &pages,
                                          const QList<QPointer<QWidget>> &besides = {}) const;
    // The pages' query tabs whose statement runs and is not among `agreed` are named in one
    // question; true when there are none (also once all have ended while it is open) or the
    // user agrees, and they join `agreed`.
    bool confirmStopping(const QList<QWidget *> &pages, const StopWorkAction &stopping,
                         QList<QPointer<QWidget>> &agreed);
    // A close that asks about the pages not `settled` yet, the statements not `agreed` to stop
    // yet among them.
    struct Closing
    {
        WaitingClose key;
        StopWorkAction stopping;
        std::function<Connections()> ending;
        QList<QPointer<QWidget>> settled;
        QList<QPointer<QWidget>> agreed;
    };
    // The work of the pages, those with none left out.
    QList<UnsavedWork> worksOf(const QList<QWidget *> &pages) const;
    // withholdWork of the pages and withholdWorkOn of each connection.
    void withholdFor(const QList<QWidget *> &pages, const Connections &ending) const;
    bool goOnClosing(Closing closing, const PagesOf &pages, const std::function<void()> &proceed);
    const Record *recordAt(int index) const;
    void setTreeItem(QWidget *page, Record &record, QTreeWidgetItem *item);
    QString resolveTitleClashes(const QString &title, const TabTarget &target);
    void removeTab(int index);

    QTabWidget *m_tabs;
    UnsavedWorkOf m_workOf;
    QHash<const QObject *, Record> m_records;
    QList<SaveWait> m_waits; // in the order the closes began to wait
    QList<WaitingClose> m_waitingCloses;
    // While the closes that waited for a save go on: the pages whose close the user agreed to
    // in one of them, which the next ones do not ask about again.
    int m_resuming = 0;
    QList<QPointer<QWidget>> m_letGo;
    QString m_endedSave; // see endedSave()
};
