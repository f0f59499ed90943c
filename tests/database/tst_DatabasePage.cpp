/*
 * Drives a DatabasePage over a scratch database holding two Aria tables, an InnoDB table and a
 * view, with RecordingTableHost standing in for the window and ScriptedPrompts for the user's
 * answers to dialogs and menus. The host records the calls the page makes, its status messages and
 * the schema handlers it registers; the prompts record menu entries and warnings and return
 * scripted choices. openPage shows a page and waits for its first tablesListed signal. The tests
 * cover the page's widgets and properties, how refresh fills, filters, sorts and replaces rows,
 * the diagram view, and which host calls the toolbar, keys and context menu make for a selection.
 * init builds fresh fixtures for each test and cleanup tears them down, page first.
 */
#include "DatabaseBridge.h"
#include "DatabasePage.h"
#include "RecordingTableHost.h"
#include "ScriptedPrompts.h"
#include "ShownBoxes.h"
#include "TableDiagramView.h"
#include "TableNodeItem.h"
#include "TestDatabase.h"

#include <QAction>
#include <QButtonGroup>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

// Milliseconds to wait for an answer from the server.
constexpr int serverWait = 20000;
// The toolbar buttons that act on a selected table, in the order the tests click them; New Table,
// Refresh and Sort are left out.
const QStringList kToolbarActions{"Open Table", "Design Table", "Drop Table", "Import", "Export"};

// Names of the rows the filter leaves shown, in row order, skipping rows that have no first-column
// item.
QStringList visibleNames(const QTableWidget *list)
{
    QStringList names;
    for (int row = 0; row < list->rowCount(); ++row) {
        if (!list->isRowHidden(row) && list->item(row, 0))
            names.append(list->item(row, 0)->text());
    }
    return names;
}

// The texts of one column over every row, hidden ones included; a missing item gives an empty
// string so positions still match rows.
QStringList columnTexts(const QTableWidget *list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts.append(list->item(row, column) ? list->item(row, column)->text() : QString());
    return texts;
}

// The boxes of the diagram by table name, with their heights (one row per column).
QMap<QString, double> diagramBoxes(const TableDiagramView *diagram)
{
    QMap<QString, double> boxes;
    // Items other than table boxes are skipped by the cast.
    for (QGraphicsItem *item : diagram->diagramScene()->items()) {
        if (auto *node = qgraphicsitem_cast<TableNodeItem *>(item))
            boxes.insert(node->tableName(), node->nodeHeight());
    }
    return boxes;
}

} // namespace

// The database page over a small database of the test server, its window played by a
// recording host and its user by scripted prompts.
class tst_DatabasePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buildsItsWidgetsAndHandles();
    void nameShowsAsTyped();
    void refreshFillsTheList();
    void numbersSortAsNumbers();
    void failedListingKeepsTheRows();
    void onlyTheNewestRefreshIsApplied();
    void longListArrivesWholeAndSorted();
    void filterHidesRowsUntilTheNextRefresh();
    void sortButtonTurnsTheOrder();
    void viewSwitchShowsZoomWithTheDiagram();
    void refreshDrawsTheShownDiagramAgain();
    void toolbarActsOnTheSelection();
    void toolbarUsesTheDiagramSelectionWhileItIsShown();
    void menuEntriesFollowTheClick();
    void menuRunsTheChosenAction();
    void copyKeyCopiesTheSelectedTables();
    void tablesTheFilterHidesAreLeftAlone();
    void refreshCallableOutlivesThePage();
    void toolbarFitsThePage_data();
    void toolbarFitsThePage();

private:
    // A shown page, filled once.
    DatabasePage *openPage();
    QToolButton *button(const QString &text) const;
    QPoint rowPoint(int row) const;

    DatabaseBridge m_bridge;
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<QWidget> m_window; // where the actions report
    // Shared, since each page receives the host in its constructor.
    std::shared_ptr<RecordingTableHost> m_host;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<DatabasePage> m_page;
};

void tst_DatabasePage::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(TestDatabase::connect(m_bridge));
}

