/*
 * Runs TableChangeWriter against a scratch SQL database. Each test recreates the tables, and open
 * loads the first page of one table through the bridge into an EditableSqlModel; the writer then
 * saves, deletes or truncates through that same bridge. A second connection, m_observer, reads
 * back what another session sees. ScriptedPrompts records every message box as "kind|title|text"
 * and answers questions from questionAnswers. Signal spies count status messages, reload requests
 * and metadata changes, and waitIdle polls until the writer's background job ends. The tests cover
 * what reaches the server, what stays pending in the model, and when the whole transaction is
 * rolled back.
 */
#include "EditableSqlModel.h"
#include "TableChangeWriter.h"
#include "TablePageLoad.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// The log entry, without its kind, of the question asked before deleting two rows.
const QString kDeleted2 =
    QStringLiteral("Confirm Delete|Are you sure you want to delete 2 records?");

} // namespace

class tst_TableChangeWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void savesEditsAndNewRows();
    void saveOfEditsOnlyKeepsThePage();
    void editsMadeDuringASaveStayPending();
    void failedSaveKeepsEverything();
    void refusesWithoutUsableKey();
    void deletesSavedAndNewRows();
    void failedDeleteRollsBack();
    void deleteWithoutPrimaryKey();
    void truncates();

private:
    void open(const QString &table);
    void waitIdle() const;
    QStringList serverRows(const QString &table = QStringLiteral("people")) const;
    QModelIndex cell(int row, int column) const { return m_model->index(row, column); }

    std::unique_ptr<ScratchDatabase> m_db;
    // Session the writer and page loads use. It connects without a database name, so each request
    // names m_db's database itself.
    std::unique_ptr<DatabaseBridge> m_bridge;
    // A separate session, so rows it reads were committed and are not only visible inside the
    // writer's transaction.
    std::unique_ptr<DatabaseBridge> m_observer;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Parent of the model and writer, as a data tab would be. Resetting it deletes both and leaves
    // m_model and m_writer dangling until the next open.
    std::unique_ptr<QWidget> m_tab;
    EditableSqlModel *m_model = nullptr;
    TableChangeWriter *m_writer = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    std::unique_ptr<QSignalSpy> m_messages;
    std::unique_ptr<QSignalSpy> m_reloads;
    std::unique_ptr<QSignalSpy> m_metadata;
};

void tst_TableChangeWriter::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("writer"));
    QVERIFY(m_db->isValid());
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
    m_observer = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_observer, m_db->name()));
}

