/*
 * Tests TableDesigner against a live database. initTestCase creates a scratch database whose
 * fixture table holds one column of each kind the designer must handle, then connects the shared
 * bridge. Most tests open a designer in a Tab and wait for its asynchronous loads to fill the
 * grid. They then compare what it shows with SHOW FULL COLUMNS or SHOW CREATE TABLE, or write
 * columns and comments back and read the server again. ScriptedPrompts records each message box as
 * a "kind|title|text" line in its log, which the comment and failure tests check.
 */
#include "BridgeSession.h"
#include "ColumnDefinitionToString.h"
#include "DatabaseBridge.h"
#include "DesignerLoads.h"
#include "DesignerToolBar.h"
#include "FieldsGridRows.h"
#include "FieldsPage.h"
#include "ScriptedPrompts.h"
#include "SqlCodeEditor.h"
#include "SqlPreviewPage.h"
#include "TableDesigner.h"
#include "TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;
using namespace FieldsGrid;

// Every slot but staleResultsAreDropped opens designers on the fixture or on tables in the scratch
// database.
class tst_TableDesigner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loadedGridMatchesServer();
    void loadKeepsEveryColumnAsItIs();
    void dirtyMark();
    void closedDuringLoadIsNeverTouched();
    void staleResultsAreDropped();
    void commentEditsAreUnsavedChanges();
    void oddNames();
    void unreadDesignIsNeverShownEmpty();

private:
    // Created in initTestCase and held for the whole run; loadKeepsEveryColumnAsItIs uses its own
    // database so this fixture keeps its columns.
    std::unique_ptr<ScratchDatabase> m_db;
    // The connection shared by the tests. unreadDesignIsNeverShownEmpty makes its own bridge so
    // that cutting that one leaves this one working.
    DatabaseBridge m_bridge;
};

namespace {

const QString fixtureTable = u"fixture"_s;

// Every kind of column the designer must read and give back unchanged.
const QString fixtureDdl = uR"(CREATE TABLE fixture (
  id int(10) unsigned zerofill NOT NULL AUTO_INCREMENT,
  part int NOT NULL,
  price decimal(10,2) DEFAULT NULL COMMENT 'it''s a \\ price',
  state enum('a)','b''c','unsigned') NOT NULL DEFAULT 'a)',
  code varchar(20) CHARACTER SET latin1 COLLATE latin1_bin DEFAULT NULL,
  changed timestamp NOT NULL DEFAULT current_timestamp() ON UPDATE current_timestamp(),
  doubled int GENERATED ALWAYS AS (part * 2) VIRTUAL,
  tag varchar(40) AS (concat(code, 'x')) STORED,
  label varchar(10) NOT NULL DEFAULT '',
  note varchar(10) DEFAULT 'NULL',
  flags bit(3) DEFAULT b'101',
  qty int CHECK (qty > 0),
  hidden_at datetime(3) INVISIBLE DEFAULT current_timestamp(3),
  PRIMARY KEY (id, part)
) DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci COMMENT 'the fixture')"_s;

struct Tab
{
    QTabWidget tabs;
    TableDesigner *designer = nullptr;

    // The designer is parented to the tab widget, so it is destroyed along with the Tab unless a
    // test deletes it first.
    Tab(const QString &database, const QString &table, DatabaseBridge *bridge)
        : designer(new TableDesigner(database, table, bridge, &tabs))
    {
        // The tests expect setDirty to add and remove a "* " prefix on exactly this title.
        tabs.addTab(designer, "Design: "_L1 + table);
    }
    QString title() const { return tabs.tabText(0); }
    FieldsPage *fields() const { return designer->findChild<FieldsPage *>(); }
    QTableWidget *grid() const { return fields()->grid(); }
};

QueryResult query(DatabaseBridge &bridge, const QString &sql)
{
    // A query error is only warned about; callers check the rows themselves, and an empty result
    // gives them nothing to read.
    const QueryResult result = bridge.executeNativeQuerySync(sql);
    if (!result.error.isEmpty())
        qWarning() << sql << result.error;
    return result;
}

QString showCreateTable(DatabaseBridge &bridge, const QString &database, const QString &table)
{
    const QueryResult result = query(bridge, u"SHOW CREATE TABLE `%1`.`%2`"_s.arg(database, table));
    // Column 1 of SHOW CREATE TABLE holds the statement. No rows, as for a missing table, gives an
    // empty string.
    return result.rows.isEmpty() ? QString() : result.rows.first().value(1).toString();
}