void tst_DatabasePage::init()
{
    // Aria keeps exact row counts and a modification time.
    m_db = std::make_unique<ScratchDatabase>("page");
    // seq_1_to_100 and seq_1_to_9 are the server's sequence tables, giving orders 100 rows and
    // Order_Items 9; the capital letters in Order_Items let the sort tests see case.
    QVERIFY(
        m_db->exec("CREATE TABLE orders (id INT PRIMARY KEY) ENGINE=Aria COMMENT 'what was sold';"
                   "CREATE TABLE Order_Items (id INT, order_id INT) ENGINE=Aria;"
                   "CREATE TABLE customers (id INT PRIMARY KEY, name TEXT) ENGINE=InnoDB;"
                   "INSERT INTO orders SELECT seq FROM seq_1_to_100;"
                   "INSERT INTO Order_Items SELECT seq, seq FROM seq_1_to_9;"
                   "CREATE VIEW big_orders AS SELECT id FROM orders WHERE id > 90;"));
    m_window = std::make_unique<QWidget>();
    // The host is built over m_bridge, so the page's queries go to the test server.
    m_host = std::make_shared<RecordingTableHost>(&m_bridge);
    m_host->window = m_window.get();
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void tst_DatabasePage::cleanup()
{
    // The page goes first, while the host, prompts and window it was given still exist; the host's
    // stored schema handlers are cleared before the host itself is released.
    m_page.reset();
    if (m_host)
        m_host->schemaHandlers.clear();
    m_prompts.reset();
    m_host.reset();
    m_window.reset();
    m_db.reset();
}

DatabasePage *tst_DatabasePage::openPage()
{
    // Refresh is called only after the page is shown; a null return means no listing arrived
    // within serverWait, which each caller turns into a failed QVERIFY.
    m_page = std::make_unique<DatabasePage>(m_db->name(), m_host);
    m_page->resize(1000, 500);
    m_page->show();
    QSignalSpy listed(m_page.get(), &DatabasePage::tablesListed);
    m_page->refresh();
    if (!listed.wait(serverWait))
        return nullptr;
    return m_page.get();
}

// The first tool button anywhere on the page whose text matches exactly, or null.
QToolButton *tst_DatabasePage::button(const QString &text) const
{
    const QList<QToolButton *> buttons = m_page->findChildren<QToolButton *>();
    for (QToolButton *candidate : buttons) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// The centre of a row's first cell in viewport coordinates, the point customContextMenuRequested
// carries.
QPoint tst_DatabasePage::rowPoint(int row) const
{
    QTableWidget *list = m_page->tableList();
    return list->visualItemRect(list->item(row, 0)).center();
}

void tst_DatabasePage::buildsItsWidgetsAndHandles()
{
    DatabasePage page(m_db->name(), m_host);
    QCOMPARE(page.objectName(), "DatabaseInfo_" + m_db->name());
    QWidget *toolbar = page.findChild<QWidget *>("dbInfoToolbar");
    QVERIFY(toolbar);
    QStringList texts;
    QStringList monochrome;
    for (QToolButton *tool : toolbar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        texts.append(tool->text());
        if (tool->property("monochromeToolbarIcon").isValid())
            monochrome.append(tool->property("monochromeToolbarIcon").toString());
    }
    // The texts of the toolbar's direct children, in their order; four of them carry a monochrome
    // icon.
    QCOMPARE(texts, (QStringList{"Open Table", "Design Table", "New Table", "Drop Table", "Refresh",
                                 "Sort", "Import", "Export"}));
    QCOMPARE(monochrome, (QStringList{"add.svg", "delete.svg", "refresh.svg", "up.svg"}));
    QCOMPARE(page.findChild<QToolButton *>("refreshButton")->toolTip(),
             QString("Reload table list"));
    auto *search = page.findChild<QLineEdit *>("dbInfoSearch");
    QCOMPARE(search->placeholderText(), QString("Filter Tables..."));
    QCOMPARE(search->actions().first()->objectName(), QString("dbInfoSearchIcon"));

    QTableWidget *list = page.tableList();
    QCOMPARE(list->objectName(), QString("dbInfoTableList"));
    QCOMPARE(list->columnCount(), 6);
    QCOMPARE(list->horizontalHeaderItem(4)->text(), QString("Modified Date"));
    QCOMPARE(list->columnWidth(0), 220);
    QVERIFY(list->isSortingEnabled());
    QCOMPARE(list->property("dbName").toString(), m_db->name());
    // The list's properties carry raw pointers as void*; performRefresh points at a
    // std::function<void()>.
    QCOMPARE(list->property("bridge").value<void *>(), static_cast<void *>(&m_bridge));
    QCOMPARE(list->property("connectionItem").value<void *>(), m_host->connectionKey());
    for (const char *property : {"copyCallback", "pasteCallback", "performRefresh"})
        QVERIFY(list->property(property).value<void *>());

    QWidget *strip = page.findChild<QWidget *>("dbInfoStatusBar");
    // The status strip's label names the database.
    QCOMPARE(strip->findChild<QLabel *>()->text(), "Database: " + m_db->name());
    QVERIFY(page.findChild<QToolButton *>("dbInfoZoomInBtn")->isHidden());
    QVERIFY(page.findChild<QToolButton *>("dbInfoZoomOutBtn")->isHidden());
    QVERIFY(page.findChild<QToolButton *>("dbInfoListViewBtn")->isChecked());
    QCOMPARE(page.findChild<QToolButton *>("dbInfoDiagramViewBtn")
                 ->property("monochromeToolbarIcon")
                 .toString(),
             QString("diagram.svg"));

    // "performRefresh" runs the page's refresh.
    QSignalSpy listed(&page, &DatabasePage::tablesListed);
    (*static_cast<std::function<void()> *>(list->property("performRefresh").value<void *>()))();
    QVERIFY(listed.wait(serverWait));
}

// A database's name with signs of markup in it is shown as it is, not drawn as markup.
void tst_DatabasePage::nameShowsAsTyped()
{
    const QString name = QStringLiteral("<b>big</b> & <i>x</i>");
    DatabasePage page(name, m_host);
    QStringList shown;
    for (const QLabel *label : page.findChildren<QLabel *>()) {
        if (label->text().startsWith(QStringLiteral("Database: ")))
            shown.append(shownText(label));
    }
    QCOMPARE(shown, QStringList{QStringLiteral("Database: ") + name});
}

void tst_DatabasePage::refreshFillsTheList()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    // Three tables and the view; a refresh shows exactly two status messages, one before and one
    // after.
    QCOMPARE(list->rowCount(), 4);
    QCOMPARE(m_host->statusMessages, (QStringList{"Refreshing tables...", "Tables refreshed."}));
    const int orders = list->findItems("orders", Qt::MatchExactly).first()->row();
    QCOMPARE(list->item(orders, 1)->text(), QString("100"));
    QVERIFY(list->item(orders, 1)->textAlignment() & Qt::AlignRight);
    QCOMPARE(list->item(orders, 3)->text(), QString("Aria"));
    QVERIFY2(QDateTime::fromString(list->item(orders, 4)->text(), "yyyy-MM-dd HH:mm:ss").isValid(),
             qPrintable(list->item(orders, 4)->text()));
    QCOMPARE(list->item(orders, 5)->text(), QString("what was sold"));
    QCOMPARE(list->item(orders, 5)->toolTip(), QString("what was sold"));
    const int view = list->findItems("big_orders", Qt::MatchExactly).first()->row();
    // The view shows a size of "0 B" and no modification time.
    QCOMPARE(list->item(view, 2)->text(), QString("0 B"));
    QCOMPARE(list->item(view, 4)->text(), QString("N/A"));
}

void tst_DatabasePage::numbersSortAsNumbers()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    list->sortByColumn(1, Qt::AscendingOrder);
    // As text, "100" would come before "9".
    QCOMPARE(columnTexts(list, 1).mid(2), (QStringList{"9", "100"}));
    list->sortByColumn(2, Qt::DescendingOrder);
    QStringList sizes = columnTexts(list, 2);
    QCOMPARE(sizes.last(), QString("0 B"));
    // Sizes in B and KB keep the order of their byte counts.
    QVERIFY2(sizes.first().endsWith("KB"), qPrintable(sizes.join(',')));
}

