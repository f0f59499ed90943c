/*
 * Drives WindowShortcuts::handle directly with synthetic key, wheel and mouse events aimed at a
 * tree, table lists and a tab bar, and checks what it does only through the hooks it was given.
 * init builds a fresh window for each test, with a tree holding connection items A and B and a tab
 * widget. It fills every hook with a lambda that appends one text line to m_calls or m_status, so
 * a test can compare the calls in order with a single QCOMPARE. The paste hook runs its completion
 * only while m_commit is true, which lets a test mimic a paste that never finishes. cleanup
 * destroys the shortcuts first, then the window that owns the widgets they watch.
 */
#include "ConnectionTreeItems.h"
#include "TreeSearchFilter.h"
#include "WindowShortcuts.h"

#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Fake bridges: the shortcuts only pass them on and look them up.
DatabaseBridge *const kBridgeA = reinterpret_cast<DatabaseBridge *>(0xA0);
// The copy hook prints kBridgeA as A and every other bridge, null included, as B, so expected call
// lines only ever name A or B.
DatabaseBridge *const kBridgeB = reinterpret_cast<DatabaseBridge *>(0xB0);

// The parent owns the new item, and the kind tag set here is what the shortcuts read to tell
// tables, databases and groups apart.
QTreeWidgetItem *addItem(QTreeWidgetItem *parent, const QString &text, TreeItemKind kind)
{
    auto *item = new QTreeWidgetItem(parent, {text});
    setTreeItemKind(item, kind);
    return item;
}

// A table list as the database page sets it up.
void fillList(QTableWidget &list, const QString &db, QTreeWidgetItem *connectionItem)
{
    // Each row holds a table name in column 0 (table0 to table2), a number in column 1 and a
    // comment in column 2; the tests expect only column 0 to name the table the shortcuts act on.
    list.setColumnCount(3);
    list.setRowCount(3);
    for (int row = 0; row < 3; ++row) {
        list.setItem(row, 0, new QTableWidgetItem(u"table%1"_s.arg(row)));
        list.setItem(row, 1, new QTableWidgetItem(QString::number(row * 10)));
        list.setItem(row, 2, new QTableWidgetItem(u"comment"_s));
    }
    // The shortcuts take the database from dbName and the connection from connectionItem, stored
    // as a raw pointer; a null argument leaves connectionItem unset, which is how a list without a
    // connection is built.
    list.setProperty("dbName", db);
    if (connectionItem)
        list.setProperty("connectionItem",
                         QVariant::fromValue(static_cast<void *>(connectionItem)));
}

} // namespace

class tst_WindowShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void treeCopyTakesTheFirstTablesDatabase();
    void treeCopyWithoutTablesDoesNothing();
    void treePaste_data();
    void treePaste();
    void listCopy();
    void listPaste_data();
    void listPaste();
    void listWithoutConnectionDoesNothing();
    void shiftWheelScrollsSideways();
    void middleClickClosesATab();
    void f2RenamesTheRowsTable();
    void keysLeaveWhatTheFilterHidesAlone();

private:
    // Defaults to Ctrl, so most calls name only the key.
    bool press(QObject *target, int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier);
    DatabaseBridge *bridgeOf(const void *connectionItem) const;

    // Owns the tree, the tabs and every list a test parents to it, so it must outlive m_shortcuts.
    std::unique_ptr<QWidget> m_window;
    QTreeWidget *m_tree = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTreeWidgetItem *m_connectionA = nullptr;
    QTreeWidgetItem *m_connectionB = nullptr;
    std::unique_ptr<WindowShortcuts> m_shortcuts;
    std::unique_ptr<ScriptedPrompts> m_prompts;

    // One line per hook call, such as "copy shop t1,t2 A", so content and order are checked
    // together.
    QStringList m_calls;
    QStringList m_status;
    // When false, the paste hook drops its onDone, and nothing that follows a paste (reload,
    // refresh, success status) should happen.
    bool m_commit = true;
};