// Rebuilds the type text in the form SHOW FULL COLUMNS prints it. For example, int with length 10
// and both Unsigned and Zerofill set to "1" gives int(10) unsigned zerofill.
QString rowType(const QTableWidget *grid, int row)
{
    QString type = typeCombo(grid, row)->currentText();
    const QString length = cellText(grid, row, Length);
    if (!length.isEmpty())
        type += u'(' + length + u')';
    if (cellText(grid, row, Unsigned) == "1"_L1)
        type += " unsigned"_L1;
    if (cellText(grid, row, Zerofill) == "1"_L1)
        type += " zerofill"_L1;
    return type;
}

} // namespace

void tst_TableDesigner::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // Test mode points QStandardPaths at test locations, so anything the designer saves stays out
    // of the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    m_db = std::make_unique<ScratchDatabase>(u"designer"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec(fixtureDdl));
    QVERIFY(TestDatabase::connect(m_bridge));
}

// The grid against the server's own description of the table.
void tst_TableDesigner::loadedGridMatchesServer()
{
    Tab tab(m_db->name(), fixtureTable, &m_bridge);
    QCOMPARE(tab.grid()->rowCount(), 0); // nothing is read before the event loop runs
    const QueryResult described =
        query(m_bridge, u"SHOW FULL COLUMNS FROM `%1`.`fixture`"_s.arg(m_db->name()));
    QCOMPARE(described.rows.size(), 13);
    // QTRY processes events while it polls, which lets the loads run; it waits up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(tab.grid()->rowCount(), 13, 20000);

    const QList<ColumnDefinition> loaded = tab.fields()->loadedColumns();
    // The SHOW FULL COLUMNS fields used here are 0 Field, 1 Type, 2 Collation, 3 Null, 4 Key, 6
    // Extra and 8 Comment.
    for (int row = 0; row < described.rows.size(); ++row) {
        const QList<QVariant> &server = described.rows.at(row);
        const auto field = [&](int column) {
            return server.at(column).toString();
        };
        QCOMPARE(cellText(tab.grid(), row, Name), field(0));
        QCOMPARE(serverName(tab.grid(), row), field(0));
        QCOMPARE(rowType(tab.grid(), row), field(1));
        QCOMPARE(loaded.at(row).collation, field(2));
        QCOMPARE(checkBox(tab.grid(), row, NotNull)->isChecked(), field(3) == "NO"_L1);
        // Both id and part show PRI, since they form the composite primary key.
        QCOMPARE(hasKey(tab.grid(), row), field(4) == "PRI"_L1);
        QCOMPARE(cellText(tab.grid(), row, AutoIncrement) == "1"_L1,
                 field(6).contains("auto_increment"_L1));
        QCOMPARE(checkBox(tab.grid(), row, Virtual)->isChecked(), field(6).contains("VIRTUAL"_L1));
        QCOMPARE(cellText(tab.grid(), row, Comment), field(8));
    }

    // What SHOW FULL COLUMNS cannot tell apart, the designer can.
    const auto defaults = [&](const QString &name) -> QString {
        for (const ColumnDefinition &c : loaded) {
            if (c.name == name)
                return c.defaultValue + " | "_L1 + c.defaultSql;
        }
        return QString();
    };
    // price's NULL is an SQL NULL, while note's is the string 'NULL'. part has no default at all,
    // so both parts are empty, and label's empty string keeps its quotes.
    QCOMPARE(defaults(u"price"_s), u"NULL | NULL"_s);
    QCOMPARE(defaults(u"part"_s), u" | "_s);
    QCOMPARE(defaults(u"label"_s), u"'' | ''"_s);
    QCOMPARE(defaults(u"note"_s), u"NULL | 'NULL'"_s);
    QCOMPARE(defaults(u"state"_s), u"a) | 'a)'"_s);
    QCOMPARE(defaults(u"changed"_s), u"current_timestamp() | current_timestamp()"_s);
    QCOMPARE(defaults(u"flags"_s), u"b'101' | b'101'"_s);
    // For the enum, the length holds the value list verbatim with its quote doubled, and the word
    // unsigned inside it does not set isUnsigned.
    QCOMPARE(loaded.at(3).length, u"'a)','b''c','unsigned'"_s);
    QVERIFY(!loaded.at(3).isUnsigned);
    QCOMPARE(loaded.at(5).onUpdate, u"current_timestamp()"_s);
    // Generated expressions and checks come back with the column name in backticks.
    QCOMPARE(loaded.at(6).generationExpression, u"`part` * 2"_s);
    QVERIFY(loaded.at(7).storedGenerated);
    QCOMPARE(loaded.at(11).columnCheck, u"`qty` > 0"_s);
    QVERIFY(loaded.at(12).invisible);

    QCOMPARE(tab.grid()->currentRow(), 0);
    QVERIFY(!tab.designer->isDirty());
    QCOMPARE(tab.title(), u"Design: fixture"_s);
}