void tst_DatabasePage::failedListingKeepsTheRows()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QSignalSpy listed(page, &DatabasePage::tablesListed);
    // Dropping the database makes the next listing fail with "Unknown database".
    QVERIFY(m_bridge.executeUpdateSync("DROP DATABASE " + m_db->quotedName(), {}));
    m_host->statusMessages.clear();
    page->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(m_host->statusMessages.size(), 2, serverWait);
    QVERIFY2(m_host->statusMessages.last().startsWith("Failed to load tables: ") &&
                 m_host->statusMessages.last().contains("Unknown database"),
             qPrintable(m_host->statusMessages.last()));
    QCOMPARE(listed.count(), 0);
    // A failed listing emits no tablesListed and keeps the four rows it had.
    QCOMPARE(page->tableList()->rowCount(), 4);
    QVERIFY(page->tableList()->item(0, 0));

    // Without its connection the page says so and sends nothing.
    m_host->bridgeGone = true;
    // With bridgeGone set, the message is already there when refresh returns, so no wait is
    // needed.
    page->refresh();
    QCOMPARE(m_host->statusMessages.last(), QString("Failed to load tables: Not connected"));
}

void tst_DatabasePage::onlyTheNewestRefreshIsApplied()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QSignalSpy listed(page, &DatabasePage::tablesListed);
    page->refresh();
    QVERIFY(m_db->exec("CREATE TABLE zebra (id INT);"));
    // Two refreshes are in flight, zebra created between them; only the newer answer, with five
    // names, may be applied and signalled.
    page->refresh();
    QVERIFY(listed.wait(serverWait));
    QTest::qWait(0);
    // The waits let the older refresh's answer arrive too, so its being discarded can be seen in
    // the counts.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(listed.count(), 1);
    QCOMPARE(listed.first().first().toStringList().size(), 5);
    QCOMPARE(page->tableList()->rowCount(), 5);
}