void tst_WindowShortcuts::init()
{
    m_window = std::make_unique<QWidget>();
    m_tree = new QTreeWidget(m_window.get());
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tabs = new QTabWidget(m_window.get());
    m_connectionA = new QTreeWidgetItem(m_tree, {u"A"_s});
    m_connectionB = new QTreeWidgetItem(m_tree, {u"B"_s});
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_calls.clear();
    m_status.clear();
    m_commit = true;

    WindowShortcuts::Hooks hooks;
    // Both lookups end in bridgeOf; bridgeForItem first maps any tree item to its connection item
    // through connectionItemOf.
    hooks.bridgeForItem = [this](QTreeWidgetItem *item) {
        return bridgeOf(connectionItemOf(item));
    };
    hooks.bridgeForConnection = [this](const void *item) {
        return bridgeOf(item);
    };
    hooks.copyTables = [this](const QString &db, const QList<QString> &tables,
                              DatabaseBridge *bridge) {
        m_calls << u"copy %1 %2 %3"_s.arg(db, tables.join(u','),
                                          bridge == kBridgeA ? u"A"_s : u"B"_s);
    };
    hooks.pasteTables = [this](const QString &db, const void *connectionItem,
                               std::function<void()> onDone) {
        m_calls << u"paste %1 %2"_s.arg(db, connectionItem == m_connectionA ? u"A"_s : u"B"_s);
        if (m_commit && onDone)
            onDone();
    };
    // Prints the connection's text and then the database, for example "reload A shop".
    hooks.reloadDatabase = [this](QTreeWidgetItem *connection, const QString &db) {
        m_calls << u"reload %1 %2"_s.arg(connection->text(0), db);
    };
    hooks.showStatus = [this](const QString &message) {
        m_status << message;
    };
    hooks.renameTable = [this](QTableWidget *list, const QString &table) {
        m_calls << u"rename %1 %2"_s.arg(list->property("dbName").toString(), table);
    };
    // Only the tree and tabs are handed over; table lists are never registered, and tests pass
    // them to handle as the event target.
    m_shortcuts = std::make_unique<WindowShortcuts>(m_tree, m_tabs, hooks);
}

void tst_WindowShortcuts::cleanup()
{
    m_shortcuts.reset();
    m_prompts.reset();
    m_window.reset();
}

DatabaseBridge *tst_WindowShortcuts::bridgeOf(const void *connectionItem) const
{
    if (connectionItem == m_connectionA)
        return kBridgeA;
    return connectionItem == m_connectionB ? kBridgeB : nullptr;
}

bool tst_WindowShortcuts::press(QObject *target, int key, Qt::KeyboardModifiers modifiers)
{
    // The event lives on the stack and goes straight to handle without an event loop; the result
    // says whether the shortcut took the key.
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    return m_shortcuts->handle(target, &event);
}

// Tables of another database, even one of the same name on another connection, stay out.
void tst_WindowShortcuts::treeCopyTakesTheFirstTablesDatabase()
{
    QTreeWidgetItem *shopA = addItem(m_connectionA, u"shop"_s, TreeItemKind::Database);
    QTreeWidgetItem *otherA = addItem(m_connectionA, u"other"_s, TreeItemKind::Database);
    QTreeWidgetItem *shopB = addItem(m_connectionB, u"shop"_s, TreeItemKind::Database);
    // Selected in this order: the database shop on A, its table t1, x in other on A, y in shop on
    // B, and t2 in shop on A. The first table, t1, fixes database shop on connection A, so only t1
    // and t2 qualify, and the database item is not a table.
    const QList<QTreeWidgetItem *> selection = {shopA, addItem(shopA, u"t1"_s, TreeItemKind::Table),
                                                addItem(otherA, u"x"_s, TreeItemKind::Table),
                                                addItem(shopB, u"y"_s, TreeItemKind::Table),
                                                addItem(shopA, u"t2"_s, TreeItemKind::Table)};
    for (QTreeWidgetItem *item : selection)
        item->setSelected(true);

    // Ctrl+Shift+C is expected to copy just as Ctrl+C does.
    QVERIFY(press(m_tree, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier));
    QCOMPARE(m_calls, QStringList{u"copy shop t1,t2 A"_s});
    // The status counts the copied tables: 2.
    QCOMPARE(m_status, QStringList{u"Copying 2 tables from tree..."_s});
}

void tst_WindowShortcuts::treeCopyWithoutTablesDoesNothing()
{
    addItem(m_connectionA, u"shop"_s, TreeItemKind::Database)->setSelected(true);
    m_connectionB->setSelected(true);
    // Only a database and a connection are selected: the key is taken but no hook runs; the same
    // holds with nothing selected, while a plain C without Ctrl is left to the tree.
    QVERIFY(press(m_tree, Qt::Key_C));
    m_tree->clearSelection();
    QVERIFY(press(m_tree, Qt::Key_C));
    QVERIFY(!press(m_tree, Qt::Key_C, Qt::NoModifier));
    QCOMPARE(m_calls, QStringList());
    QCOMPARE(m_status, QStringList());
}

