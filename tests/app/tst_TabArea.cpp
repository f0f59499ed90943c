#include "ConnectionTreeItems.h"
#include "ScriptedPrompts.h"
#include "TabArea.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

const QString data = QStringLiteral("table_data");
const QString design = QStringLiteral("table_design");
const QString dbPage = QStringLiteral("db_info");
const QString query = QStringLiteral("query_editor");

QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &text, TreeItemKind kind)
{
    auto *item = new QTreeWidgetItem(parent, QStringList{text});
    setTreeItemKind(item, kind);
    return item;
}

bool hasIcon(const QTreeWidgetItem *item, const QString &path)
{
    return item->icon(0).pixmap(16).toImage() == QIcon(path).pixmap(16).toImage();
}

// A page whose grid edits are on their way to the server until the test ends the save.
class SavingPage : public QWidget
{
    Q_OBJECT

public:
    SavingPage() { setProperty("unsaved", true); }

    bool saving = true;

    void endSave(bool saved)
    {
        saving = false;
        setProperty("unsaved", !saved);
        emit saveFinished(saved);
    }

signals:
    void saveFinished(bool saved);
};

// A query page whose statement runs until the test ends it, and says so as a query tab does.
class RunningPage : public QWidget
{
    Q_OBJECT

public:
    RunningPage() { setProperty("running", true); }

    void endStatement()
    {
        setProperty("running", false);
        emit runningChanged();
    }

signals:
    void runningChanged();
};

void addToProperty(QWidget *page, const char *name, int added)
{
    page->setProperty(name, page->property(name).toInt() + added);
}

// A query page whose "running" property says its statement runs; its ends count in "ends", the
// holds on its work not sent yet in "holds", and "withheldWhileHeld" says that what waits was
// withdrawn before the hold was let go.
std::optional<UnsavedWork> runningQueryOf(QWidget *page)
{
    UnsavedWork work;
    work.kind = UnsavedWork::Kind::Query;
    const QPointer<QWidget> guard(page);
    work.isUnsaved = [] {
        return false;
    };
    work.isRunning = [guard] {
        return guard && guard->property("running").toBool();
    };
    if (auto *running = qobject_cast<RunningPage *>(page)) {
        const QPointer<RunningPage> runningGuard(running);
        work.whenRunningChanges = [runningGuard](QObject *context, std::function<void()> changed) {
            if (runningGuard)
                QObject::connect(runningGuard, &RunningPage::runningChanged, context,
                                 std::move(changed));
        };
    }
    work.endWork = [guard] {
        if (!guard)
            return;
        guard->setProperty("ends", guard->property("ends").toInt() + 1);
        guard->setProperty("running", false);
    };
    work.holdWork = [guard] {
        if (guard)
            addToProperty(guard, "holds", 1);
    };
    work.releaseWork = [guard] {
        if (guard)
            addToProperty(guard, "holds", -1);
    };
    work.withholdWork = [guard] {
        if (guard && guard->property("holds").toInt() > 0)
            guard->setProperty("withheldWhileHeld", true);
    };
    return work;
}

std::optional<UnsavedWork> gridEditsOf(QWidget *page)
{
    if (page->property("running").isValid())
        return runningQueryOf(page);
    if (!page->property("unsaved").isValid())
        return std::nullopt;
    UnsavedWork work;
    work.kind = UnsavedWork::Kind::GridEdits;
    const QPointer<QWidget> guard(page);
    work.isUnsaved = [guard] {
        return guard && guard->property("unsaved").toBool();
    };
    if (auto *saving = qobject_cast<SavingPage *>(page)) {
        const QPointer<SavingPage> savingGuard(saving);
        work.isSaving = [savingGuard] {
            return savingGuard && savingGuard->saving;
        };
        work.whenSaved = [savingGuard](QObject *context, std::function<void(bool)> then) {
            QObject::connect(savingGuard, &SavingPage::saveFinished, context, std::move(then),
                             Qt::SingleShotConnection);
        };
    }
    return work;
}