// A list of hundreds of tables is written over several turns of the event loop; a refresh that
// starts while one is being written replaces it, and the list ends whole, sorted, every row
// with its cells.
void tst_DatabasePage::longListArrivesWholeAndSorted()
{
    constexpr int extra = 400;
    QString script;
    // Names v000 to v399 are padded to three digits so they sort as text in the order they were
    // made.
    for (int i = 0; i < extra; ++i)
        script += QString("CREATE VIEW v%1 AS SELECT %1 AS n;").arg(i, 3, 10, QChar('0'));
    QVERIFY(m_db->exec(script));
    DatabasePage *page = openPage();
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    QCOMPARE(list->rowCount(), 4 + extra);

    QSignalSpy listed(page, &DatabasePage::tablesListed);
    QVERIFY(m_db->exec("DROP VIEW v000; CREATE TABLE zz_last (id INT);"));
    // The second refresh starts as soon as the first has begun to write its rows.
    bool again = false;
    QObject context;
    // The first inserted rows trigger one more refresh while the first listing is being written;
    // the context object disconnects the lambda when the test returns.
    connect(list->model(), &QAbstractItemModel::rowsInserted, &context, [&] {
        if (!again) {
            again = true;
            page->refresh();
        }
    });
    page->refresh();
    QVERIFY(listed.wait(serverWait));
    QVERIFY(again);
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(50);
    QCOMPARE(listed.count(), 1);
    QVERIFY(list->isSortingEnabled());
    // 404 rows again: v000 is gone and zz_last has come.
    QCOMPARE(list->rowCount(), 4 + extra);
    const QStringList names = columnTexts(list, 0);
    QVERIFY(!names.contains("v000"));
    QVERIFY(names.contains("zz_last"));
    for (int row = 0; row < list->rowCount(); ++row) {
        for (int column = 0; column < 6; ++column)
            QVERIFY2(list->item(row, column), qPrintable(QString("%1 %2").arg(row).arg(column)));
    }
    // In order by name, whichever way the header's indicator points.
    QStringList ascending = names;
    std::sort(ascending.begin(), ascending.end());
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QVERIFY(names == ascending || names == descending);
}

void tst_DatabasePage::filterHidesRowsUntilTheNextRefresh()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    auto *search = page->findChild<QLineEdit *>("dbInfoSearch");
    // The filter ignores case: "ORD" keeps Order_Items, big_orders and orders.
    search->setText("ORD");
    QStringList shown = visibleNames(list);
    shown.sort();
    QCOMPARE(shown, (QStringList{"Order_Items", "big_orders", "orders"}));
    search->setText("");
    QCOMPARE(visibleNames(list).size(), 4);

    search->setText("cust");
    QCOMPARE(visibleNames(list), QStringList{"customers"});
    QSignalSpy listed(page, &DatabasePage::tablesListed);
    // The filter text stays "cust", yet after the refresh all four rows are shown again.
    page->refresh();
    QVERIFY(listed.wait(serverWait));
    QCOMPARE(visibleNames(list).size(), 4);
}

void tst_DatabasePage::sortButtonTurnsTheOrder()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    QToolButton *sort = button("Sort");
    QVERIFY(sort);
    list->sortByColumn(0, Qt::DescendingOrder);
    // From a descending sort the button turns to ascending and reads "Sort A-Z"; upper case sorts
    // first, so Order_Items comes before orders.
    sort->click();
    QCOMPARE(sort->text(), QString("Sort A-Z"));
    QCOMPARE(sort->property("monochromeToolbarIcon").toString(), QString("up.svg"));
    QCOMPARE(list->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(list->item(0, 0)->text(), QString("Order_Items"));
    sort->click();
    QCOMPARE(sort->text(), QString("Sort Z-A"));
    QCOMPARE(sort->property("monochromeToolbarIcon").toString(), QString("down.svg"));
    QCOMPARE(list->item(0, 0)->text(), QString("orders"));
}

