// Screenshots of the table designer over a fixture table in both themes, written to
// $VADREL_SCREENSHOT_DIR for review by eye.
#include "AppTheme.h"
#include "ChecksPage.h"
#include "DatabaseBridge.h"
#include "FieldsGridRows.h"
#include "FieldsPage.h"
#include "ForeignKeysPage.h"
#include "IndexesPage.h"
#include "OptionsPage.h"
#include "ScreenshotFolder.h"
#include "ScriptedPrompts.h"
#include "SqlCodeEditor.h"
#include "SqlPreviewPage.h"
#include "TableDesigner.h"
#include "TestDatabase.h"
#include "ThemeManager.h"
#include "TriggersPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Every row of screens and loadFailure shares the fixture: initTestCase builds m_db and connects
// m_bridge once, and each row creates its own designer over them.
class tst_DesignerScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void screens_data();
    void screens();
    void loadFailure_data();
    void loadFailure();

private:
    // Created in initTestCase only after the test database is known to be required and present,
    // and kept for the whole run so every row opens the same tables.
    std::unique_ptr<ScratchDatabase> m_db;
    // The designer's connection in screens; in loadFailure it is the second session that ends the
    // designer's own.
    DatabaseBridge m_bridge;
};

void tst_DesignerScreens::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    // The folder must exist before the first grab, since QPixmap::save does not create
    // directories.
    QVERIFY(QDir().mkpath(screenshotFolder()));
    m_db = std::make_unique<ScratchDatabase>(u"screens"_s);
    QVERIFY(m_db->isValid());
    // The UNIQUE KEY on (id, shop) gives the two-column foreign key fk_customer in orders a key to
    // reference.
    QVERIFY(m_db->exec(uR"(CREATE TABLE customers (id int PRIMARY KEY, shop int,
      UNIQUE KEY (id, shop)))"_s));
    // orders gives every page something to show: 12 columns, 4 indexes (PRIMARY, idx_state_code,
    // uq_label, ft_note), 1 foreign key and 3 checks (qty's own plus chk_price and chk_dates). The
    // row counts that screens waits for are these counts.
    QVERIFY(m_db->exec(uR"(CREATE TABLE orders (
      id int(10) unsigned zerofill NOT NULL AUTO_INCREMENT,
      line int NOT NULL,
      price decimal(10,2) DEFAULT NULL COMMENT 'unit price, it''s net',
      state enum('new','paid (late)','it''s sent') NOT NULL DEFAULT 'new',
      code varchar(20) CHARACTER SET latin1 COLLATE latin1_bin DEFAULT NULL,
      changed timestamp NOT NULL DEFAULT current_timestamp() ON UPDATE current_timestamp(),
      doubled int GENERATED ALWAYS AS (line * 2) VIRTUAL,
      label varchar(10) NOT NULL DEFAULT '',
      customer int,
      shop int,
      note text,
      qty int CHECK (qty > 0),
      PRIMARY KEY (id, line),
      KEY idx_state_code (state, code(8) DESC) COMMENT 'for the open orders list',
      UNIQUE KEY uq_label (label),
      FULLTEXT KEY ft_note (note),
      CONSTRAINT fk_customer FOREIGN KEY (customer, shop) REFERENCES customers (id, shop)
        ON DELETE SET NULL ON UPDATE CASCADE,
      CONSTRAINT chk_price CHECK (price >= 0),
      CONSTRAINT chk_dates CHECK (changed > '2000-01-01')
    ) COMMENT 'orders of the shop')"_s));
    // A BEGIN…END body spread over several lines, with a comment inside, next to the one-statement
    // trigger below; the triggers grid waits for both.
    QVERIFY(m_db->exec(uR"(CREATE TRIGGER orders_stamp BEFORE UPDATE ON orders FOR EACH ROW
BEGIN
  -- keep the label in step with the state
  IF NEW.state <> OLD.state THEN
    SET NEW.label = LEFT(CONCAT(NEW.state, ' @ ', NOW()), 10);
  END IF;
END)"_s));
    QVERIFY(m_db->exec(u"CREATE TRIGGER orders_qty AFTER INSERT ON orders FOR EACH ROW "
                       "SET @last_qty = NEW.qty"_s));
    // Connected without a database; the designer is given the scratch database's name instead.
    QVERIFY(TestDatabase::connect(m_bridge));
}