void tst_TableChangeWriter::init()
{
    // Recreated before every test so each starts from the same rows; child is dropped first
    // because it may reference people. Row 1 has bytes, row 2 an empty name and NULL data, and row
    // 3 a NULL name and empty bytes, so NULL and empty stay told apart. loose has no key at all.
    QVERIFY(m_db->exec(QStringLiteral(
        "DROP TABLE IF EXISTS child, people, loose;"
        "CREATE TABLE people (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(40), "
        "note VARCHAR(40) NOT NULL DEFAULT 'n', data VARBINARY(8)) ENGINE=InnoDB;"
        "INSERT INTO people VALUES (1, 'ann', 'x', X'01'), (2, '', 'y', NULL), "
        "(3, NULL, 'z', X'');"
        "CREATE TABLE loose (a INT, b TEXT) ENGINE=InnoDB; INSERT INTO loose VALUES (1, 'l')")));
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void tst_TableChangeWriter::cleanup()
{
    // The spies and the model tester watch objects owned by m_tab, so they are released first.
    m_reloads.reset();
    m_messages.reset();
    m_metadata.reset();
    m_tester.reset();
    m_tab.reset();
    m_prompts.reset();
}

// A model holding the table's first page, and a writer over it, as a data tab has them.
void tst_TableChangeWriter::open(const QString &table)
{
    // open may run twice in one test, so the previous tab and its watchers are dropped before a
    // new page is loaded.
    m_reloads.reset();
    m_messages.reset();
    m_metadata.reset();
    m_tester.reset();
    m_tab.reset();
    TablePageRequest request;
    request.database = m_db->name();
    request.table = table;
    request.recount = true;
    // Loads synchronously on the writer's own bridge, with the session to itself, before the model
    // exists.
    const TablePageResult bundle = m_bridge->runExclusiveSync(
        [&request](BridgeSession &session) { return loadTablePageSync(session, request); });
    QCOMPARE(bundle.rows.error, QString());
    QVERIFY(bundle.metadata);
    m_tab = std::make_unique<QWidget>();
    m_model = new EditableSqlModel(m_tab.get());
    // Checks the model's consistency through every change the tests and the writer make, failing
    // the test on a breach.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_model->setHeaders(bundle.metadata->columnNames, bundle.metadata->columnTypes);
    m_model->setRecords(bundle.rows.rows);
    m_writer = new TableChangeWriter(m_db->name(), table, m_bridge.get(), m_model, m_tab.get());
    // Keys as found among the shown columns; refusesWithoutUsableKey later replaces them.
    m_writer->setKeys(tableKeysOnGrid(*bundle.metadata, bundle.metadata->columnNames));
    m_messages = std::make_unique<QSignalSpy>(m_writer, &TableChangeWriter::statusMessage);
    m_reloads = std::make_unique<QSignalSpy>(m_writer, &TableChangeWriter::reloadRequested);
    m_metadata = std::make_unique<QSignalSpy>(m_writer, &TableChangeWriter::tableMetadataChanged);
}

void tst_TableChangeWriter::waitIdle() const
{
    // Polls for up to 20 seconds; a job still running after that fails the test.
    QVERIFY(QTest::qWaitFor([this] { return !m_writer->isRunning(); }, 20000));
}

// "id|name|note|data" per row, read by another session: NULL apart from '' and bytes as hex.
QStringList tst_TableChangeWriter::serverRows(const QString &table) const
{
    // QUOTE prints '' for an empty name and NULL for NULL. HEX of empty bytes gives "0x", while
    // NULL data makes CONCAT NULL and ends as 'NULL'. Row 3 as loaded reads "3|NULL|z|0x".
    const QueryResult result = m_observer->executeNativeQuerySync(
        QStringLiteral("SELECT id, QUOTE(name), note, IFNULL(CONCAT('0x', HEX(data)), 'NULL') "
                       "FROM %1 ORDER BY id")
            .arg(table));
    QStringList rows;
    for (const QList<QVariant> &row : result.rows) {
        QStringList cells;
        for (const QVariant &value : row)
            cells.append(value.toString());
        rows.append(cells.join(QLatin1Char('|')));
    }
    return rows;
}

void tst_TableChangeWriter::savesEditsAndNewRows()
{
    open(QStringLiteral("people"));
    QVERIFY(m_model->setData(cell(0, 1), QStringLiteral("")));    // 'ann' -> ''
    QVERIFY(m_model->setData(cell(1, 1), QVariant()));            // '' -> NULL
    QVERIFY(m_model->setData(cell(2, 1), QStringLiteral("zed"))); // NULL -> 'zed'
    QVERIFY(m_model->setData(cell(0, 3), QByteArray("\x00\xff", 2)));
    m_model->addEmptyRow();
    QVERIFY(m_model->setData(cell(3, 1), QStringLiteral("new")));
    QVERIFY(m_model->setData(cell(3, 3), QByteArray()));
    m_model->addEmptyRow(); // blank: the server numbers it and fills the defaults

    m_writer->submitChanges();
    QVERIFY(m_writer->isRunning());
    waitIdle();
    // No prompt at all: nothing was asked and no error was shown.
    QCOMPARE(m_prompts->log, QStringList());
    // Row 4 got note's default 'n' because only its name and data were set.
    QCOMPARE(serverRows(), QStringList({"1|''|x|0x00FF", "2|NULL|y|NULL", "3|'zed'|z|0x",
                                        "4|'new'|n|0x", "5|NULL|n|NULL"}));
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("Changes saved successfully."));
    // Inserted rows make the writer ask for one reload and report changed metadata. The model
    // drops them meanwhile and keeps the three loaded rows: five on the server minus the two
    // inserted.
    QCOMPARE(m_reloads->size(), 1);
    QCOMPARE(m_metadata->size(), 1);
    QVERIFY(!m_model->hasChanges());
    QCOMPARE(m_model->rowCount(), 3);
    // What was saved becomes the loaded value: row 2's name is now NULL and row 1's the empty
    // string.
    QCOMPARE(m_model->originalCellValue(1, 1), QVariant());
    QCOMPARE(m_model->originalCellValue(0, 1), QVariant(QStringLiteral("")));
}