void tst_DatabasePage::viewSwitchShowsZoomWithTheDiagram()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    auto *stack = page->findChild<QStackedWidget *>();
    QSignalSpy built(page->diagram(), &TableDiagramView::diagramBuilt);
    // The diagram view is page 1 of the stack and brings the zoom buttons with it.
    page->findChild<QToolButton *>("dbInfoDiagramViewBtn")->click();
    QCOMPARE(stack->currentIndex(), 1);
    QVERIFY(page->findChild<QToolButton *>("dbInfoZoomInBtn")->isVisible());
    QVERIFY(page->findChild<QToolButton *>("dbInfoZoomOutBtn")->isVisible());
    QVERIFY(built.wait(serverWait)); // the diagram loaded when it was first shown
    page->findChild<QToolButton *>("dbInfoListViewBtn")->click();
    QCOMPARE(stack->currentIndex(), 0);
    QVERIFY(page->findChild<QToolButton *>("dbInfoZoomInBtn")->isHidden());
}

// With the diagram shown, Refresh reads the schema again and draws it anew: a table dropped,
// one added and a column added by another client show at once, without a switch to the list.
void tst_DatabasePage::refreshDrawsTheShownDiagramAgain()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QSignalSpy built(page->diagram(), &TableDiagramView::diagramBuilt);
    page->findChild<QToolButton *>("dbInfoDiagramViewBtn")->click();
    QVERIFY(built.wait(serverWait));
    const QMap<QString, double> before = diagramBoxes(page->diagram());
    // The view has a box as well; QMap orders the keys with upper case first.
    QCOMPARE(before.keys(), (QStringList{"Order_Items", "big_orders", "customers", "orders"}));

    QVERIFY(m_db->exec("DROP VIEW big_orders; CREATE TABLE invoices (id INT PRIMARY KEY);"
                       "ALTER TABLE customers ADD COLUMN email TEXT"));
    built.clear();
    QSignalSpy listed(page, &DatabasePage::tablesListed);
    page->findChild<QToolButton *>("refreshButton")->click();
    QVERIFY(listed.wait(serverWait));
    QCOMPARE(m_host->statusMessages.last(), QString("Tables refreshed."));
    QVERIFY(built.wait(serverWait));
    const QMap<QString, double> after = diagramBoxes(page->diagram());
    QCOMPARE(after.keys(), (QStringList{"Order_Items", "customers", "invoices", "orders"}));
    // The email column makes the customers box taller; orders, unchanged, keeps its height.
    QVERIFY(after.value("customers") > before.value("customers"));
    QCOMPARE(after.value("orders"), before.value("orders"));
}

void tst_DatabasePage::toolbarActsOnTheSelection()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    const QString db = m_db->name();

    // Nothing selected: Design and Import say so, the others do nothing.
    for (const QString &text : kToolbarActions)
        button(text)->click();
    QCOMPARE(m_prompts->log, (QStringList{"warning|Design Table|Please select a table to design.",
                                          "warning|Import Wizard|Please select a table to "
                                          "import into."}));
    QCOMPARE(m_host->calls, QStringList());

    list->sortByColumn(0, Qt::AscendingOrder);
    list->selectRow(3);
    // Rows 1 and 3 are selected; the single-table actions take row 1 and Drop takes both in row
    // order.
    list->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 5), true);
    const QString first = list->item(1, 0)->text();
    const QString second = list->item(3, 0)->text();
    for (const QString &text : kToolbarActions)
        button(text)->click();
    QCOMPARE(m_host->calls,
             (QStringList{"open|" + db + "|" + first, "design|" + db + "|" + first,
                          "drop|" + db + "|" + first + "," + second, "import|" + db + "|" + first,
                          "export|" + db + "|" + first}));

    // A double-click on any cell opens that row's table; Delete on the list is Drop Table.
    m_host->calls.clear();
    // A double-click on column 3 still opens the table of row 2.
    emit list->itemDoubleClicked(list->item(2, 3));
    QCOMPARE(m_host->calls, QStringList{"open|" + db + "|" + list->item(2, 0)->text()});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    // QTRY waits, as the drop reaches the host only after the key event has been handled.
    QTRY_COMPARE_WITH_TIMEOUT(m_host->callsOf("drop").size(), 1, serverWait);

    // A save in the toolbar's designer names its table, and the page reads its tables again.
    QSignalSpy listed(page, &DatabasePage::tablesListed);
    // The Design Table call registered one schema handler; calling it with a table name posts a
    // message naming it and starts a refresh.
    QCOMPARE(m_host->schemaHandlers.size(), 1);
    const qsizetype shown = m_host->statusMessages.size();
    m_host->schemaHandlers.first()(first);
    QCOMPARE(m_host->statusMessages.value(shown), "Table schema updated: " + first);
    QVERIFY(listed.wait(serverWait));
}

