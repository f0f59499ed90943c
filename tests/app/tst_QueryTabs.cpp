/*
 * Qt Test suite for query tabs: numbering new query tabs, the database list a query tab offers,
 * opening query tabs from the connection tree, the unsaved mark, tearing down a connection, and
 * the Save, Open and Close entries of the tab menu. Fixture builds a window wired as the main
 * window wires it and opens connection "first". Tests work through its helpers: newQuery selects a
 * tree item and asks for a query tab, plainTab adds a page that is not a query, and menuOn picks
 * one scripted entry from a tab's menu. Afterwards they read the tab titles and the prompt log,
 * whose entries read "kind|title|text".
 */
#include "ConnectionSessions.h"
#include "ConnectionTreeItems.h"
#include "QueryExecution.h"
#include "QueryTabs.h"
#include "QueryWidget.h"
#include "ScriptedPrompts.h"
#include "SqlCodeEditor.h"
#include "TabArea.h"
#include "TabMenu.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Returns the new item so calls can nest, e.g. child(child(first, "shop", Database), "orders",
// Table) builds first/shop/orders.
QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &text, TreeItemKind kind)
{
    auto *item = new QTreeWidgetItem(parent, QStringList{text});
    setTreeItemKind(item, kind);
    return item;
}

// Also notes which entries of the last menu were disabled.
class MenuPrompts final : public ScriptedPrompts
{
public:
    // Cleared on each execMenu, so it describes only the latest menu and is empty when every entry
    // was enabled.
    QStringList disabledEntries;

    // Disabled entries are noted before delegating, so the base class still picks the scripted
    // choice and logs the menu as usual.
    QAction *execMenu(QMenu *menu, const QPoint &globalPos) override
    {
        disabledEntries.clear();
        for (QAction *action : menu->actions()) {
            if (!action->isEnabled())
                disabledEntries.append(action->text());
        }
        return ScriptedPrompts::execMenu(menu, globalPos);
    }
};

// The window's tab area as the main window wires it: tabs close through the tab widget's close
// request. Connection "first" is open and has databases shop (with table orders) and crm;
// "second" is not open; group "Team" is empty.
struct Fixture
{
    MenuPrompts prompts;
    ConnectionSessions sessions; // outlives the pages that use its bridges
    QMainWindow window;
    // Created without a parent; adding them to the central widget's layout in the constructor
    // hands them to the window.
    QTreeWidget *tree = new QTreeWidget;
    QTabWidget *tabWidget = new QTabWidget;
    // Members are built in declaration order, so tree and tabWidget must come before tabs,
    // queryTabs and menu, which take them in their constructors.
    TabArea tabs{tabWidget};
    QueryTabs queryTabs{&window, tree, tabWidget, tabs, sessions};
    TabMenu menu{&window, tabWidget, tabs};
    QTreeWidgetItem *first = nullptr;
    QTreeWidgetItem *second = nullptr;
    QTreeWidgetItem *group = nullptr;

    Fixture()
    {
        auto *central = new QWidget;
        auto *layout = new QHBoxLayout(central);
        layout->addWidget(tree);
        layout->addWidget(tabWidget);
        window.setCentralWidget(central);
        // Without this link, clicking a tab's close button would not reach TabArea and no
        // unsaved-changes question would be asked.
        QObject::connect(tabWidget, &QTabWidget::tabCloseRequested, &tabs, &TabArea::requestClose);

        first = new QTreeWidgetItem(tree, QStringList{"first"});
        second = new QTreeWidgetItem(tree, QStringList{"second"});
        group = new QTreeWidgetItem(tree, QStringList{"Team"});
        setTreeItemKind(group, TreeItemKind::Group);
        child(child(first, "shop", TreeItemKind::Database), "orders", TreeItemKind::Table);
        child(first, "crm", TreeItemKind::Database);
        child(second, "shop", TreeItemKind::Database);
        // open needs somewhere to report whether a session was created; the fixture ignores the
        // value.
        bool created = false;
        // Only "first" is opened, so "second" stays available as a closed connection for the
        // warning tests.
        sessions.open(first, &created);
        window.resize(900, 500);
        window.show();
    }