void tst_DesignerScreens::screens_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void tst_DesignerScreens::screens()
{
    QFETCH(bool, dark);
    ThemeManager *theme = ThemeManager::instance();
    // The theme is applied before the designer is built, so the shots show a designer created
    // under it.
    theme->setIsDark(dark);
    theme->applyToApp(qApp);
    const QString folder = screenshotFolder();
    const QString suffix = dark ? u"dark"_s : u"light"_s;

    QTabWidget tabs;
    auto *designer = new TableDesigner(m_db->name(), u"orders"_s, &m_bridge, &tabs);
    tabs.addTab(designer, u"Design: orders"_s);
    tabs.resize(1100, 520);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QTableWidget *grid = designer->findChild<FieldsPage *>()->grid();
    // 12 rows, one for each column of orders; the grid fills asynchronously, hence the wait.
    QTRY_COMPARE(grid->rowCount(), 12);
    grid->setCurrentCell(5, 0); // the timestamp: its default shows in the details panel
    // Marks the designer dirty before the first capture, so that capture is taken in its edited
    // state.
    designer->setDirty(true);
    QVERIFY(tabs.grab().save(folder + u"/designer_fields_%1.png"_s.arg(suffix)));

    auto *pages = designer->findChild<QTabWidget *>(u"designerTabs"_s);
    // Pages are chosen by index; the file names of the captures give the mapping: 0 fields, 1
    // indexes, 2 foreign keys, 3 options, 4 checks, 5 triggers, 6 comment, 7 preview.
    pages->setCurrentIndex(6);
    QVERIFY(tabs.grab().save(folder + u"/designer_comment_%1.png"_s.arg(suffix)));
    auto *indexes = designer->findChild<IndexesPage *>();
    // The four indexes of orders; row 3 is the last of them.
    QTRY_COMPARE(indexes->grid()->rowCount(), 4);
    indexes->grid()->selectRow(3);
    pages->setCurrentIndex(1);
    QVERIFY(tabs.grab().save(folder + u"/designer_indexes_%1.png"_s.arg(suffix)));
    pages->setCurrentIndex(2);
    QTRY_COMPARE(designer->findChild<ForeignKeysPage *>()->grid()->rowCount(), 1);
    QCoreApplication::processEvents(); // the tab bar lays out its bold current tab
    QVERIFY(tabs.grab().save(folder + u"/designer_foreign_keys_%1.png"_s.arg(suffix)));
    pages->setCurrentIndex(4);
    // Three checks: the column check on qty and the two named constraints.
    QTRY_COMPARE(designer->findChild<ChecksPage *>()->grid()->rowCount(), 3);
    QCoreApplication::processEvents();
    QVERIFY(tabs.grab().save(folder + u"/designer_checks_%1.png"_s.arg(suffix)));

    pages->setCurrentIndex(3);
    QTRY_VERIFY(designer->findChild<OptionsPage *>()->optionsLoaded());
    QCoreApplication::processEvents();
    QVERIFY(tabs.grab().save(folder + u"/designer_options_%1.png"_s.arg(suffix)));
    auto *triggers = designer->findChild<TriggersPage *>();
    QTRY_COMPARE(triggers->grid()->rowCount(), 2);
    // The second trigger is made current before its page is shown, so the shot shows that row
    // selected.
    triggers->grid()->setCurrentCell(1, 0);
    pages->setCurrentIndex(5);
    QCoreApplication::processEvents();
    QVERIFY(tabs.grab().save(folder + u"/designer_triggers_%1.png"_s.arg(suffix)));
    pages->setCurrentIndex(7);
    auto *preview = designer->findChild<SqlPreviewPage *>()->editor();
    // The preview loads on its own; waiting for its CREATE TABLE text keeps the shot from catching
    // an empty editor.
    QTRY_VERIFY(preview->toPlainText().startsWith("CREATE TABLE"_L1));
    QCoreApplication::processEvents();
    QVERIFY(tabs.grab().save(folder + u"/designer_preview_%1.png"_s.arg(suffix)));

    // The index field dialog over the prefix index, as its "..." button opens it.
    {
        ScriptedPrompts prompts;
        // Takes the place of running the dialog modally: shows it, selects its second row, grabs
        // it and rejects it, so the designer keeps its indexes. If the window is never exposed it
        // rejects without a shot.
        prompts.dialogHandler = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog))
                return int(QDialog::Rejected);
            dialog->findChild<QTableWidget *>()->setCurrentCell(1, 0);
            dialog->grab().save(folder + u"/designer_index_fields_%1.png"_s.arg(suffix));
            return int(QDialog::Rejected);
        };
        pages->setCurrentIndex(1);
        // Row 2 of the index grid, the row whose fields the dialog edits.
        indexes->openIndexFieldDialog(2);
        // Exactly one dialog run, titled "Fields", proves that the handler above took the shot.
        QCOMPARE(prompts.entries(u"execDialog"_s), QStringList{u"Fields|"_s});
    }

    // A theme switch while the designer is open restyles it like a fresh one.
    theme->setIsDark(!dark);
    theme->applyToApp(qApp);
    pages->setCurrentIndex(0);
    QVERIFY(tabs.grab().save(folder + u"/designer_fields_switched_from_%1.png"_s.arg(suffix)));

    // A new decimal column with its scale typed into Decimals, as a save writes it.
    theme->setIsDark(dark);
    theme->applyToApp(qApp);
    designer->addColumn();
    const int added = grid->rowCount() - 1;
    grid->setCurrentCell(added, FieldsGrid::Decimals); // the name's editor closes
    grid->item(added, FieldsGrid::Name)->setText(u"total"_s);
    FieldsGrid::typeCombo(grid, added)->setCurrentText(u"decimal"_s);
    grid->item(added, FieldsGrid::Length)->setText(u"12"_s);
    grid->item(added, FieldsGrid::Decimals)->setText(u"2"_s);
    QCoreApplication::processEvents();
    QVERIFY(tabs.grab().save(folder + u"/designer_decimals_%1.png"_s.arg(suffix)));
    // Leaves the shared ThemeManager dark when the row ends, whatever theme the row used.
    theme->setIsDark(true);
}