void tst_DatabasePage::toolbarUsesTheDiagramSelectionWhileItIsShown()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QSignalSpy built(page->diagram(), &TableDiagramView::diagramBuilt);
    page->findChild<QToolButton *>("dbInfoDiagramViewBtn")->click();
    QVERIFY(built.wait(serverWait));
    for (QGraphicsItem *item : page->diagram()->diagramScene()->items()) {
        if (auto *node = qgraphicsitem_cast<TableNodeItem *>(item))
            node->setSelected(node->tableName() == "customers");
    }
    const QString db = m_db->name();
    for (const QString &text : kToolbarActions)
        button(text)->click();
    // Import and Export go by the list, which has no selection.
    QCOMPARE(m_host->calls, (QStringList{"open|" + db + "|customers", "design|" + db + "|customers",
                                         "drop|" + db + "|customers"}));
    QCOMPARE(m_prompts->entries("warning"),
             QStringList{"Import Wizard|Please select a table to import into."});

    // A double-click on a box opens its table.
    emit page->diagram()->tableOpenRequested("orders");
    QCOMPARE(m_host->calls.last(), "open|" + db + "|orders");
}

void tst_DatabasePage::menuEntriesFollowTheClick()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    list->sortByColumn(0, Qt::AscendingOrder);

    // Empty space below the rows.
    const QPoint below(10, list->viewport()->height() - 5);
    QVERIFY(!list->itemAt(below));
    emit list->customContextMenuRequested(below);
    QCOMPARE(m_prompts->lastMenuEntries,
             (QStringList{"New Table", "Paste Tables", "", "Import Wizard", "Export Wizard", "",
                          "Execute SQL File...", "Refresh"}));
    // Paste is disabled here; once clipboardHasTables is set below, no entry is disabled.
    QCOMPARE(m_prompts->lastMenuDisabledEntries, QStringList{"Paste Tables"});

    // An unselected row while others are selected: that row alone, in the singular.
    list->selectRow(0);
    list->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 5), true);
    m_host->clipboardHasTables = true;
    // A right-click on row 2, which is not selected, makes the menu act on row 2 alone.
    emit list->customContextMenuRequested(rowPoint(2));
    const QStringList single{"Open",
                             "Design Table",
                             "New Table",
                             "",
                             "Drop Table",
                             "Truncate Table",
                             "Duplicate Table",
                             "",
                             "Import Wizard",
                             "Export Wizard",
                             "Dump SQL File",
                             "",
                             "Copy Tables",
                             "Paste Tables",
                             "",
                             "Rename Table",
                             "Refresh"};
    QCOMPARE(m_prompts->lastMenuEntries, single);
    QCOMPARE(m_prompts->lastMenuDisabledEntries, QStringList());

    // One of the selected rows: all of them, in the plural, and no rename.
    emit list->customContextMenuRequested(rowPoint(1));
    QCOMPARE(m_prompts->lastMenuEntries,
             (QStringList{"Open Tables", "Design Tables", "New Table", "", "Drop Tables",
                          "Truncate Tables", "Duplicate Tables", "", "Import Wizard (each table)",
                          "Export Wizard (each table)", "Dump SQL Files", "", "Copy Tables",
                          "Paste Tables", "", "Rename Table", "Refresh"}));
    // With two tables Rename Table stays in the menu but is disabled.
    QCOMPARE(m_prompts->lastMenuDisabledEntries, QStringList{"Rename Table"});
}