// Two connections to one server, each listing database shop with table orders, and crm on the
// first.
struct Fixture
{
    QTabWidget tabWidget;
    QTreeWidget tree;
    // Pages whose "unsaved" property is true hold grid edits; a SavingPage's are being saved.
    TabArea tabs{&tabWidget, [](QWidget *page, const QString &) {
                     return gridEditsOf(page);
                 }};
    QTreeWidgetItem *first = nullptr;
    QTreeWidgetItem *second = nullptr;

    Fixture()
    {
        first = new QTreeWidgetItem(&tree, QStringList{"first"});
        second = new QTreeWidgetItem(&tree, QStringList{"second"});
        for (QTreeWidgetItem *connection : {first, second})
            child(child(connection, "shop", TreeItemKind::Database), "orders", TreeItemKind::Table);
        child(child(first, "crm", TreeItemKind::Database), "orders", TreeItemKind::Table);
    }

    QTreeWidgetItem *item(QTreeWidgetItem *connection, const QString &db,
                          const QString &table = {}) const
    {
        QTreeWidgetItem *database = findDatabaseItem(connection, db);
        if (table.isEmpty() || !database)
            return database;
        for (int i = 0; i < database->childCount(); ++i) {
            if (database->child(i)->text(0) == table)
                return database->child(i);
        }
        return nullptr;
    }

    QWidget *open(const QString &type, QTreeWidgetItem *connection, const QString &db,
                  const QString &table, QTreeWidgetItem *treeItem, const QString &title = {})
    {
        auto *page = new QWidget;
        tabs.focusOrAdd(page, title.isEmpty() ? table : title, {type, db, table, connection},
                        treeItem);
        return page;
    }

    QStringList titles() const
    {
        QStringList list;
        for (int i = 0; i < tabWidget.count(); ++i)
            list.append(tabWidget.tabText(i));
        return list;
    }
};

} // namespace

class tst_TabArea : public QObject
{
    Q_OBJECT

private slots:
    void reuseMatchesTypeDatabaseTableAndConnection();
    void tagsThePage();
    void titleClashes_data();
    void titleClashes();
    void tableIconFollowsItsTabs();
    void lastTabOfADatabaseOnItsConnection();
    void lookups();
    void closingAsksBeforeStoppingAStatement_data();
    void closingAsksBeforeStoppingAStatement();
    void theQuestionFollowsTheStatements_data();
    void theQuestionFollowsTheStatements();
    void closingAskedTabs();
    void closingASetStopsAtTheFirstKeptTab();
    void closingWaitsForASaveUnderWay_data();
    void closingWaitsForASaveUnderWay();
    void twoClosesWaitForOneSave();
    void twoActionsWaitForOneSave_data();
    void twoActionsWaitForOneSave();
    void actionsThatCannotWaitDoNotGoOn();
};

void tst_TabArea::reuseMatchesTypeDatabaseTableAndConnection()
{
    Fixture f;
    QWidget *orders = f.open(data, f.first, "shop", "orders", nullptr);
    f.open(data, f.first, "shop", "items", nullptr);

    // The equal tab comes forward and the new page is thrown away; its item is recorded now.
    QPointer<QWidget> again = new QWidget;
    QTreeWidgetItem *ordersItem = f.item(f.first, "shop", "orders");
    f.tabs.focusOrAdd(again, "orders", {data, "shop", "orders", f.first}, ordersItem);
    QVERIFY(!again);
    QCOMPARE(f.tabWidget.count(), 2);
    QCOMPARE(f.tabWidget.currentWidget(), orders);
    QVERIFY(hasIcon(ordersItem, ":/icons/table_active.svg"));
    QCOMPARE(orders->property("treeItemPtr").toULongLong(),
             qulonglong(reinterpret_cast<quintptr>(ordersItem)));

    // Another type, another connection (same server, database and table) or a query editor
    // each get a tab of their own.
    f.open(design, f.first, "shop", "orders", nullptr, "Design: orders");
    f.open(data, f.second, "shop", "orders", nullptr);
    f.open(query, f.first, "shop", QString(), nullptr, "Query 1");
    f.open(query, f.first, "shop", QString(), nullptr, "Query 2");
    QCOMPARE(f.tabWidget.count(), 6);
    QCOMPARE(f.tabWidget.currentIndex(), 5);
}