void tst_TableChangeWriter::saveOfEditsOnlyKeepsThePage()
{
    open(QStringLiteral("people"));
    QVERIFY(m_model->setData(cell(2, 2), QStringLiteral("zz")));
    QVERIFY(m_model->setData(cell(2, 0), 30)); // the key itself: found by its loaded value
    bool after = false;
    // The callback runs once the save has finished.
    m_writer->submitChanges([&after] { after = true; });
    waitIdle();
    QVERIFY(after);
    QCOMPARE(serverRows().last(), QStringLiteral("30|NULL|zz|0x"));
    // Updates alone need no reload or metadata change, and the edited values stay on the page.
    QCOMPARE(m_reloads->size(), 0);
    QCOMPARE(m_metadata->size(), 0);
    QVERIFY(!m_model->hasChanges());
    QCOMPARE(m_model->index(2, 2).data().toString(), QStringLiteral("zz"));

    // Nothing to save: at once, without a statement.
    after = false;
    m_writer->submitChanges([&after] { after = true; });
    QVERIFY(after);
    QVERIFY(!m_writer->isRunning());
}

// The grid stays editable while a save runs: what the save sent becomes the loaded value, and
// what was typed meanwhile stays pending, also in a cell the save wrote. Rows being inserted
// cannot be edited until the save ends.
void tst_TableChangeWriter::editsMadeDuringASaveStayPending()
{
    open(QStringLiteral("people"));
    // A third session locks row 2 in an open transaction. The writer's update of it then blocks,
    // so the save keeps running while the test edits.
    DatabaseBridge locker;
    QVERIFY(TestDatabase::connect(locker, m_db->name()));
    QVERIFY(locker.executeScriptSync(
        QStringLiteral("START TRANSACTION; SELECT * FROM people WHERE id = 2 FOR UPDATE"), false));
    QVERIFY(m_model->setData(cell(0, 1), QStringLiteral("a1")));
    QVERIFY(m_model->setData(cell(1, 1), QStringLiteral("b1")));
    m_model->addEmptyRow();
    QVERIFY(m_model->setData(cell(3, 1), QStringLiteral("n1")));
    m_writer->submitChanges();
    QVERIFY(m_writer->isRunning());

    QVERIFY(m_model->setData(cell(0, 1), QStringLiteral("a2")));
    QVERIFY(m_model->setData(cell(2, 2), QStringLiteral("c2")));
    // The row being inserted refuses edits and cannot be removed while the save runs, so rowCount
    // stays 4.
    QVERIFY(!m_model->setData(cell(3, 1), QStringLiteral("changed")));
    QVERIFY(!(m_model->flags(cell(3, 1)) & Qt::ItemIsEditable));
    m_model->removeInsertedRow(3);
    QCOMPARE(m_model->rowCount(), 4);
    m_model->addEmptyRow();
    QVERIFY(m_model->setData(cell(4, 1), QStringLiteral("n2")));
    m_writer->submitChanges(); // ignored while one runs
    // A delete during the save is refused with busyText as a warning.
    m_writer->deleteRows({0});
    QCOMPARE(m_prompts->entries(QStringLiteral("warning")),
             QStringList({"Delete Error|" + TableChangeWriter::busyText()}));

    // Rolling back releases the lock, so the save can finish.
    QVERIFY(locker.executeScriptSync(QStringLiteral("ROLLBACK"), false));
    waitIdle();
    // The server holds only what was submitted: a1, b1 and n1, not a2, c2 or n2.
    QCOMPARE(serverRows(),
             QStringList({"1|'a1'|x|0x01", "2|'b1'|y|NULL", "3|NULL|z|0x", "4|'n1'|n|NULL"}));
    QCOMPARE(m_model->rowCount(), 4); // the saved new row left; the later one stays
    QCOMPARE(m_model->originalCellValue(0, 1).toString(), QStringLiteral("a1"));
    QCOMPARE(m_model->index(0, 1).data().toString(), QStringLiteral("a2"));
    // Both later edits stay pending, including cell (0,1), which the save also wrote. The row
    // added later is now row 3.
    QCOMPARE(m_model->modifiedValues().keys(), QList<QModelIndex>({cell(0, 1), cell(2, 2)}));
    QCOMPARE(m_model->insertedRows().keys(), QList<int>({3}));
    QCOMPARE(m_model->index(3, 1).data().toString(), QStringLiteral("n2"));
    QCOMPARE(m_reloads->size(), 0); // a reload would drop them
}