// Each loaded column, written back as it was loaded, leaves the table byte-identical.
void tst_TableDesigner::loadKeepsEveryColumnAsItIs()
{
    // A database of its own, because every column of this fixture is altered.
    ScratchDatabase db(u"designer_copy"_s);
    QVERIFY(db.isValid());
    QVERIFY(db.exec(fixtureDdl));
    Tab tab(db.name(), fixtureTable, &m_bridge);
    QTRY_COMPARE_WITH_TIMEOUT(tab.grid()->rowCount(), 13, 20000);

    const QString before = showCreateTable(m_bridge, db.name(), fixtureTable);
    QVERIFY(!before.isEmpty());
    // Each column is written back on its own and SHOW CREATE TABLE is compared after each one, so
    // a change can be traced to the row that caused it.
    for (int row = 0; row < tab.grid()->rowCount(); ++row) {
        const ColumnDefinition column = tab.fields()->columnAt(row);
        QCOMPARE(column, tab.fields()->loadedColumns().at(row));
        const QString alter = u"ALTER TABLE `%1`.`fixture` MODIFY COLUMN %2"_s.arg(
            db.name(), columnDefinitionSql(column));
        QVERIFY2(m_bridge.executeUpdateSync(alter, {}),
                 qPrintable(alter + " -> "_L1 + m_bridge.lastError()));
        QCOMPARE(showCreateTable(m_bridge, db.name(), fixtureTable), before);
    }
}

void tst_TableDesigner::dirtyMark()
{
    Tab tab(m_db->name(), fixtureTable, &m_bridge);
    QTRY_COMPARE_WITH_TIMEOUT(tab.grid()->rowCount(), 13, 20000);

    // Marking dirty twice adds the prefix only once.
    tab.designer->setDirty(true);
    tab.designer->setDirty(true);
    QCOMPARE(tab.title(), u"* Design: fixture"_s);
    QVERIFY(tab.designer->isDirty());
    tab.designer->setDirty(false);
    QCOMPARE(tab.title(), u"Design: fixture"_s);

    // A title rewritten to "*" with no space after it still loses the mark on setDirty(false).
    tab.designer->setDirty(true);
    tab.tabs.setTabText(0, u"*Design: fixture"_s);
    tab.designer->setDirty(false);
    QCOMPARE(tab.title(), u"Design: fixture"_s);

    // Edits on the Fields page mark the design; selecting rows does not.
    tab.grid()->setCurrentCell(2, Name);
    QVERIFY(!tab.designer->isDirty());
    // Only edits to a cell, a checkbox or a type combo set the mark; a change of the current row
    // alone does not.
    tab.grid()->item(2, Comment)->setText(u"changed"_s);
    QVERIFY(tab.designer->isDirty());
    QCOMPARE(tab.title(), u"* Design: fixture"_s);
    tab.designer->setDirty(false);
    checkBox(tab.grid(), 1, NotNull)->toggle();
    QVERIFY(tab.designer->isDirty());
    tab.designer->setDirty(false);
    typeCombo(tab.grid(), 1)->setCurrentText(u"bigint"_s);
    QVERIFY(tab.designer->isDirty());
}