    // Resolves a slash path: the first name picks a top-level item, each later name a child of the
    // item found so far. A missed step, or an empty path, gives null. "first/shop/orders" ends at
    // the table item.
    QTreeWidgetItem *item(const QString &path) const
    {
        const QStringList names = path.split('/');
        QTreeWidgetItem *found = nullptr;
        for (int i = 0; i < tree->topLevelItemCount() && !found; ++i) {
            if (tree->topLevelItem(i)->text(0) == names.first())
                found = tree->topLevelItem(i);
        }
        for (const QString &name : names.mid(1)) {
            QTreeWidgetItem *next = nullptr;
            // The found check lets the loop pass through later names once an earlier one missed,
            // so null comes out instead of a crash.
            for (int i = 0; found && i < found->childCount() && !next; ++i) {
                if (found->child(i)->text(0) == name)
                    next = found->child(i);
            }
            found = next;
        }
        return found;
    }

    // Returns the new page only when exactly one tab appeared, and assumes it was appended last; a
    // refused request gives null, which the warning tests rely on.
    QueryWidget *newQuery(const QString &from)
    {
        tree->setCurrentItem(item(from));
        const int before = tabWidget->count();
        queryTabs.openNewQuery();
        if (tabWidget->count() != before + 1)
            return nullptr;
        return qobject_cast<QueryWidget *>(tabWidget->widget(tabWidget->count() - 1));
    }

    // The page is a plain QWidget, not a QueryWidget, so its tab menu shows no query entries and
    // closing it asks no question.
    QWidget *plainTab(const QString &title)
    {
        auto *page = new QWidget;
        tabs.focusOrAdd(page, title, {"db_info", title, QString(), first}, nullptr);
        return page;
    }

    QStringList titles() const
    {
        QStringList texts;
        for (int i = 0; i < tabWidget->count(); ++i)
            texts.append(tabWidget->tabText(i));
        return texts;
    }

    // One scripted choice is queued, then the menu opens at the centre of tab index; tests that
    // only inspect the entries pass an empty choice.
    void menuOn(int index, const QString &choice)
    {
        prompts.menuChoices = {choice};
        menu.show(tabWidget->tabBar(), tabWidget->tabBar()->tabRect(index).center());
    }
};

// Typing into the editor marks the query as unsaved, which shows as a "* " prefix on its tab
// title.
void makeDirty(QueryWidget *query)
{
    query->findChild<SqlCodeEditor *>()->insertPlainText("SELECT 1");
}

} // namespace

class tst_QueryTabs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void numbering_data();
    void numbering();
    void databaseList();
    void newQueryNeedsAnOpenConnection_data();
    void newQueryNeedsAnOpenConnection();
    void newQueryTabs();
    void unsavedMarkFollowsTheText();
    void closedConnectionLeavesEveryQueryTab();

    void menuEntries();
    void closingAsksAndCancelStops_data();
    void closingAsksAndCancelStops();
    void saveFromTheMenu();
    void openFromTheMenu();
};

void tst_QueryTabs::initTestCase()
{
    // Test mode keeps anything saved through QStandardPaths out of the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
}

// The rows fix nextQueryNumber's rule as one more than the highest N among titles that start
// "Query N", read only up to the first space. For {"Query 2", "* Query 5"} the marked title is
// skipped, so the answer is 2 + 1 = 3. Gaps are not reused, the match is case-sensitive, and
// negative or non-numeric N counts for nothing.
void tst_QueryTabs::numbering_data()
{
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("next");
    QTest::newRow("none") << QStringList{} << 1;
    QTest::newRow("gap not reused") << QStringList{"Query 1", "Query 3"} << 4;
    QTest::newRow("unsaved does not count") << QStringList{"* Query 1"} << 1;
    QTest::newRow("unsaved among others") << QStringList{"Query 2", "* Query 5"} << 3;
    QTest::newRow("any tab counts") << QStringList{"orders", "Query 7"} << 8;
    QTest::newRow("first word only") << QStringList{"Query 2 (copy)"} << 3;
    QTest::newRow("two digits") << QStringList{"Query 10", "Query 9"} << 11;
    QTest::newRow("not a number") << QStringList{"Query x", "Query "} << 1;
    QTest::newRow("case matters") << QStringList{"query 5", "QUERY 6"} << 1;
    QTest::newRow("negative") << QStringList{"Query -3"} << 1;
}