void tst_TabArea::tagsThePage()
{
    Fixture f;
    QSignalSpy changed(&f.tabs, &TabArea::tabsChanged);
    QTreeWidgetItem *shop = f.item(f.first, "shop");
    QWidget *page = f.open(dbPage, f.first, "shop", QString(), shop, "shop");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(page->property("type").toString(), dbPage);
    QCOMPARE(page->property("db").toString(), QString("shop"));
    QCOMPARE(page->property("table").toString(), QString());
    QCOMPARE(page->property("treeItemPtr").toULongLong(),
             qulonglong(reinterpret_cast<quintptr>(shop)));
    QCOMPARE(page->property("connectionPtr").toULongLong(),
             qulonglong(reinterpret_cast<quintptr>(f.first)));
    QCOMPARE(f.tabs.target(page).connection, f.first);

    QWidget *loose = f.open(query, nullptr, QString(), QString(), nullptr, "Query 1");
    QVERIFY(!loose->property("treeItemPtr").isValid());
    QVERIFY(!loose->property("connectionPtr").isValid());
    QVERIFY(f.tabWidget.tabIcon(1).isNull());
}

void tst_TabArea::titleClashes_data()
{
    QTest::addColumn<QString>("newType");
    QTest::addColumn<QString>("newConnection");
    QTest::addColumn<QString>("newDb");
    QTest::addColumn<QStringList>("titles");

    // Open before each row: data tab shop.orders, design tab shop.orders and the database page
    // shop, all on the first connection.
    QTest::newRow("same_table_other_database")
        << data << "first"
        << "crm" << QStringList{"orders (shop)", "Design: orders (shop)", "shop", "orders (crm)"};
    QTest::newRow("design_of_other_database")
        << design << "first"
        << "crm"
        << QStringList{"orders (shop)", "Design: orders (shop)", "shop", "Design: orders (crm)"};
    QTest::newRow("same_database_other_connection")
        << data << "second"
        << "shop"
        << QStringList{"orders (shop @ first)", "Design: orders (shop @ first)", "shop",
                       "orders (shop @ second)"};
    QTest::newRow("other_table_name")
        << data << "first"
        << "shop" << QStringList{"orders", "Design: orders", "shop", "items"};
}

void tst_TabArea::titleClashes()
{
    QFETCH(QString, newType);
    QFETCH(QString, newConnection);
    QFETCH(QString, newDb);
    QFETCH(QStringList, titles);

    Fixture f;
    f.open(data, f.first, "shop", "orders", nullptr);
    f.open(design, f.first, "shop", "orders", nullptr, "Design: orders");
    f.open(dbPage, f.first, "shop", QString(), nullptr, "shop");
    QTreeWidgetItem *connection = newConnection == "first" ? f.first : f.second;
    const QString table = titles.last().contains("items") ? "items" : "orders";
    f.open(newType, connection, newDb, table, nullptr,
           newType == design ? "Design: " + table : table);
    QCOMPARE(f.titles(), titles);
}

void tst_TabArea::tableIconFollowsItsTabs()
{
    Fixture f;
    QTreeWidgetItem *orders = f.item(f.first, "shop", "orders");
    QWidget *dataTab = f.open(data, f.first, "shop", "orders", orders);
    QWidget *designTab = f.open(design, f.first, "shop", "orders", orders, "Design: orders");
    QVERIFY(hasIcon(orders, ":/icons/table_active.svg"));

    f.tabs.closeWithoutAsking({dataTab});
    QVERIFY(hasIcon(orders, ":/icons/table_active.svg"));
    f.tabs.closeWithoutAsking({designTab});
    QVERIFY(hasIcon(orders, ":/icons/table.svg"));

    // A tab whose table item was replaced (the list was read again) marks the item that now
    // stands for the table, and never touches the old one.
    f.open(data, f.first, "shop", "orders", orders);
    QTreeWidgetItem *shop = f.item(f.first, "shop");
    const QList<QTreeWidgetItem *> old = shop->takeChildren();
    qDeleteAll(old);
    QTreeWidgetItem *relisted = child(shop, "orders", TreeItemKind::Table);
    relisted->setIcon(0, QIcon(":/icons/table_active.svg"));
    QVERIFY(f.tabs.requestClose(0));
    QVERIFY(hasIcon(relisted, ":/icons/table.svg"));
}

