// Screenshots of the database page over a small shop schema: the table list with a selection,
// the ER diagram and the table list's menus, in both themes, for review by eye. Writes PNGs to
// VADREL_SCREENSHOT_DIR.
#include "DatabaseBridge.h"
#include "DatabasePage.h"
#include "RecordingTableHost.h"
#include "ScreenshotFolder.h"
#include "ScriptedPrompts.h"
#include "ShopSchema.h"
#include "TableDiagramView.h"
#include "TestDatabase.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Prompts that also take a picture of every menu they are shown.
class MenuGrabbingPrompts final : public ScriptedPrompts
{
public:
    // Path for the picture of the next menu shown; it is cleared after one save, so later menus
    // are passed on without a picture until the test sets a new path.
    QString nextMenuFile;

    // The menu has not been shown yet when it arrives here, so it is polished and sized first and
    // the grab gets its real style and size; the answer still comes from ScriptedPrompts, so
    // grabbing does not change what the menu returns.
    QAction *execMenu(QMenu *menu, const QPoint &globalPos) override
    {
        if (!nextMenuFile.isEmpty()) {
            menu->ensurePolished();
            menu->adjustSize();
            menu->grab().save(nextMenuFile);
            nextMenuFile.clear();
        }
        return ScriptedPrompts::execMenu(menu, globalPos);
    }
};

} // namespace

class tst_DatabasePageScreens : public QObject
{
    Q_OBJECT

private slots:
    void shopPage();
};

// The shop schema gets 1200 customers from the seq_1_to_1200 sequence, a table comment and a view,
// so the list shows a commented table with many rows next to a view; ANALYZE TABLE refreshes the
// stored statistics before the page reads them.
void tst_DatabasePageScreens::shopPage()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(QStringLiteral("shop"));
    QVERIFY(ShopSchema::create(db));
    QVERIFY(db.exec(QStringLiteral(
        "INSERT INTO customers (id, email, full_name, created_at) SELECT seq, CONCAT('c', seq, "
        "'@example.org'), CONCAT('Customer ', seq), NOW() FROM seq_1_to_1200;"
        "ALTER TABLE customers COMMENT 'People who buy';"
        "CREATE VIEW big_customers AS SELECT id FROM customers WHERE id > 1000;"
        "ANALYZE TABLE customers;")));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    const QString folder = screenshotFolder();
    QVERIFY(QDir().mkpath(folder));
    MenuGrabbingPrompts prompts;

    // Dark runs first, then light; each pass builds a new host and page, and only the prompts
    // object is shared between passes.
    for (const bool dark : {true, false}) {
        ThemeManager::instance()->setIsDark(dark);
        ThemeManager::instance()->applyToApp(qApp);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        auto host = std::make_shared<RecordingTableHost>(&bridge);
        DatabasePage page(db.name(), host);
        page.resize(1100, 560);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The spy is attached before refresh so the listing signal cannot be missed; each wait
        // gives the server up to 20 seconds.
        QSignalSpy listed(&page, &DatabasePage::tablesListed);
        page.refresh();
        QVERIFY(listed.wait(20000));
        QTableWidget *list = page.tableList();
        // Sorting by name fixes which tables sit at rows 2 and 4, so the pictures match between
        // themes; row 4 is added to row 2's selection across all six columns.
        list->sortByColumn(0, Qt::AscendingOrder);
        list->selectRow(2);
        list->setRangeSelected(QTableWidgetSelectionRange(4, 0, 4, 5), true);
        QVERIFY(page.grab().save(folder + QStringLiteral("/database-page-list-%1.png").arg(theme)));

        prompts.nextMenuFile =
            folder + QStringLiteral("/database-page-menu-tables-%1.png").arg(theme);
        // Emitting the signal directly opens the menu at the centre of row 2's name cell, and the
        // prompts save it under the tables file name.
        emit list->customContextMenuRequested(list->visualItemRect(list->item(2, 0)).center());
        prompts.nextMenuFile =
            folder + QStringLiteral("/database-page-menu-empty-%1.png").arg(theme);
        // A point 5 pixels above the bottom of the viewport, for the menu saved under the empty
        // file name.
        emit list->customContextMenuRequested(QPoint(10, list->viewport()->height() - 5));

        // Attached before the click, because the diagram is built after the view button switches
        // to it.
        QSignalSpy built(page.diagram(), &TableDiagramView::diagramBuilt);
        page.findChild<QToolButton *>(QStringLiteral("dbInfoDiagramViewBtn"))->click();
        QVERIFY(built.wait(20000));
        QVERIFY(
            page.grab().save(folder + QStringLiteral("/database-page-diagram-%1.png").arg(theme)));
        if (dark) {
            // Refresh with the diagram shown draws the table another client added.
            QVERIFY(
                db.exec(QStringLiteral("CREATE TABLE ratings (id INT PRIMARY KEY, customer_id INT "
                                       "UNSIGNED, stars TINYINT, "
                                       "FOREIGN KEY (customer_id) REFERENCES customers (id))")));
            built.clear();
            page.findChild<QToolButton *>(QStringLiteral("refreshButton"))->click();
            QVERIFY(built.wait(20000));
            QVERIFY(page.grab().save(
                folder + QStringLiteral("/database-page-diagram-refreshed-%1.png").arg(theme)));
        }
    }
    // The loop ends in the light theme, so the shared theme is set back to dark afterwards.
    ThemeManager::instance()->setIsDark(true);
}

QTEST_MAIN(tst_DatabasePageScreens)
#include "tst_DatabasePageScreens.moc"