void tst_QueryTabs::numbering()
{
    QFETCH(QStringList, titles);
    QFETCH(int, next);
    QCOMPARE(nextQueryNumber(titles), next);
}

// first/shop holds orders but stays collapsed, so only first/crm and second/shop count as expanded
// here.
void tst_QueryTabs::databaseList()
{
    Fixture f;
    f.item("first/crm")->setExpanded(true);
    f.item("second/shop")->setExpanded(true);

    // Expanded databases of every connection, then the query's own when it is collapsed.
    QCOMPARE(queryTabDatabases(f.tree, "shop"), (QStringList{"crm", "shop"}));
    // A query database that is already listed is not added a second time.
    QCOMPARE(queryTabDatabases(f.tree, "crm"), (QStringList{"crm", "shop"}));
    // An empty query database adds nothing to the list.
    QCOMPARE(queryTabDatabases(f.tree, ""), (QStringList{"crm", "shop"}));
    f.item("second/shop")->setExpanded(false);
    QCOMPARE(queryTabDatabases(f.tree, "shop"), (QStringList{"crm", "shop"}));
    // The query's own database joins after the expanded ones even when no tree item names it, so
    // this list is not alphabetical.
    QCOMPARE(queryTabDatabases(f.tree, "archive"), (QStringList{"crm", "archive"}));
}

// Two warnings: one when nothing is selected, and one when the selection has no open connection
// behind it (a group, a closed connection or a database of one).
void tst_QueryTabs::newQueryNeedsAnOpenConnection_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("warning");
    const QString selectFirst = "warning|New Query|Please select a connection or database first.";
    const QString connectFirst = "warning|New Query|Please test/connect to the database first.";
    QTest::newRow("nothing") << QString() << selectFirst;
    QTest::newRow("group") << "Team" << connectFirst;
    QTest::newRow("closed connection") << "second" << connectFirst;
    QTest::newRow("database of a closed connection") << "second/shop" << connectFirst;
}

void tst_QueryTabs::newQueryNeedsAnOpenConnection()
{
    QFETCH(QString, selected);
    QFETCH(QString, warning);
    Fixture f;
    // Each refused case adds no tab and logs exactly one warning.
    QVERIFY(!f.newQuery(selected));
    QCOMPARE(f.prompts.log, QStringList{warning});
    QCOMPARE(f.tabWidget->count(), 0);
}

void tst_QueryTabs::newQueryTabs()
{
    Fixture f;
    QueryWidget *fromTable = f.newQuery("first/shop/orders");
    QVERIFY(fromTable);
    QCOMPARE(f.tabWidget->tabText(0), QString("Query 1"));
    // A table selection opens the query on its parent database and keeps the open connection as
    // the tab's target.
    QCOMPARE(fromTable->property("type").toString(), QString("query_editor"));
    QCOMPARE(fromTable->property("db").toString(), QString("shop"));
    QCOMPARE(f.tabs.target(fromTable).connection, f.first);

    QueryWidget *fromConnection = f.newQuery("first");
    QVERIFY(fromConnection);
    // Selecting the connection itself leaves the database empty, and the new tab becomes current.
    QCOMPARE(fromConnection->property("db").toString(), QString());
    QCOMPARE(f.tabWidget->currentWidget(), fromConnection);

    // Query tabs are never reused: the same database opens another.
    QVERIFY(f.newQuery("first/shop/orders"));
    QCOMPARE(f.titles(), (QStringList{"Query 1", "Query 2", "Query 3"}));
    // Opening from an open connection logs no prompt of any kind.
    QVERIFY(f.prompts.log.isEmpty());
}