// The connection is held while the tab opens and closes, so the load's result arrives after
// the designer is gone.
void tst_TableDesigner::closedDuringLoadIsNeverTouched()
{
    // held tells the test that the exclusive job owns the connection, and hold keeps the job
    // there, so the designer's load has to queue behind it.
    QSemaphore hold;
    QSemaphore held;
    QFuture<void> busy = m_bridge.runExclusive([&](BridgeSession &) {
        held.release();
        hold.acquire();
    });
    held.acquire();

    auto tab = std::make_unique<Tab>(m_db->name(), fixtureTable, &m_bridge);
    QSignalSpy started(&m_bridge, &DatabaseBridge::queryExecuted);
    QTest::qWait(0); // the designer starts its loads
    QPointer<TableDesigner> designer = tab->designer;
    // The page is removed from the tabs and then deleted; the QPointer turning null shows that the
    // designer is gone before its load can answer.
    tab->tabs.removeTab(0);
    delete designer;
    QVERIFY(!designer);

    hold.release();
    busy.waitForFinished();
    // Waits for every pool task, the queued load included, before the checks.
    QThreadPool::globalInstance()->waitForDone();
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), 20000); // the load did run on the server
    // processEvents delivers anything the finished load queued; getting past it without touching
    // the deleted designer, and with no tab, is the pass condition.
    QCoreApplication::processEvents();
    QCOMPARE(tab->tabs.count(), 0);
}

void tst_TableDesigner::staleResultsAreDropped()
{
    // beginGeneration starts a new generation, and results watched under an older one are dropped,
    // including the second one from that generation. A result whose receiver was destroyed is
    // dropped as well, so of four queries only 'new' is recorded.
    QObject receiver;
    DesignerLoads loads;
    QStringList applied;
    // Records the first cell of the first row, which is the selected literal.
    const auto record = [&applied](const QueryResult &result) {
        applied.append(result.rows.value(0).value(0).toString());
    };
    loads.beginGeneration();
    loads.watch<QueryResult>(m_bridge.executeNativeQuery(u"SELECT 'old'"_s), &receiver, record);
    loads.watch<QueryResult>(m_bridge.executeNativeQuery(u"SELECT 'same generation'"_s), &receiver,
                             record);
    loads.beginGeneration();
    loads.watch<QueryResult>(m_bridge.executeNativeQuery(u"SELECT 'new'"_s), &receiver, record);
    {
        // gone is destroyed at the closing brace, before the waits below.
        QObject gone;
        loads.watch<QueryResult>(m_bridge.executeNativeQuery(u"SELECT 'receiver gone'"_s), &gone,
                                 record);
    }
    QThreadPool::globalInstance()->waitForDone();
    QTRY_COMPARE(applied, QStringList{u"new"_s});
    // A second check after processEvents confirms that no late delivery adds a dropped result.
    QCoreApplication::processEvents();
    QCOMPARE(applied, QStringList{u"new"_s});
}