void tst_TabArea::lastTabOfADatabaseOnItsConnection()
{
    Fixture f;
    QSignalSpy unused(&f.tabs, &TabArea::databaseUnused);
    QWidget *page = f.open(dbPage, f.first, "shop", QString(), nullptr, "shop");
    QWidget *queryTab = f.open(query, f.first, "shop", QString(), nullptr, "Query 1");
    QWidget *otherConnection = f.open(dbPage, f.second, "shop", QString(), nullptr, "shop");
    QWidget *orders = f.open(data, f.first, "shop", "orders", nullptr);

    // A query editor on the database counts like any other tab of it.
    f.tabs.closeWithoutAsking({page, orders});
    QCOMPARE(unused.count(), 0);
    f.tabs.closeWithoutAsking({queryTab});
    QCOMPARE(unused.count(), 1);
    QCOMPARE(unused.at(0).at(0).value<QTreeWidgetItem *>(), f.first);
    QCOMPARE(unused.at(0).at(1).toString(), QString("shop"));
    f.tabs.closeWithoutAsking({otherConnection});
    QCOMPARE(unused.count(), 2);
    QCOMPARE(unused.at(1).at(0).value<QTreeWidgetItem *>(), f.second);
    QCOMPARE(f.tabWidget.count(), 0);
}

void tst_TabArea::lookups()
{
    Fixture f;
    QTreeWidgetItem *orders = f.item(f.first, "shop", "orders");
    f.open(query, f.first, "shop", QString(), orders, "Query 1");
    QWidget *secondPage = f.open(dbPage, f.second, "shop", QString(), nullptr, "shop");
    QWidget *firstPage = f.open(dbPage, f.first, "shop", QString(), nullptr, "shop");
    QWidget *crmOrders = f.open(data, f.first, "crm", "orders", f.item(f.first, "crm", "orders"));

    QCOMPARE(f.tabs.databasePage(f.first, "shop"), firstPage);
    QCOMPARE(f.tabs.databasePage(f.second, "shop"), secondPage);
    QCOMPARE(f.tabs.databasePage(f.second, "crm"), nullptr);
    // A table item finds the first tab given that very item, of any kind; a database item its
    // own connection's page.
    QCOMPARE(f.tabs.indexForTreeItem(orders), 0);
    QCOMPARE(f.tabWidget.widget(f.tabs.indexForTreeItem(f.item(f.first, "crm", "orders"))),
             crmOrders);
    QCOMPARE(f.tabs.indexForTreeItem(f.item(f.second, "shop", "orders")), -1);
    QCOMPARE(f.tabWidget.widget(f.tabs.indexForTreeItem(f.item(f.second, "shop"))), secondPage);
    QCOMPARE(f.tabs.indexForTreeItem(f.first), -1);

    QCOMPARE(f.tabs.pagesOf(f.first).size(), 3);
    QCOMPARE(f.tabs.pagesOf(f.first, "crm"), QList<QWidget *>{crmOrders});
    QCOMPARE(f.tabs.pagesOf(f.second), QList<QWidget *>{secondPage});
}