void tst_QueryTabs::unsavedMarkFollowsTheText()
{
    Fixture f;
    QueryWidget *query = f.newQuery("first/shop");
    QVERIFY(query);
    makeDirty(query);
    QCOMPARE(f.titles(), QStringList{"* Query 1"});
    // Editing again keeps a single mark; the title never turns into "* * Query 1".
    makeDirty(query);
    QCOMPARE(f.titles(), QStringList{"* Query 1"});

    // A lone unsaved "* Query 1" does not count: the next one is Query 1 as well.
    QVERIFY(f.newQuery("first/shop"));
    QCOMPARE(f.titles(), (QStringList{"* Query 1", "Query 1"}));

    // setQueryText clears the unsaved state, so the mark goes even though the text changed.
    query->setQueryText("SELECT 2");
    QCOMPARE(f.titles(), (QStringList{"Query 1", "Query 1"}));
}

// A connection torn down leaves every query tab at once, while its bridge may still be on its
// way out: the other tabs no longer offer it, and its own tab has no connection (nothing is
// chosen for it) until the user picks one, so nothing more is sent on the bridge that goes.
void tst_QueryTabs::closedConnectionLeavesEveryQueryTab()
{
    Fixture f;
    bool created = false;
    // Both connections are open so that each query tab can list the other one before the teardown.
    f.sessions.open(f.second, &created);
    QueryWidget *ofFirst = f.newQuery("first/shop");
    QueryWidget *ofSecond = f.newQuery("second");
    QVERIFY(ofFirst && ofSecond);
    const auto connectionPicker = [](QueryWidget *query) {
        // Takes the first combo box inside the query page as its connection picker; value(0) gives
        // null if there is none.
        return query->findChildren<QComboBox *>().value(0);
    };
    const auto entries = [](const QComboBox *picker) {
        QStringList names;
        for (int i = 0; i < picker->count(); ++i)
            names.append(picker->itemText(i));
        return names;
    };
    QCOMPARE(entries(connectionPicker(ofFirst)), (QStringList{"first", "second"}));
    QCOMPARE(connectionPicker(ofSecond)->currentText(), QString("second"));
    // The bridge is kept before teardown so the query's executor can be checked against it.
    const DatabaseBridge *going = f.sessions.bridge(f.second);
    QCOMPARE(ofSecond->findChild<QueryExecution *>()->bridge(), going);

    f.sessions.tearDown(f.second);
    QCOMPARE(entries(connectionPicker(ofFirst)), QStringList{"first"});
    QCOMPARE(connectionPicker(ofFirst)->currentText(), QString("first"));
    QCOMPARE(ofFirst->findChild<QueryExecution *>()->bridge(), f.sessions.bridge(f.first));
    QCOMPARE(entries(connectionPicker(ofSecond)), QStringList{"first"});
    // Index -1 means no entry is chosen, so the executor is left without a bridge.
    QCOMPARE(connectionPicker(ofSecond)->currentIndex(), -1);
    QVERIFY(!ofSecond->findChild<QueryExecution *>()->bridge());
}