void tst_TableChangeWriter::failedSaveKeepsEverything()
{
    open(QStringLiteral("people"));
    QVERIFY(m_model->setData(cell(0, 1), QStringLiteral("changed")));
    m_model->addEmptyRow();
    QVERIFY(m_model->setData(cell(3, 0), 2)); // a key that exists
    m_writer->submitChanges();
    waitIdle();
    const QStringList errors = m_prompts->entries(QStringLiteral("critical"));
    QCOMPARE(errors.size(), 1);
    // Row 4 is the inserted row at index 3, whose id 2 already exists.
    QVERIFY2(errors[0].startsWith(QLatin1String("Save Error|Row 4: Query failed: Duplicate entry")),
             qPrintable(errors[0]));
    QVERIFY(errors[0].endsWith(QLatin1String("the transaction was rolled back.")));
    // Row 1's update was undone together with the failing insert, while the model still holds both
    // for a retry.
    QCOMPARE(serverRows().first(), QStringLiteral("1|'ann'|x|0x01"));
    QCOMPARE(m_model->index(0, 1).data().toString(), QStringLiteral("changed"));
    QCOMPARE(m_model->insertedRows().size(), 1);
    QVERIFY(m_model->setData(cell(3, 0), 4)); // unlocked again, ready for a retry
    m_writer->submitChanges();
    waitIdle();
    QCOMPARE(serverRows().last(), QStringLiteral("4|NULL|n|NULL"));
}

void tst_TableChangeWriter::refusesWithoutUsableKey()
{
    // loose has no primary key, so the writer refuses before starting a job.
    open(QStringLiteral("loose"));
    QVERIFY(m_model->setData(cell(0, 1), QStringLiteral("x")));
    m_writer->submitChanges();
    QVERIFY(!m_writer->isRunning());
    QCOMPARE(m_prompts->entries(QStringLiteral("warning")),
             QStringList({"Cannot Update|No primary key found for this table. Updates are "
                          "disabled to prevent data corruption."}));

    open(QStringLiteral("people"));
    // Keys naming id but set directly, not through tableKeysOnGrid, are unusable too, and the edit
    // stays pending.
    TableKeys unshownKey;
    unshownKey.primaryKeyColumns = {QStringLiteral("id")};
    m_writer->setKeys(unshownKey);
    QVERIFY(m_model->setData(cell(0, 1), QStringLiteral("x")));
    m_writer->submitChanges();
    QVERIFY(!m_writer->isRunning());
    QCOMPARE(m_prompts->entries(QStringLiteral("warning")).last(),
             QStringLiteral("Cannot Update|Could not resolve primary key columns for this table."));
    QCOMPARE(m_model->modifiedValues().size(), 1);
}

void tst_TableChangeWriter::deletesSavedAndNewRows()
{
    open(QStringLiteral("people"));
    m_model->addEmptyRow();
    QVERIFY(m_model->setData(cell(1, 2), QStringLiteral("kept pending")));
    // Answering No leaves both rows. The question counts the saved row and the new row together.
    m_prompts->questionAnswers = {QMessageBox::No};
    m_writer->deleteRows({0, 3});
    QCOMPARE(m_prompts->entries(QStringLiteral("question")), QStringList({kDeleted2}));
    QCOMPARE(m_model->rowCount(), 4);

    m_prompts->questionAnswers = {QMessageBox::Yes};
    m_writer->deleteRows({0, 3});
    QCOMPARE(m_model->rowCount(), 3); // the new row went at once
    waitIdle();
    QCOMPARE(serverRows(), QStringList({"2|''|y|NULL", "3|NULL|z|0x"}));
    // Saved row 1 is gone from the model too, and the pending note edit moved with its row to
    // index 0.
    QCOMPARE(m_model->rowCount(), 2);
    QCOMPARE(m_model->index(0, 0).data().toInt(), 2);
    QCOMPARE(m_model->index(0, 2).data().toString(), QStringLiteral("kept pending"));
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("2 records deleted."));
    QCOMPARE(m_metadata->size(), 1);
    QCOMPARE(m_reloads->size(), 0); // a pending edit is left

    // A row deleted by another session meanwhile: nothing is deleted.
    QVERIFY(m_db->exec(QStringLiteral("DELETE FROM people WHERE id = 3")));
    m_prompts->questionAnswers = {QMessageBox::Yes};
    // Rows 0 and 1 are ids 2 and 3. Id 3 is already gone, so the whole delete is rolled back and
    // id 2 stays.
    m_writer->deleteRows({0, 1});
    waitIdle();
    const QString error = m_prompts->entries(QStringLiteral("critical")).value(0);
    QVERIFY2(
        error.startsWith(QLatin1String("Delete Error|Failed to delete records: Row 2: no row")),
        qPrintable(error));
    QCOMPARE(serverRows(), QStringList({"2|''|y|NULL"}));
    QCOMPARE(m_model->rowCount(), 2);
}