void tst_TabArea::closingAskedTabs()
{
    Fixture f;
    ScriptedPrompts prompts;
    QSignalSpy changed(&f.tabs, &TabArea::tabsChanged);
    QWidget *clean = f.open(data, f.first, "shop", "orders", nullptr);
    clean->setProperty("unsaved", false);
    QPointer<QWidget> edited = f.open(data, f.first, "shop", "items", nullptr);
    edited->setProperty("unsaved", true);
    changed.clear();

    // A clean grid closes without a question.
    QVERIFY(f.tabs.requestClose(f.tabWidget.indexOf(clean)));
    QCOMPARE(prompts.log, QStringList());

    // Unsaved edits: No keeps the tab, Yes closes it.
    prompts.questionAnswers = {QMessageBox::No, QMessageBox::Yes};
    QVERIFY(!f.tabs.requestClose(f.tabWidget.indexOf(edited)));
    QCOMPARE(f.tabWidget.count(), 1);
    QVERIFY(f.tabs.requestClose(f.tabWidget.indexOf(edited)));
    QCOMPARE(prompts.entries("question"),
             QStringList(2, "Discard Changes|Discard all unsaved changes?"));
    QCOMPARE(f.tabWidget.count(), 0);
    QCOMPARE(changed.count(), 2);
    QVERIFY(!f.tabs.requestClose(0));
    QTRY_VERIFY(!edited); // deleted by the event loop
}

void tst_TabArea::closingASetStopsAtTheFirstKeptTab()
{
    Fixture f;
    ScriptedPrompts prompts;
    QWidget *a = f.open(data, f.first, "shop", "orders", nullptr);
    a->setProperty("unsaved", true);
    f.open(data, f.first, "shop", "items", nullptr);
    QWidget *c = f.open(data, f.first, "crm", "orders", nullptr);
    c->setProperty("unsaved", true);
    QWidget *other = f.open(data, f.second, "shop", "orders", nullptr);
    other->setProperty("unsaved", true);

    // The first answer discards, the second keeps: the whole action is called off, and the kept
    // tab is on show.
    prompts.questionAnswers = {QMessageBox::Yes, QMessageBox::No};
    QVERIFY(!f.tabs.closePages(f.tabs.pagesOf(f.first)));
    QCOMPARE(f.tabWidget.count(), 4);
    QCOMPARE(prompts.entries("question").size(), 2);
    QCOMPARE(f.tabWidget.currentWidget(), c);

    prompts.questionAnswers = {QMessageBox::Yes, QMessageBox::Yes};
    QVERIFY(f.tabs.closePages(f.tabs.pagesOf(f.first)));
    QCOMPARE(f.tabWidget.count(), 1);
    QCOMPARE(f.tabWidget.widget(0), other);
}

const QString discardQuestion = QStringLiteral("Discard Changes|Discard all unsaved changes?");
const QString waitingForOrders = QStringLiteral("Waiting for the save of 'orders' to finish\u2026");

// A tab whose edits are being saved has nothing left to discard: its close asks nothing about
// it, waits for the save and says so. A success lets the close go on (the tabs after it are
// asked then); a failure ends it with every tab kept. The same close again while it waits
// starts no second round.
void tst_TabArea::closingWaitsForASaveUnderWay_data()
{
    QTest::addColumn<bool>("closeAll"); // a tab before and one after the saving one
    QTest::addColumn<bool>("saved");

    QTest::newRow("tab_saved") << false << true;
    QTest::newRow("tab_save_failed") << false << false;
    QTest::newRow("close_all_saved") << true << true;
    QTest::newRow("close_all_save_failed") << true << false;
}