void tst_QueryTabs::menuEntries()
{
    Fixture f;
    QVERIFY(f.newQuery("first/shop"));
    f.plainTab("crm");

    // A query tab gets Save and Open entries ahead of the close entries; empty strings mark
    // separators. Nothing is disabled because the plain tab lies to its right.
    f.menuOn(0, QString());
    QCOMPARE(f.prompts.lastMenuEntries,
             (QStringList{"Save Query...", "Open Query...", "", "Close", "Close Other Tabs",
                          "Close Tabs to the Right", "", "Close All"}));
    QVERIFY(f.prompts.disabledEntries.isEmpty());

    // On the last tab there is nothing to its right; other pages have no query entries.
    f.menuOn(1, QString());
    QCOMPARE(f.prompts.lastMenuEntries, (QStringList{"Close", "Close Other Tabs",
                                                     "Close Tabs to the Right", "", "Close All"}));
    QCOMPARE(f.prompts.disabledEntries, QStringList{"Close Tabs to the Right"});

    // Beside the last tab no menu opens.
    f.prompts.log.clear();
    // A point 20 pixels past the last tab hits no tab, so the menu must not open and the log stays
    // empty.
    const QRect last = f.tabWidget->tabBar()->tabRect(1);
    f.menu.show(f.tabWidget->tabBar(), QPoint(last.right() + 20, last.center().y()));
    QVERIFY(f.prompts.log.isEmpty());
}

void tst_QueryTabs::closingAsksAndCancelStops_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("on");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("questions");

    // Tabs: * Query 1, crm, * Query 2, web, plain (Query 1 and Query 2 unsaved).
    using Answers = QList<QMessageBox::StandardButton>;
    // Columns: menu entry, tab the menu opens on, answers fed to the questions in order, titles
    // left, and questions asked.
    QTest::newRow("close one, cancel")
        << "Close" << 0 << Answers{QMessageBox::Cancel}
        << QStringList{"* Query 1", "crm", "* Query 2", "web", "plain"} << 1;
    QTest::newRow("close one, discard") << "Close" << 2 << Answers{QMessageBox::Discard}
                                        << QStringList{"* Query 1", "crm", "web", "plain"} << 1;
    // Every question comes first, in tab order; a Cancel closes nothing, not even the tabs
    // that needed no question or whose work the user already chose to discard.
    QTest::newRow("others, cancel")
        << "Close Other Tabs" << 1 << Answers{QMessageBox::Cancel}
        << QStringList{"* Query 1", "crm", "* Query 2", "web", "plain"} << 1;
    QTest::newRow("others, discard then cancel")
        << "Close Other Tabs" << 1 << Answers{QMessageBox::Discard, QMessageBox::Cancel}
        << QStringList{"* Query 1", "crm", "* Query 2", "web", "plain"} << 2;
    QTest::newRow("others, discard both")
        << "Close Other Tabs" << 1 << Answers{QMessageBox::Discard, QMessageBox::Discard}
        << QStringList{"crm"} << 2;
    // Closing to the right of tab 2 removes only the plain pages web and plain, so no question is
    // asked and the unsaved tab 2 itself stays.
    QTest::newRow("to the right") << "Close Tabs to the Right" << 2 << Answers{}
                                  << QStringList{"* Query 1", "crm", "* Query 2"} << 0;
    QTest::newRow("all, cancel") << "Close All" << 3 << Answers{QMessageBox::Cancel}
                                 << QStringList{"* Query 1", "crm", "* Query 2", "web", "plain"}
                                 << 1;
    QTest::newRow("all") << "Close All" << 4 << Answers{QMessageBox::Discard, QMessageBox::Discard}
                         << QStringList{} << 2;
}

void tst_QueryTabs::closingAsksAndCancelStops()
{
    QFETCH(QString, choice);
    QFETCH(int, on);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(QStringList, left);
    QFETCH(int, questions);

    Fixture f;
    QueryWidget *first = f.newQuery("first/shop");
    f.plainTab("crm");
    QueryWidget *second = f.newQuery("first/shop");
    f.plainTab("web");
    f.plainTab("plain");
    makeDirty(first);
    makeDirty(second);
    // The second query is Query 2 because Query 1 was still unmarked when it opened, and it counts
    // toward the numbering.
    QCOMPARE(f.titles(), (QStringList{"* Query 1", "crm", "* Query 2", "web", "plain"}));

    // The log is cleared so only the questions asked by the menu action are counted.
    f.prompts.log.clear();
    f.prompts.questionAnswers = answers;
    f.menuOn(on, choice);
    QCOMPARE(f.titles(), left);
    const QStringList asked = f.prompts.entries("question");
    QCOMPARE(asked.size(), questions);
    // Every question shares one title and text, whichever tab it is about.
    for (const QString &question : asked) {
        QCOMPARE(question, QString("Unsaved Query|You have unsaved changes in your query.\nDo you "
                                   "want to save them?"));
    }
}