void tst_WindowShortcuts::treePaste_data()
{
    QTest::addColumn<QString>("target"); // which item is selected
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("status");

    // A finished paste is the paste call followed by a reload of that database on its connection
    // item.
    const QStringList pasted = {u"paste shop A"_s, u"reload A shop"_s};
    QTest::newRow("database") << u"database"_s << true << pasted
                              << QStringList{u"Tables pasted into tree."_s};
    QTest::newRow("table_pastes_into_its_database")
        << u"table"_s << true << pasted << QStringList{u"Tables pasted into tree."_s};
    // With commit false, onDone never runs, so neither the reload nor the success status may
    // appear.
    QTest::newRow("failed_paste_says_nothing_of_success")
        << u"database"_s << false << QStringList{u"paste shop A"_s} << QStringList();
    // For a connection, a group or an empty selection, Ctrl+V is still taken but calls nothing.
    QTest::newRow("connection") << u"connection"_s << true << QStringList() << QStringList();
    QTest::newRow("group") << u"group"_s << true << QStringList() << QStringList();
    QTest::newRow("nothing") << QString() << true << QStringList() << QStringList();
}

void tst_WindowShortcuts::treePaste()
{
    QFETCH(QString, target);
    QFETCH(bool, commit);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, status);
    QTreeWidgetItem *shop = addItem(m_connectionA, u"shop"_s, TreeItemKind::Database);
    QTreeWidgetItem *table = addItem(shop, u"t"_s, TreeItemKind::Table);
    // The group is a top-level item beside the connections, not under one.
    auto *group = new QTreeWidgetItem(m_tree, {u"G"_s});
    setTreeItemKind(group, TreeItemKind::Group);
    const QHash<QString, QTreeWidgetItem *> items = {{u"database"_s, shop},
                                                     {u"table"_s, table},
                                                     {u"connection"_s, m_connectionA},
                                                     {u"group"_s, group}};
    // The "nothing" row has an empty target and selects no item.
    if (!target.isEmpty())
        items.value(target)->setSelected(true);
    m_commit = commit;

    // Every row expects the key to be taken, even those that paste nothing.
    QVERIFY(press(m_tree, Qt::Key_V));
    QCOMPARE(m_calls, calls);
    QCOMPARE(m_status, status);
}

void tst_WindowShortcuts::listCopy()
{
    QTableWidget list(m_window.get());
    fillList(list, u"shop"_s, m_connectionB);
    // Cells are selected out of row order and only in columns 1 and 2. Copy names each row's
    // column-0 table once, in row order: row 0 twice gives table0 once, followed by table2.
    list.item(2, 2)->setSelected(true);
    list.item(0, 1)->setSelected(true);
    list.item(0, 2)->setSelected(true);
    QVERIFY(press(&list, Qt::Key_C));
    QCOMPARE(m_calls, QStringList{u"copy shop table0,table2 B"_s});
    // A list copy reports its count without the "from tree" wording of a tree copy.
    QCOMPARE(m_status, QStringList{u"Copying 2 tables..."_s});

    list.clearSelection();
    // With nothing selected the key is still taken, and m_calls keeps only the earlier copy.
    QVERIFY(press(&list, Qt::Key_C));
    QCOMPARE(m_calls.size(), 1);
}

void tst_WindowShortcuts::listPaste_data()
{
    QTest::addColumn<bool>("withRefresh");
    QTest::addColumn<bool>("commit");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("status");
    // With performRefresh set, the committed paste runs the page's refresh and reports that the
    // database received the tables. Without it, the status asks the user to refresh.
    QTest::newRow("page_refresh") << true << true << QStringList{u"paste shop A"_s, u"refresh"_s}
                                  << QStringList{u"Tables pasted into database."_s};
    QTest::newRow("no_refresh") << false << true << QStringList{u"paste shop A"_s}
                                << QStringList{u"Tables pasted. Please Refresh if needed."_s};
    // An uncommitted paste gives neither the refresh nor any status.
    QTest::newRow("not_committed")
        << true << false << QStringList{u"paste shop A"_s} << QStringList();
}