void tst_TableDesigner::commentEditsAreUnsavedChanges()
{
    // The prompts object takes the message boxes, so updateTableComment never blocks on one.
    ScriptedPrompts prompts;
    Tab tab(m_db->name(), fixtureTable, &m_bridge);
    auto *editor = tab.designer->findChild<QPlainTextEdit *>(u"tableCommentEditor"_s);
    QVERIFY(editor);
    QTRY_COMPARE_WITH_TIMEOUT(editor->toPlainText(), u"the fixture"_s, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(tab.grid()->rowCount(), 13, 20000);
    QVERIFY(!tab.designer->isDirty());

    editor->setPlainText(u"typed, not written"_s);
    QVERIFY(tab.designer->isDirty());
    QCOMPARE(tab.title(), u"* Design: fixture"_s);
    // Putting back the loaded text clears the mark, so the dirty state follows a comparison with
    // the loaded comment and not just the fact that something was typed.
    editor->setPlainText(u"the fixture"_s);
    QVERIFY(!tab.designer->isDirty());
    QCOMPARE(tab.title(), u"Design: fixture"_s);

    // invokeMethod calls the slot by its name; with the text unchanged, it only shows an
    // information box.
    QVERIFY(QMetaObject::invokeMethod(tab.designer, "updateTableComment"));
    QCOMPARE(prompts.log.last(), u"information|No Changes|Table comment is unchanged."_s);

    // Written at once: the mark goes, and the server has the text exactly.
    const QString comment = u"it's a \\ \"?\" comment"_s;
    // The comment mixes a quote, a backslash, double quotes and a question mark, so the write has
    // to escape it exactly.
    editor->setPlainText(comment);
    QVERIFY(tab.designer->isDirty());
    QVERIFY(QMetaObject::invokeMethod(tab.designer, "updateTableComment"));
    QTRY_COMPARE_WITH_TIMEOUT(prompts.log.value(prompts.log.size() - 1),
                              u"information|Success|Table comment updated."_s, 20000);
    QVERIFY(!tab.designer->isDirty());
    QCOMPARE(tab.title(), u"Design: fixture"_s);
    const QueryResult stored = query(
        m_bridge, u"SELECT TABLE_COMMENT FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' "
                  "AND TABLE_NAME = 'fixture'"_s.arg(m_db->name()));
    QCOMPARE(stored.rows.value(0).value(0).toString(), comment);
    // The preview shows the table with its new comment.
    SqlCodeEditor *preview = tab.designer->findChild<SqlPreviewPage *>()->editor();
    // In the preview the quote is doubled and the backslash appears twice.
    QTRY_VERIFY_WITH_TIMEOUT(
        preview->toPlainText().endsWith("COMMENT='it''s a \\\\ \"?\" comment'"_L1), 20000);
    // Restores the comment so that later tests on the shared fixture read "the fixture" again.
    QVERIFY(m_db->exec(u"ALTER TABLE fixture COMMENT 'the fixture'"_s));
}

// Names with a backtick, a quote, a question mark and a backslash are read and written as
// they are; so is a default with a backslash.
void tst_TableDesigner::oddNames()
{
    ScriptedPrompts prompts;
    // table is the raw name; quotedTable doubles its backtick for use inside backticks in SQL.
    const QString table = u"we`ird'?\\"_s;
    const QString quotedTable = u"we``ird'?\\"_s;
    // After C++ escaping, the server receives 'a\\b', which it stores as a\b; the grid shows that
    // value at row 1.
    QVERIFY(m_db->exec(u"CREATE TABLE `%1` (`a``b` int PRIMARY KEY, `it's` varchar(9) "
                       "DEFAULT 'a\\\\b')"_s.arg(quotedTable)));
    Tab tab(m_db->name(), table, &m_bridge);
    QTRY_COMPARE_WITH_TIMEOUT(tab.grid()->rowCount(), 2, 20000);
    QCOMPARE(cellText(tab.grid(), 0, Name), u"a`b"_s);
    QCOMPARE(cellText(tab.grid(), 1, Name), u"it's"_s);
    QCOMPARE(cellText(tab.grid(), 1, Default), u"a\\b"_s);

    const QString before = showCreateTable(m_bridge, m_db->name(), quotedTable);
    // Writing both columns back must leave SHOW CREATE TABLE exactly as it was.
    for (int row = 0; row < 2; ++row) {
        const QString alter = u"ALTER TABLE `%1`.`%2` MODIFY COLUMN %3"_s.arg(
            m_db->name(), quotedTable, columnDefinitionSql(tab.fields()->columnAt(row)));
        QVERIFY2(m_bridge.executeUpdateSync(alter, {}), qPrintable(m_bridge.lastError()));
    }
    QCOMPARE(showCreateTable(m_bridge, m_db->name(), quotedTable), before);

    auto *editor = tab.designer->findChild<QPlainTextEdit *>(u"tableCommentEditor"_s);
    editor->setPlainText(u"odd?"_s);
    QVERIFY(QMetaObject::invokeMethod(tab.designer, "updateTableComment"));
    QTRY_COMPARE_WITH_TIMEOUT(prompts.log.value(prompts.log.size() - 1),
                              u"information|Success|Table comment updated."_s, 20000);
    QVERIFY(showCreateTable(m_bridge, m_db->name(), quotedTable).endsWith("COMMENT='odd?'"_L1));

    // A failed write is reported with the server's text and keeps the edit pending.
    QVERIFY(m_db->exec(u"DROP TABLE `%1`"_s.arg(quotedTable)));
    // With the table dropped, this write fails, and the failure prompt carries the server's text.
    editor->setPlainText(u"gone"_s);
    QVERIFY(QMetaObject::invokeMethod(tab.designer, "updateTableComment"));
    QTRY_VERIFY_WITH_TIMEOUT(
        prompts.log.value(prompts.log.size() - 1).startsWith("critical|Update Failed|"_L1), 20000);
    QVERIFY(prompts.log.last().contains("doesn't exist"_L1));
    QVERIFY(tab.designer->isDirty());
}

// Opened on a connection the server has cut, and that cannot be opened again for now (its
// account is locked), the designer's first read fails. The designer says so, with the reason,
// instead of showing the table without columns, and has nothing to save; once the connection can
// be opened, its Reload or a designer opened anew shows the columns.
void tst_TableDesigner::unreadDesignIsNeverShownEmpty()
{
    ScriptedPrompts prompts;
    ScratchAccount account;
    QVERIFY(account.isValid());
    DatabaseBridge bridge;
    QVERIFY(bridge.connectSync(account.connectionInfo()).ok());
    // cut locks the account so that any reconnect is refused, then ends this bridge's server
    // session so that its next query finds the session gone.
    const auto cut = [&] {
        return account.setLocked(true) && TestDatabase::endSession(bridge.serverConnectionId());
    };
    QVERIFY(cut());
    // The designer runs on the cut bridge, so its first reads fail.
    Tab tab(m_db->name(), fixtureTable, &bridge);
    auto *loads = tab.designer->findChild<DesignerLoads *>();
    SqlCodeEditor *preview = tab.designer->findChild<SqlPreviewPage *>()->editor();
    // Waits until the preview has some text and DesignerLoads reports that no load is pending.
    QTRY_VERIFY_WITH_TIMEOUT(!preview->toPlainText().isEmpty() && loads->idle(), 20000);

    QVERIFY(!tab.designer->isDirty());
    // A save on a design that was never read shows one critical prompt and writes nothing.
    QVERIFY(QMetaObject::invokeMethod(tab.designer, "saveChanges"));
    QCOMPARE(prompts.log.size(), 1);
    QVERIFY2(prompts.log.first().startsWith(u"critical|Save Failed|The design of "_s),
             qPrintable(prompts.log.first()));
    auto *failure = tab.designer->findChild<QLabel *>(u"designerLoadFailureText"_s);
    QVERIFY(failure && failure->isVisibleTo(tab.designer));
    // The reason is the connection's: the loss, when the read of the columns was the first to
    // find the session gone, else the server's refusal of the new session, when the read of
    // another page came first and left the connection closed. The designer's reads go on the
    // connection in whatever order they get it.
    const QString reason = failure->text();
    QVERIFY2(reason.contains(u"Connection lost"_s) || reason.contains(u"Lost connection"_s) ||
                 reason.contains(u"gone away"_s) ||
                 (reason.startsWith(u"Lỗi kết nối MySQL: "_s) && reason.contains(u"locked"_s)),
             qPrintable(reason));
    // The prompt ends with the failure label's text on a line of its own.
    QVERIFY(prompts.log.first().endsWith(u'\n' + failure->text()));
    // While the failure is shown, the page tabs and the Save button are hidden.
    QVERIFY(!tab.designer->findChild<QTabWidget *>(u"designerTabs"_s)->isVisibleTo(tab.designer));
    QVERIFY(!tab.designer->findChild<DesignerToolBar *>()->saveButton()->isVisibleTo(tab.designer));

    // Reload, then a designer opened anew.
    QVERIFY(account.setLocked(false));
    auto *reload = tab.designer->findChild<QPushButton *>(u"designerLoadFailureReload"_s);
    QVERIFY(reload);
    // Reload reads again, and the failure view gives way to the pages with the design still clean.
    QTest::mouseClick(reload, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tab.grid()->rowCount(), 13, 20000);
    QVERIFY(!failure->isVisibleTo(tab.designer));
    QVERIFY(tab.designer->findChild<QTabWidget *>(u"designerTabs"_s)->isVisibleTo(tab.designer));
    QVERIFY(tab.designer->findChild<DesignerToolBar *>()->saveButton()->isVisibleTo(tab.designer));
    QVERIFY(!tab.designer->isDirty());
    // Cut again so that a newly opened designer meets the same failure; the scope destroys it
    // before the unlock.
    QVERIFY(cut());
    {
        Tab failed(m_db->name(), fixtureTable, &bridge);
        auto *text = failed.designer->findChild<QLabel *>(u"designerLoadFailureText"_s);
        QTRY_VERIFY_WITH_TIMEOUT(text->isVisibleTo(failed.designer), 20000);
    }
    // Once unlocked, a designer opened anew reads all 13 columns.
    QVERIFY(account.setLocked(false));
    Tab reopened(m_db->name(), fixtureTable, &bridge);
    QTRY_COMPARE_WITH_TIMEOUT(reopened.grid()->rowCount(), 13, 20000);
}

QTEST_MAIN(tst_TableDesigner)
#include "tst_TableDesigner.moc"