void tst_TableChangeWriter::failedDeleteRollsBack()
{
    // Child row 1 references person 2, so deleting id 2 fails on the foreign key.
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE child (id INT PRIMARY KEY, person INT, FOREIGN KEY (person) REFERENCES "
        "people (id)) ENGINE=InnoDB; INSERT INTO child VALUES (1, 2)")));
    open(QStringLiteral("people"));
    m_prompts->questionAnswers = {QMessageBox::Yes};
    m_writer->deleteRows({1, 2}); // id 3 goes first, then id 2 is refused
    waitIdle();
    const QString error = m_prompts->entries(QStringLiteral("critical")).value(0);
    QVERIFY2(error.startsWith(QLatin1String("Delete Error|Failed to delete records: Row 2: Query "
                                            "failed: Cannot delete or update a parent row")),
             qPrintable(error));
    // Id 3, deleted first, is back: the server and the model still hold all three rows.
    QCOMPARE(serverRows().size(), 3);
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(m_reloads->size(), 0);
}

void tst_TableChangeWriter::deleteWithoutPrimaryKey()
{
    open(QStringLiteral("loose"));
    m_model->addEmptyRow();
    // Deleting a saved row of a keyless table is refused outright: only the warning is logged, no
    // question is asked and no row leaves, not even the new one.
    m_writer->deleteRows({0, 1});
    QCOMPARE(m_prompts->log, QStringList({"warning|Delete Error|Cannot delete saved records "
                                          "without primary keys."}));
    QCOMPARE(m_model->rowCount(), 2);

    m_prompts->questionAnswers = {QMessageBox::Yes};
    // A new row alone needs no key. After the question it is removed locally without a job, and
    // the message uses the singular.
    m_writer->deleteRows({1});
    QCOMPARE(m_prompts->entries(QStringLiteral("question")),
             QStringList({"Confirm Delete|Are you sure you want to delete 1 record?"}));
    QCOMPARE(m_model->rowCount(), 1);
    QVERIFY(!m_writer->isRunning());
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("1 record deleted."));
}

void tst_TableChangeWriter::truncates()
{
    open(QStringLiteral("people"));
    const QString question =
        QStringLiteral("warningQuestion|Truncate Table|Are you sure you want to TRUNCATE table "
                       "'people'?\n\nAll data will be permanently deleted!");
    m_prompts->questionAnswers = {QMessageBox::No};
    // confirmTruncate returns the answer to a warning question. No leaves the table as it is and
    // starts nothing.
    QVERIFY(!m_writer->confirmTruncate());
    QCOMPARE(m_prompts->log, QStringList({question}));
    QVERIFY(!m_writer->isRunning());
    QCOMPARE(serverRows().size(), 3);

    // This pending edit is discarded by the truncate, so the model ends with no changes.
    QVERIFY(m_model->setData(cell(0, 1), QStringLiteral("edit of a row about to go")));
    m_prompts->questionAnswers = {QMessageBox::Yes};
    QVERIFY(m_writer->confirmTruncate());
    m_writer->truncateTable();
    waitIdle();
    QCOMPARE(serverRows(), QStringList());
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("Table truncated successfully."));
    // Truncating is followed by exactly one reload request and one metadata change.
    QCOMPARE(m_reloads->size(), 1);
    QCOMPARE(m_metadata->size(), 1);
    QVERIFY(!m_model->hasChanges());
}

QTEST_MAIN(tst_TableChangeWriter)
#include "tst_TableChangeWriter.moc"