void tst_WindowShortcuts::listPaste()
{
    QFETCH(bool, withRefresh);
    QFETCH(bool, commit);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, status);
    QTableWidget list(m_window.get());
    fillList(list, u"shop"_s, m_connectionA);
    // The list property holds a raw pointer to this local std::function, so it must stay alive
    // until the press returns.
    std::function<void()> refresh = [this] {
        m_calls << u"refresh"_s;
    };
    if (withRefresh)
        list.setProperty("performRefresh", QVariant::fromValue(static_cast<void *>(&refresh)));
    m_commit = commit;
    QVERIFY(press(&list, Qt::Key_V));
    QCOMPARE(m_calls, calls);
    QCOMPARE(m_status, status);
}

void tst_WindowShortcuts::listWithoutConnectionDoesNothing()
{
    QTableWidget list(m_window.get());
    fillList(list, u"shop"_s, nullptr);
    list.item(0, 0)->setSelected(true);
    list.setCurrentCell(0, 0);
    // With no connection, Ctrl+C, Ctrl+V and F2 are taken yet no hook runs, while Ctrl+X is not a
    // shortcut and goes on to the list.
    QVERIFY(press(&list, Qt::Key_C));
    QVERIFY(press(&list, Qt::Key_V));
    QVERIFY(press(&list, Qt::Key_F2, Qt::NoModifier));
    QVERIFY(!press(&list, Qt::Key_X));
    QCOMPARE(m_calls, QStringList());
    // The cell text is still what fillList set.
    QCOMPARE(list.item(0, 0)->text(), u"table0"_s);

    list.setCurrentItem(nullptr);
    // Without a current cell, F2 is not taken.
    QVERIFY(!press(&list, Qt::Key_F2, Qt::NoModifier));
}

void tst_WindowShortcuts::shiftWheelScrollsSideways()
{
    QTableWidget list(m_window.get());
    fillList(list, u"shop"_s, m_connectionA);
    // 30 columns in a 200-pixel-wide list with per-pixel scrolling give a horizontal range wider
    // than one 120-unit wheel notch.
    list.setColumnCount(30);
    list.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list.resize(200, 200);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QScrollBar *horizontal = list.horizontalScrollBar();
    QVERIFY(horizontal->maximum() > 120);
    const auto wheel = [&](Qt::KeyboardModifiers modifiers) {
        const QPointF at(50, 50);
        // One notch downward: an angle delta of -120 on the vertical axis and no pixel delta.
        QWheelEvent event(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        return m_shortcuts->handle(list.viewport(), &event);
    };
    QVERIFY(wheel(Qt::ShiftModifier));
    // Shift turns the downward notch into 120 pixels of rightward scroll and leaves the vertical
    // bar at 0.
    QCOMPARE(horizontal->value(), 120);
    QCOMPARE(list.verticalScrollBar()->value(), 0);
    // Without Shift the wheel is left to the list, and the horizontal position stays at 120.
    QVERIFY(!wheel(Qt::NoModifier));
    QCOMPARE(horizontal->value(), 120);

    list.setProperty("dbName", QVariant());
    // Once dbName is cleared, Shift+wheel over the viewport is no longer taken.
    QVERIFY(!wheel(Qt::ShiftModifier));
}

void tst_WindowShortcuts::middleClickClosesATab()
{
    m_tabs->addTab(new QWidget, u"first"_s);
    m_tabs->addTab(new QWidget, u"second"_s);
    // Both widgets are sized and shown so that each tab has a real rectangle to click.
    m_window->resize(600, 400);
    m_tabs->resize(600, 400);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QSignalSpy closeRequests(m_tabs, &QTabWidget::tabCloseRequested);
    QTabBar *bar = m_tabs->tabBar();
    const auto click = [&](Qt::MouseButton button, const QPoint &at) {
        QMouseEvent event(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), button, button,
                          Qt::NoModifier);
        return m_shortcuts->handle(bar, &event);
    };
    // A middle press on the second tab's centre is expected to emit tabCloseRequested with index
    // 1.
    QVERIFY(click(Qt::MiddleButton, bar->tabRect(1).center()));
    QCOMPARE(closeRequests.size(), 1);
    QCOMPARE(closeRequests.first().first().toInt(), 1);
    // A left press is left to the tab bar, and so is a middle press 5 pixels past the last tab's
    // right edge, where no tab lies; the signal count stays at 1.
    QVERIFY(!click(Qt::LeftButton, bar->tabRect(0).center()));
    QVERIFY(!click(Qt::MiddleButton, QPoint(bar->tabRect(1).right() + 5, bar->height() / 2)));
    QCOMPARE(closeRequests.size(), 1);
}