void tst_TabArea::closingWaitsForASaveUnderWay()
{
    QFETCH(bool, closeAll);
    QFETCH(bool, saved);

    Fixture f;
    ScriptedPrompts prompts;
    QSignalSpy said(&f.tabs, &TabArea::saveWaitChanged);
    QPointer<QWidget> before;
    QPointer<QWidget> after;
    if (closeAll) {
        before = f.open(data, f.first, "shop", "items", nullptr);
        before->setProperty("unsaved", true);
    }
    auto *saving = new SavingPage;
    f.tabs.focusOrAdd(saving, "* orders", {data, "shop", "orders", f.first}, nullptr);
    if (closeAll) {
        after = f.open(data, f.first, "crm", "orders", nullptr);
        after->setProperty("unsaved", true);
    }
    const int tabCount = f.tabWidget.count();
    const auto close = [&] {
        return closeAll ? f.tabs.closePages(f.tabs.pages())
                        : f.tabs.requestClose(f.tabWidget.indexOf(saving));
    };
    const QStringList askedBefore = closeAll ? QStringList{discardQuestion} : QStringList();
    prompts.questionAnswers = {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::Yes};

    QVERIFY(!close());
    QCOMPARE(prompts.entries("question"), askedBefore);
    QCOMPARE(f.tabWidget.count(), tabCount);
    QCOMPARE(f.tabWidget.currentWidget(), saving);
    QCOMPARE(said.count(), 1);
    QCOMPARE(said.last().first().toString(), waitingForOrders);

    QVERIFY(!close());
    QCOMPARE(prompts.entries("question"), askedBefore);
    QCOMPARE(said.count(), 1);

    saving->endSave(saved);
    QCOMPARE(said.count(), 2);
    QCOMPARE(said.last().first().toString(), QString());
    if (saved) {
        QCOMPARE(prompts.entries("question"),
                 closeAll ? QStringList(2, discardQuestion) : QStringList());
        QCOMPARE(f.tabWidget.count(), 0);
        return;
    }
    QCOMPARE(prompts.entries("question"), askedBefore);
    QCOMPARE(f.tabWidget.count(), tabCount);
    QCOMPARE(f.tabWidget.currentWidget(), saving);
    // Nothing waits any more: the next close asks about the edits the save left.
    prompts.questionAnswers = {QMessageBox::No};
    QVERIFY(!close());
    QCOMPARE(prompts.entries("question"), askedBefore + QStringList{discardQuestion});
    QCOMPARE(said.count(), 2);
}

void tst_TabArea::closingAsksBeforeStoppingAStatement_data()
{
    QTest::addColumn<bool>("afterASave"); // Close All waits for a save in the tab before
    QTest::addColumn<QMessageBox::StandardButton>("answer");

    QTest::newRow("yes") << false << QMessageBox::Yes;
    QTest::newRow("no") << false << QMessageBox::No;
    QTest::newRow("yes_then_a_save") << true << QMessageBox::Yes;
    QTest::newRow("no_before_a_save") << true << QMessageBox::No;
}

// A query tab's statement runs: closing asks once, naming the tab, and goes on only after Yes,
// when the statement ends with its tab; a close that waits for a save meanwhile does not ask
// again. No keeps every tab and the statement.
void tst_TabArea::closingAsksBeforeStoppingAStatement()
{
    QFETCH(bool, afterASave);
    QFETCH(QMessageBox::StandardButton, answer);

    Fixture f;
    ScriptedPrompts prompts;
    auto *saving = afterASave ? new SavingPage : nullptr;
    if (saving)
        f.tabs.focusOrAdd(saving, "* orders", {data, "shop", "orders", f.first}, nullptr);
    auto *page = new QWidget;
    page->setProperty("running", true);
    f.tabs.focusOrAdd(page, "* Query 1", {query, "shop", QString(), f.first}, nullptr);
    const QPointer<QWidget> running(page);
    prompts.questionAnswers = {answer};
    const QString asked = QStringLiteral("Running Jobs|A job is still running; closing its tab "
                                         "stops it:\n\nQuery 1\n\nClose anyway?");
    int heldWhileAsked = 0;
    prompts.whileAsking = [&] {
        heldWhileAsked = running->property("holds").toInt();
    };

    const bool closed = f.tabs.closePages(f.tabs.pages());
    QCOMPARE(prompts.log, QStringList{QStringLiteral("warningQuestion|") + asked});
    // What the tab has not sent yet stays unsent while it is asked about.
    QCOMPARE(heldWhileAsked, 1);
    if (answer == QMessageBox::No) {
        QVERIFY(!closed);
        QCOMPARE(f.tabWidget.count(), afterASave ? 2 : 1);
        QCOMPARE(running->property("running").toBool(), true);
        QCOMPARE(running->property("ends").toInt(), 0);
        QCOMPARE(running->property("holds").toInt(), 0);
        QVERIFY(!running->property("withheldWhileHeld").toBool());
        return;
    }
    if (saving) {
        QVERIFY(!closed);
        QCOMPARE(running->property("ends").toInt(), 0);
        // The wait for the save lets the work go: the save may need the same connection.
        QCOMPARE(running->property("holds").toInt(), 0);
        QVERIFY(!running->property("withheldWhileHeld").toBool());
        saving->endSave(true);
    }
    QCOMPARE(prompts.log.size(), 1);
    QCOMPARE(f.tabWidget.count(), 0);
    QCOMPARE(running->property("ends").toInt(), 1);
    // Yes withdrew what waited before the hold was let go.
    QVERIFY(running->property("withheldWhileHeld").toBool());
}