void tst_DatabasePage::menuRunsTheChosenAction()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    list->sortByColumn(0, Qt::AscendingOrder);
    list->selectRow(0);
    list->setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 5), true);
    const QString db = m_db->name();
    const QString first = list->item(0, 0)->text();
    const QString second = list->item(1, 0)->text();

    // The scripted choices answer one menu each, in order: three menus on row 0, which is selected
    // with row 1.
    m_prompts->menuChoices = {"Open Tables", "Copy Tables", "Rename Table"};
    for (int i = 0; i < 3; ++i)
        emit list->customContextMenuRequested(rowPoint(0));
    QCOMPARE(m_host->calls, (QStringList{"open|" + db + "|" + first, "open|" + db + "|" + second,
                                         "copy|" + db + "|" + first + "," + second}));
    QCOMPARE(m_prompts->entries("getText"), QStringList()); // rename is off for two tables

    // The empty area's wizards only tell what to do.
    m_prompts->menuChoices = {"Export Wizard"};
    // From the empty area the wizards act on no table and only give information.
    emit list->customContextMenuRequested(QPoint(10, list->viewport()->height() - 5));
    QCOMPARE(m_prompts->entries("information"),
             QStringList{"Export Wizard|Please select a table first to export data."});

    // A submenu entry: a one-table copy asks for its name.
    QSignalSpy listed(page, &DatabasePage::tablesListed);
    // A submenu entry is named by its path; the prompt's default is the first candidate name, and
    // the answer becomes the new table's name.
    m_prompts->menuChoices = {"Duplicate Table > Structure Only"};
    m_prompts->textAnswers = {QString("customers_archive")};
    const int customers = list->findItems("customers", Qt::MatchExactly).first()->row();
    emit list->customContextMenuRequested(rowPoint(customers));
    QCOMPARE(m_prompts->textDefaults, QStringList{"customers_copy"});
    QVERIFY(listed.wait(serverWait)); // the page reads its tables again
    QVERIFY(!list->findItems("customers_archive", Qt::MatchExactly).isEmpty());

    // A save in a designer the menu opened says so without the name, and reloads.
    list->clearSelection();
    m_host->calls.clear();
    m_prompts->menuChoices = {"Design Table"};
    emit list->customContextMenuRequested(
        rowPoint(list->findItems("customers", Qt::MatchExactly).first()->row()));
    QCOMPARE(m_host->calls, QStringList{"design|" + db + "|customers"});
    QCOMPARE(m_host->schemaHandlers.size(), 1);
    const qsizetype shown = m_host->statusMessages.size();
    m_host->schemaHandlers.first()("customers");
    QCOMPARE(m_host->statusMessages.value(shown), QString("Table schema updated."));
    QVERIFY(listed.wait(serverWait));
}

void tst_DatabasePage::copyKeyCopiesTheSelectedTables()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(m_host->calls, QStringList()); // nothing selected

    list->selectRow(0);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(m_host->calls, QStringList{"copy|" + m_db->name() + "|" + list->item(0, 0)->text()});
    // The status message counts the tables without a singular form.
    QCOMPARE(m_host->statusMessages.last(), QString("List: Copying 1 tables..."));
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    // Paste names the database and an empty table list.
    QCOMPARE(m_host->calls.last(), "paste|" + m_db->name() + "|");
}

// A selection made before the filter hid part of it, and a select-all made while it hides rows,
// act on the tables shown only: the keys, the toolbar and the menu leave customers alone.
void tst_DatabasePage::tablesTheFilterHidesAreLeftAlone()
{
    DatabasePage *page = openPage();
    QVERIFY(page);
    QTableWidget *list = page->tableList();
    list->sortByColumn(0, Qt::AscendingOrder);
    const QString shown = "Order_Items,big_orders,orders";
    const QString db = m_db->name();
    auto *search = page->findChild<QLineEdit *>("dbInfoSearch");
    // First a select-all made before the filter and then one made after it; either way only the
    // three shown tables may be acted on.
    for (const bool selectFirst : {true, false}) {
        search->clear();
        list->setFocus();
        if (selectFirst)
            QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        search->setText("ORD");
        list->setFocus();
        if (!selectFirst)
            QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        // customers is hidden, though its row may still be in the selection.
        QVERIFY(list->isRowHidden(list->findItems("customers", Qt::MatchExactly).first()->row()));
        m_host->calls.clear();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Delete);
        QTRY_COMPARE_WITH_TIMEOUT(m_host->callsOf("drop").size(), 1, serverWait);
        // Export takes the first shown table only.
        button("Export")->click();
        m_prompts->menuChoices = {"Copy Tables"};
        emit list->customContextMenuRequested(rowPoint(0));
        QCOMPARE(m_host->calls,
                 (QStringList{"copy|" + db + "|" + shown, "drop|" + db + "|" + shown,
                              "export|" + db + "|Order_Items", "copy|" + db + "|" + shown}));
    }
}