// F2 renames the table named in column 0 of the current cell's row, whichever column the cell
// is in, in the list's database, through the list's page (which the window finds).
void tst_WindowShortcuts::f2RenamesTheRowsTable()
{
    QTableWidget list(m_window.get());
    fillList(list, u"shop"_s, m_connectionA);
    // A name with a backquote and quotes must reach the rename hook exactly as written.
    list.item(1, 0)->setText(u"we`ird 'n'"_s);
    // The current cell is in column 1, not in the name column.
    list.setCurrentCell(1, 1);
    QVERIFY(press(&list, Qt::Key_F2, Qt::NoModifier));
    QCOMPARE(m_calls, QStringList{u"rename shop we`ird 'n'"_s});

    // Without a current cell the key goes on to the list.
    list.setCurrentItem(nullptr);
    QVERIFY(!press(&list, Qt::Key_F2, Qt::NoModifier));
    QCOMPARE(m_calls.size(), 1);
}

// A selection made before the filter hid part of it, and a select-all, act on what is shown:
// the tables of a database the tree's filter hides are neither copied nor pasted into, and the
// table list's keys leave its hidden rows alone.
void tst_WindowShortcuts::keysLeaveWhatTheFilterHidesAlone()
{
    QTreeWidgetItem *shop = addItem(m_connectionA, u"shop"_s, TreeItemKind::Database);
    QTreeWidgetItem *crm = addItem(m_connectionA, u"crm"_s, TreeItemKind::Database);
    const QList<QTreeWidgetItem *> selection = {addItem(shop, u"orders"_s, TreeItemKind::Table),
                                                addItem(crm, u"leads"_s, TreeItemKind::Table),
                                                addItem(crm, u"contacts"_s, TreeItemKind::Table),
                                                addItem(shop, u"items"_s, TreeItemKind::Table)};
    for (QTreeWidgetItem *item : selection)
        item->setSelected(true);
    // The filter keeps crm and contacts in sight and hides shop and leads. isHidden reports only
    // an item's own flag, so orders reads as not hidden under its hidden parent, yet the expected
    // calls still leave it out.
    applyTreeSearchFilter(m_tree, u"contacts"_s); // shop out of sight, leads too
    QVERIFY(shop->isHidden() && !selection.first()->isHidden());
    QVERIFY(press(m_tree, Qt::Key_C));
    QVERIFY(press(m_tree, Qt::Key_V));
    // Copy takes contacts, the one selected table in sight, and paste goes into its database, crm.
    QCOMPARE(m_calls, (QStringList{u"copy crm contacts A"_s, u"paste crm A"_s, u"reload A crm"_s}));

    // Nothing selected is shown: the current item, when shown, is the paste's target.
    m_calls.clear();
    // Nothing shown stays selected, and NoUpdate makes crm the current item without selecting it.
    selection[2]->setSelected(false);
    m_tree->selectionModel()->setCurrentIndex(m_tree->indexFromItem(crm),
                                              QItemSelectionModel::NoUpdate);
    QVERIFY(press(m_tree, Qt::Key_C));
    QVERIFY(press(m_tree, Qt::Key_V));
    // Copy finds no shown table and calls nothing, while paste targets the current item crm.
    QCOMPARE(m_calls, (QStringList{u"paste crm A"_s, u"reload A crm"_s}));

    QTableWidget list(m_window.get());
    fillList(list, u"shop"_s, m_connectionB);
    list.setCurrentCell(1, 0);
    list.selectAll();
    // selectAll followed by hiding row 1 leaves rows 0 and 2 in sight, and the current cell sits
    // in the hidden row.
    list.setRowHidden(1, true);
    m_calls.clear();
    QVERIFY(press(&list, Qt::Key_C));
    QVERIFY(!press(&list, Qt::Key_F2, Qt::NoModifier)); // the current row is out of sight
    QCOMPARE(m_calls, QStringList{u"copy shop table0,table2 B"_s});
}

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(tst_WindowShortcuts)
#include "tst_WindowShortcuts.moc"