void tst_TabArea::theQuestionFollowsTheStatements_data()
{
    QTest::addColumn<int>("ending"); // how many of the two statements end while it is asked

    QTest::newRow("one_ends") << 1;
    QTest::newRow("both_end") << 2;
}

// The statements named in "Running Jobs" may end while it is open: the question names only those
// that still run, and once none does it closes unanswered, and the close goes on as if none had
// run.
void tst_TabArea::theQuestionFollowsTheStatements()
{
    QFETCH(int, ending);

    Fixture f;
    ScriptedPrompts prompts;
    QList<QPointer<RunningPage>> running;
    for (const QString &title : {QStringLiteral("Query 1"), QStringLiteral("Query 2")}) {
        running.append(new RunningPage);
        f.tabs.focusOrAdd(running.last(), title, {query, "shop", QString(), f.first}, nullptr);
    }
    prompts.whileAsking = [&] {
        for (int i = 0; i < ending; ++i)
            running.at(i)->endStatement();
    };
    prompts.questionAnswers = {QMessageBox::No};

    const bool closed = f.tabs.closePages(f.tabs.pages());
    const QString opened = QStringLiteral("warningQuestion|Running Jobs|2 jobs are still running; "
                                          "closing their tabs stops them:\n\nQuery 1\nQuery 2\n\n"
                                          "Close anyway?");
    if (ending == 2) {
        QCOMPARE(prompts.log,
                 (QStringList{opened, QStringLiteral("withdrawnQuestion|Running Jobs|")}));
        QVERIFY(closed);
        QCOMPARE(f.tabWidget.count(), 0);
        return;
    }
    QCOMPARE(prompts.log,
             (QStringList{opened, QStringLiteral("changedQuestion|Running Jobs|A job is still "
                                                 "running; closing its tab stops it:\n\nQuery "
                                                 "2\n\nClose anyway?")}));
    // No to what still runs keeps every tab.
    QVERIFY(!closed);
    QCOMPARE(f.tabWidget.count(), 2);
}

// A save ends two closes' waits: the tab's own close and a larger one. The first closes the
// saved tab; the other goes on all the same.
void tst_TabArea::twoClosesWaitForOneSave()
{
    Fixture f;
    ScriptedPrompts prompts;
    auto *saving = new SavingPage;
    f.tabs.focusOrAdd(saving, "* orders", {data, "shop", "orders", f.first}, nullptr);
    QWidget *after = f.open(data, f.first, "crm", "orders", nullptr);
    after->setProperty("unsaved", true);
    prompts.questionAnswers = {QMessageBox::Yes};

    QVERIFY(!f.tabs.requestClose(f.tabWidget.indexOf(saving)));
    QVERIFY(!f.tabs.closePages(f.tabs.pages()));
    QCOMPARE(prompts.log, QStringList());

    saving->endSave(true);
    QCOMPARE(prompts.entries("question"), QStringList{discardQuestion});
    QCOMPARE(f.tabWidget.count(), 0);
}