// The window's paste keeps a copy of the page's refresh, to run once the paste is in; by then
// the page may have been closed.
void tst_DatabasePage::refreshCallableOutlivesThePage()
{
    auto page = std::make_unique<DatabasePage>(m_db->name(), m_host);
    // A copy of the page's refresh callable is taken before the page, which was never shown or
    // refreshed, is destroyed.
    const std::function<void()> refresh = *static_cast<std::function<void()> *>(
        page->tableList()->property("performRefresh").value<void *>());
    page.reset();
    // Called after the page is gone, the copy shows no status on the host.
    refresh();
    QCOMPARE(m_host->statusMessages, QStringList());
}

void tst_DatabasePage::toolbarFitsThePage_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sorted"); // the Sort button then reads "Sort A-Z"
    QTest::addColumn<bool>("allTexts");
    // Each row gives the page's width, whether Sort is clicked first, and whether every button
    // keeps its text.
    QTest::newRow("wide") << 1300 << false << true;
    // The page's width in a new window of 1200 x 800, beside the connection tree.
    QTest::newRow("beside_the_tree_of_a_new_window") << 944 << false << true;
    QTest::newRow("beside_the_tree_sorted") << 944 << true << true;
    // At 620 px some buttons are expected to lose their texts.
    QTest::newRow("narrow") << 620 << false << false;
}

// Whatever the page's width, nothing in the toolbar is cut off: a button that shows its text
// shows all of it, the filter field stays whole, and where the room runs out the last buttons
// give up their texts (their tool tips still name them).
void tst_DatabasePage::toolbarFitsThePage()
{
    QFETCH(int, width);
    QFETCH(bool, sorted);
    QFETCH(bool, allTexts);
    DatabasePage page(m_db->name(), m_host);
    page.resize(width, 400);
    // Clicking Sort before the page is shown makes its text the longer "Sort A-Z".
    if (sorted) {
        for (QToolButton *tool : page.findChildren<QToolButton *>()) {
            if (tool->text() == "Sort")
                tool->click();
        }
    }
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QWidget *toolbar = page.findChild<QWidget *>("dbInfoToolbar");
    auto *search = page.findChild<QLineEdit *>("dbInfoSearch");
    QTRY_COMPARE(toolbar->width(), width);
    // Posted layout requests are handled now, so the geometries read below are final.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY2(search->geometry().right() < toolbar->width(),
             qPrintable(QString::number(search->geometry().right())));
    // The filter field is kept between 120 and 200 px wide.
    QVERIFY(search->width() >= 120 && search->width() <= 200);
    int lastRight = 0;
    bool iconsOnlyFromHereOn = false;
    for (QToolButton *tool : toolbar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly)) {
        // A button either shows its text beside its icon or shows the icon alone; once one shows
        // only its icon, every later one must too.
        const bool text = tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
        QVERIFY(text || tool->toolButtonStyle() == Qt::ToolButtonIconOnly);
        QVERIFY(!(text && iconsOnlyFromHereOn)); // the texts go from the last button on
        iconsOnlyFromHereOn = !text;
        QVERIFY(!tool->toolTip().isEmpty());
        // Buttons lie left to right in child order without overlap.
        QVERIFY(tool->geometry().left() > lastRight);
        lastRight = tool->geometry().right();
        // The label draws the icon, a 4 px gap and the text inside the page style's padding
        // (8 px a side) and border (1 px a side); narrower, the text is elided.
        const int shown = tool->iconSize().width() +
                          (text ? 4 + tool->fontMetrics().horizontalAdvance(tool->text()) : 0);
        // For an icon of 16 px and a text 40 px wide, the button must be at least 16 + 4 + 40 + 18
        // = 78 px.
        QVERIFY2(tool->width() >= shown + 2 * (8 + 1),
                 qPrintable(tool->text() + u' ' + QString::number(tool->width())));
    }
    // allTexts holds exactly when the last button still shows its text.
    QCOMPARE(!iconsOnlyFromHereOn, allTexts);
    // All buttons end before the filter field begins.
    QVERIFY(lastRight < search->geometry().left());
}

QTEST_MAIN(tst_DatabasePage)
#include "tst_DatabasePage.moc"