void tst_DesignerScreens::loadFailure_data()
{
    // The same dark and light rows as screens.
    screens_data();
}

// A designer opened on a connection the server has cut, and that cannot be opened again for now
// (its account is locked): what it shows instead of the table.
void tst_DesignerScreens::loadFailure()
{
    QFETCH(bool, dark);
    ThemeManager *theme = ThemeManager::instance();
    theme->setIsDark(dark);
    theme->applyToApp(qApp);
    // The order below matters: the account connects while it is unlocked, is then locked so no new
    // connection can open, and only then is its session ended.
    ScratchAccount account;
    QVERIFY(account.isValid());
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(account.connectionInfo()).ok());
    QVERIFY(account.setLocked(true));
    // m_bridge ends the designer's session by its server id, so the designer starts on a
    // connection that is already cut.
    QVERIFY(TestDatabase::endSession(m_bridge, bridge.serverConnectionId()));

    QTabWidget tabs;
    auto *designer = new TableDesigner(m_db->name(), u"orders"_s, &bridge, &tabs);
    tabs.addTab(designer, u"Design: orders"_s);
    tabs.resize(1100, 520);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    auto *notice = designer->findChild<QWidget *>(u"designerLoadFailure"_s);
    // The load runs asynchronously; the failure notice, not the grid, is what must appear.
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 20000);
    QCoreApplication::processEvents();
    QVERIFY(tabs.grab().save(screenshotFolder() + u"/designer_load_failure_%1.png"_s.arg(
                                                      dark ? u"dark"_s : u"light"_s)));
    // Restores the dark theme as screens does.
    theme->setIsDark(true);
}

QTEST_MAIN(tst_DesignerScreens)
#include "tst_DesignerScreens.moc"