// Two actions on the same tabs wait for one save: Close All, and a disconnect of their
// connection, in either order. Once the save has succeeded each goes on, and the tab with
// unsaved edits is asked about once; once it has failed neither does. Each repeated while it
// waits starts nothing more.
void tst_TabArea::twoActionsWaitForOneSave_data()
{
    QTest::addColumn<bool>("closeAllFirst");
    QTest::addColumn<bool>("saved");

    QTest::newRow("close_all_then_disconnect") << true << true;
    QTest::newRow("disconnect_then_close_all") << false << true;
    QTest::newRow("close_all_then_disconnect_save_failed") << true << false;
    QTest::newRow("disconnect_then_close_all_save_failed") << false << false;
}

void tst_TabArea::twoActionsWaitForOneSave()
{
    QFETCH(bool, closeAllFirst);
    QFETCH(bool, saved);

    Fixture f;
    ScriptedPrompts prompts;
    QSignalSpy said(&f.tabs, &TabArea::saveWaitChanged);
    auto *saving = new SavingPage;
    f.tabs.focusOrAdd(saving, "* orders", {data, "shop", "orders", f.first}, nullptr);
    QWidget *edited = f.open(data, f.first, "crm", "orders", nullptr);
    edited->setProperty("unsaved", true);
    // The disconnect closes its tabs later, as the real one does after its spinner.
    int disconnected = 0;
    const auto disconnect = [&] {
        return f.tabs.closeWhenConfirmed(
            "disconnect", [&f] { return f.tabs.pagesOf(f.first); }, [&] { ++disconnected; });
    };
    const auto closeAll = [&] {
        return f.tabs.closePages(f.tabs.pages());
    };
    prompts.questionAnswers = {QMessageBox::Yes, QMessageBox::Yes};

    for (int round = 0; round < 2; ++round) {
        QVERIFY(!(closeAllFirst ? closeAll() : disconnect()));
        QVERIFY(!(closeAllFirst ? disconnect() : closeAll()));
    }
    QCOMPARE(prompts.log, QStringList());
    QCOMPARE(f.tabWidget.count(), 2);
    QCOMPARE(said.count(), 2);
    QCOMPARE(said.last().first().toString(), waitingForOrders);

    saving->endSave(saved);
    QCOMPARE(said.last().first().toString(), QString());
    QCOMPARE(disconnected, saved ? 1 : 0);
    QCOMPARE(f.tabWidget.count(), saved ? 0 : 2);
    QCOMPARE(prompts.entries("question"), saved ? QStringList{discardQuestion} : QStringList());
}

// An action that cannot wait (such as a drop) does not go on while a save of its tabs runs,
// and says why, asking nothing about the other tabs: the refusal holds until the save ends.
void tst_TabArea::actionsThatCannotWaitDoNotGoOn()
{
    Fixture f;
    ScriptedPrompts prompts;
    QSignalSpy said(&f.tabs, &TabArea::statusMessage);
    QSignalSpy unsaid(&f.tabs, &TabArea::statusMessageEnded);
    QWidget *edited = f.open(data, f.first, "crm", "orders", nullptr);
    edited->setProperty("unsaved", true);
    auto *saving = new SavingPage;
    f.tabs.focusOrAdd(saving, "* orders", {data, "shop", "orders", f.first}, nullptr);
    f.tabs.focus(0);

    const QString refusal =
        QStringLiteral("The save of 'orders' is still running; try again when it is done.");
    QVERIFY(!f.tabs.confirmClosing(f.tabs.pages()));
    QCOMPARE(prompts.log, QStringList());
    QCOMPARE(said.count(), 1);
    QCOMPARE(said.first().first().toString(), refusal);
    QCOMPARE(f.tabWidget.count(), 2);
    QCOMPARE(f.tabWidget.currentWidget(), saving);
    QCOMPARE(unsaid.count(), 0);

    saving->endSave(true);
    QCOMPARE(unsaid.count(), 1);
    QCOMPARE(unsaid.first().first().toString(), refusal);
    prompts.questionAnswers = {QMessageBox::Yes};
    QVERIFY(f.tabs.confirmClosing(f.tabs.pages()));
    QCOMPARE(prompts.entries("question"), QStringList{discardQuestion});
}

QTEST_MAIN(tst_TabArea)
#include "tst_TabArea.moc"