void tst_QueryTabs::saveFromTheMenu()
{
    // The temporary directory and the files saved in it are removed when the test ends.
    QTemporaryDir dir;
    Fixture f;
    QueryWidget *query = f.newQuery("first/shop");
    // Non-ASCII text and quotes check that the file is written as UTF-8 without changes.
    query->setQueryText(QString::fromUtf8("SELECT 'grüße' AS \"ok\";\n"));
    // The edit comes after setQueryText because setQueryText clears the mark.
    makeDirty(query);
    QCOMPARE(f.titles(), QStringList{"* Query 1"});

    // A file that cannot be written: the error, and the text stays unsaved.
    const QString unwritable = dir.filePath("missing/folder/query.sql");
    f.prompts.fileAnswers = {unwritable};
    f.menuOn(0, "Save Query...");
    QCOMPARE(f.prompts.entries("critical").size(), 1);
    QVERIFY(f.prompts.entries("critical").first().startsWith("Error|Could not save file: "));
    QVERIFY(!QFile::exists(unwritable));
    QVERIFY(query->hasUnsavedChanges());
    QCOMPARE(f.titles(), QStringList{"* Query 1"});
    QVERIFY(!f.window.statusBar()->currentMessage().startsWith("Query saved to"));

    // Saved: the file holds the text as UTF-8, and the mark goes.
    const QString path = dir.filePath("query.sql");
    f.prompts.fileAnswers = {path};
    f.menuOn(0, "Save Query...");
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The text read back includes the "SELECT 1" that makeDirty typed, since the comparison is
    // against getQueryText.
    QCOMPARE(QString::fromUtf8(saved.readAll()), query->getQueryText());
    QVERIFY(!query->hasUnsavedChanges());
    QCOMPARE(f.titles(), QStringList{"Query 1"});
    QCOMPARE(f.window.statusBar()->currentMessage(), "Query saved to " + path);

    // Closing it now asks nothing.
    f.prompts.log.clear();
    // With the changes saved, Close removes the tab at once.
    f.menuOn(0, "Close");
    QCOMPARE(f.tabWidget->count(), 0);
    QVERIFY(f.prompts.entries("question").isEmpty());
}

void tst_QueryTabs::openFromTheMenu()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.sql");
    const QString text = QString::fromUtf8("SELECT 'naïve ✓' FROM t;\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    Fixture f;
    QueryWidget *query = f.newQuery("first/shop");
    makeDirty(query);
    const QString before = query->getQueryText();

    // A missing file gives one error, and both the text and its unsaved mark stay as they were.
    f.prompts.fileAnswers = {dir.filePath("absent.sql")};
    f.menuOn(0, "Open Query...");
    QCOMPARE(f.prompts.entries("critical").size(), 1);
    QVERIFY(f.prompts.entries("critical").first().startsWith("Error|Could not open file: "));
    QCOMPARE(query->getQueryText(), before);
    QCOMPARE(f.titles(), QStringList{"* Query 1"});

    f.prompts.fileAnswers = {path};
    // Loading replaces the unsaved text and clears the mark, as the title shows.
    f.menuOn(0, "Open Query...");
    QCOMPARE(query->getQueryText(), text);
    QCOMPARE(f.titles(), QStringList{"Query 1"});
    QCOMPARE(f.window.statusBar()->currentMessage(), "Query loaded from " + path);
    // The first file dialog the log recorded carries the title "Open Query".
    QVERIFY(f.prompts.entries("getOpenFileName").first().startsWith("Open Query|"));
}

// QTEST_MAIN supplies main and runs every private slot; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_QueryTabs)
#include "tst_QueryTabs.moc"
