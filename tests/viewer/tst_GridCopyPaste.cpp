// Values that go through the data grid's copy and paste, its editors and the save after them,
// with the server as the judge: a YEAR keeps the digits the server wrote, also when it comes from
// a query tab; a FLOAT is copied as a text the server reads back as the same float; the plain
// text of rows keeps a cell with a line end or a tab whole, for a spreadsheet and for the paste;
// a BIT takes the number typed; and an empty cell, pasted or left by a cleared editor, in a
// column whose type has no empty value stands for NULL, or is refused where the column takes no
// NULL.
#include "DataTableViewer.h"
#include "EditableSqlModel.h"
#include "GridTab.h"
#include "QueryExecution.h"
#include "QueryWidget.h"
#include "SqlCodeEditor.h"

#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Text read as a spreadsheet program reads tab-separated text: by Python's csv module in tab
// mode. One list of cells per row.
QList<QStringList> readAsTabSeparated(const QString &text)
{
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"), QStringLiteral("import csv, io, json, sys\n"
                                              "text = sys.stdin.buffer.read().decode('utf-8')\n"
                                              "rows = csv.reader(io.StringIO(text, newline=''), "
                                              "delimiter='\\t')\n"
                                              "sys.stdout.write(json.dumps(list(rows)))\n")});
    python.write(text.toUtf8());
    python.closeWriteChannel();
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {
            {QStringLiteral("python failed: ") + QString::fromUtf8(python.readAllStandardError())}};
    QList<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}

// The columns named by messages of the form "Row 1, column 'c' ...".
QStringList namedColumns(const QList<QList<QVariant>> &messages)
{
    static const QRegularExpression column(QStringLiteral("^Row \\d+, column '([^']*)'"));
    QStringList names;
    for (const QList<QVariant> &message : messages)
        names.append(column.match(message.value(0).toString()).captured(1));
    return names;
}

} // namespace

class tst_GridCopyPaste : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void yearsKeepTheDigitsTheServerWrote();
    void yearsCopiedFromAQueryTab();
    void emptyCellsPastedIntoAColumn_data();
    void emptyCellsPastedIntoAColumn();
    void copiedNullRowsPasteAsNull();
    void bitClearedInItsEditor();
    void bitCellsClearedTogether_data();
    void bitCellsClearedTogether();
    void floatsCopiedStoreTheSameFloat_data();
    void floatsCopiedStoreTheSameFloat();
    void cellsOfSeveralLinesStayInTheirRow();
    void bitsTypedAsNumbers_data();
    void bitsTypedAsNumbers();
    void bitCellsTypedTogether();
    void bitsPastedAsNumbers_data();
    void bitsPastedAsNumbers();
    void cellsClearedInTheirEditor_data();
    void cellsClearedInTheirEditor();

private:
    // One line per row in the order of the first column: the columns' values joined by "|",
    // as the server gives `columns` (SQL expressions) for each.
    QStringList serverRows(const QString &table, const QString &columns) const;

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<DatabaseBridge> m_bridge;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

void tst_GridCopyPaste::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("gridpaste"));
    QVERIFY(m_db->isValid());
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
}

void tst_GridCopyPaste::init()
{
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void tst_GridCopyPaste::cleanup()
{
    m_prompts.reset();
    QVERIFY(
        m_bridge->executeNativeQuerySync(QStringLiteral("SET SESSION sql_mode = DEFAULT")).ok());
}

QStringList tst_GridCopyPaste::serverRows(const QString &table, const QString &columns) const
{
    return serverTableRows(m_db->name(), table, columns);
}

// The year 0000 arrives as the number 0, which sent back as '0' is the year 2000. The grid
// shows, copies and saves it as 0000, also in a row edited beside it and in a key.
void tst_GridCopyPaste::yearsKeepTheDigitsTheServerWrote()
{
    QVERIFY(
        m_db->exec(QStringLiteral("CREATE TABLE years (id INT PRIMARY KEY, y YEAR, n VARCHAR(10));"
                                  "INSERT INTO years VALUES (1, 0, 'zero'), (2, 1999, 'late'), "
                                  "(3, NULL, 'none');"
                                  "CREATE TABLE year_keys (y YEAR PRIMARY KEY, n VARCHAR(10));"
                                  "INSERT INTO year_keys VALUES (0, 'zero'), (2000, 'two')")));
    const QString years = QStringLiteral("id, IFNULL(y + 0, 'NULL'), n");
    {
        GridTab tab(m_db->name(), QStringLiteral("years"), m_bridge.get());
        QVERIFY(tab.waitIdle());
        QCOMPARE(QStringList({tab.shown(0, 1), tab.shown(1, 1), tab.shown(2, 1)}),
                 QStringList({"0000", "1999", "(null)"}));
        tab.copyRow(0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1\t0000\tzero"));
        tab.addRow();
        tab.pasteAt(3, 0);
        QVERIFY(tab.type(3, 0, QStringLiteral("4")));
        QCOMPARE(tab.shown(3, 1), QStringLiteral("0000"));
        QVERIFY(tab.type(0, 2, QStringLiteral("edited")));
        tab.save();
        QVERIFY(tab.waitIdle());
        QCOMPARE(m_prompts->log, QStringList());
        QCOMPARE(serverRows(QStringLiteral("years"), years),
                 QStringList({"1|0|edited", "2|1999|late", "3|NULL|none", "4|0|zero"}));
        QCOMPARE(tab.shown(3, 1), QStringLiteral("0000")); // the page read again
    }
    {
        // A row is found by its key as loaded, 0000, not 2000: when it is edited and when it is
        // deleted.
        GridTab tab(m_db->name(), QStringLiteral("year_keys"), m_bridge.get());
        QVERIFY(tab.waitIdle());
        QCOMPARE(tab.shown(0, 0), QStringLiteral("0000"));
        QVERIFY(tab.type(0, 1, QStringLiteral("edited")));
        tab.save();
        QVERIFY(tab.waitIdle());
        QCOMPARE(m_prompts->log, QStringList());
        QCOMPARE(serverRows(QStringLiteral("year_keys"), QStringLiteral("y + 0, n")),
                 QStringList({"0|edited", "2000|two"}));
        tab.grid()->selectRow(0);
        m_prompts->questionAnswers = {QMessageBox::Yes};
        tab.press(Qt::Key_Delete);
        QVERIFY(tab.waitIdle());
        QCOMPARE(m_prompts->entries(QStringLiteral("critical")), QStringList());
        QCOMPARE(serverRows(QStringLiteral("year_keys"), QStringLiteral("y + 0, n")),
                 QStringList({"2000|two"}));
    }
}

void tst_GridCopyPaste::emptyCellsPastedIntoAColumn_data()
{
    QTest::addColumn<QString>("column");  // how the table's column v is defined
    QTest::addColumn<QString>("sqlMode"); // the grid's session's; empty: the server's default
    QTest::addColumn<QString>("stored");  // QUOTE(HEX(v)) of the row saved; empty: refused

    const QString lax = QStringLiteral("''");
    QTest::newRow("bit_nullable") << "BIT(1) NULL" << QString() << "NULL";
    QTest::newRow("int_nullable") << "INT NULL" << QString() << "NULL";
    QTest::newRow("date_nullable") << "DATE NULL" << QString() << "NULL";
    QTest::newRow("timestamp_nullable") << "TIMESTAMP NULL" << QString() << "NULL";
    QTest::newRow("year_nullable") << "YEAR NULL" << QString() << "NULL";
    QTest::newRow("point_nullable") << "POINT NULL" << QString() << "NULL";
    QTest::newRow("enum_nullable") << "ENUM('a','b') NULL" << QString() << "NULL";
    QTest::newRow("enum_nullable_lax") << "ENUM('a','b') NULL" << lax << "NULL";
    // Refused by the grid: a server in a lax mode (and any server for BIT) would store 0, a zero
    // date or an invalid member.
    QTest::newRow("json_nullable") << "JSON NULL" << QString() << "NULL";
    for (const char *type : {"BIT(1)", "INT", "DATE", "YEAR", "ENUM('a','b')", "JSON"}) {
        const QString column = QString::fromLatin1(type) + QStringLiteral(" NOT NULL");
        QTest::addRow("%s_not_null", type) << column << QString() << QString();
        QTest::addRow("%s_not_null_lax", type) << column << lax << QString();
    }
    QTest::newRow("timestamp_not_null")
        << "TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP" << QString() << QString();
    // Types that hold '' as a value of their own keep it.
    QTest::newRow("enum_with_empty_member") << "ENUM('','a') NULL" << QString() << "''";
    QTest::newRow("varchar_nullable") << "VARCHAR(5) NULL" << QString() << "''";
    QTest::newRow("varchar_not_null") << "VARCHAR(5) NOT NULL" << QString() << "''";
    QTest::newRow("blob_nullable") << "BLOB NULL" << QString() << "''";
    QTest::newRow("blob_not_null") << "BLOB NOT NULL" << QString() << "''";
    QTest::newRow("set_nullable") << "SET('a','b') NULL" << QString() << "''";
    QTest::newRow("set_not_null_lax") << "SET('a','b') NOT NULL" << lax << "''";
}

// A row copied elsewhere (or whose clipboard kept only its text) carries a NULL as an empty
// field. In a nullable column with no empty value it is saved as NULL; text, binary and SET
// columns keep ''. A NOT NULL column without an empty value takes none: the paste is refused
// whole, naming the cell, and nothing is sent.
void tst_GridCopyPaste::emptyCellsPastedIntoAColumn()
{
    QFETCH(QString, column);
    QFETCH(QString, sqlMode);
    QFETCH(QString, stored);
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    QVERIFY(m_db->exec(
        QStringLiteral("CREATE OR REPLACE TABLE pasted (id INT PRIMARY KEY, v %1)").arg(column)));
    if (!sqlMode.isEmpty())
        QVERIFY(
            m_bridge->executeNativeQuerySync(QStringLiteral("SET SESSION sql_mode = ") + sqlMode)
                .ok());
    GridTab tab(m_db->name(), QStringLiteral("pasted"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    QCOMPARE(tab.model()->rowCount(), 1); // the empty table's new row
    const qsizetype sentBefore = queryLog.statementsOf(m_bridge->serverConnectionId()).size();
    QApplication::clipboard()->setText(QStringLiteral("7\t\n"));
    tab.pasteAt(0, 0);
    tab.save();
    QVERIFY(tab.waitIdle());
    const QStringList rows =
        serverRows(QStringLiteral("pasted"), QStringLiteral("id, QUOTE(HEX(v))"));
    if (!stored.isEmpty()) {
        QCOMPARE(m_prompts->log, QStringList());
        QCOMPARE(rows, QStringList({QStringLiteral("7|") + stored}));
        return;
    }
    QCOMPARE(m_prompts->log.size(), 1);
    QVERIFY2(m_prompts->log[0].startsWith(
                 QLatin1String("warning|Paste Error|Nothing was pasted. Row 1, column 'v' cannot "
                               "be empty: the column is NOT NULL, and its type ")),
             qPrintable(m_prompts->log[0]));
    QVERIFY(!tab.model()->hasUnsavedValues()); // not even the id
    QCOMPARE(rows, QStringList());
    QCOMPARE(queryLog.statementsOf(m_bridge->serverConnectionId()).mid(sentBefore), QStringList());
}

// Rows holding NULL in nullable BIT, TIMESTAMP and INT columns, copied in the grid and pasted
// as new rows, are saved with their NULLs, and a '' beside them stays ''.
void tst_GridCopyPaste::copiedNullRowsPasteAsNull()
{
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE null_rows (id INT PRIMARY KEY, b BIT(1) NULL, wide BIT(64) NULL, "
        "ts TIMESTAMP NULL, i INT NULL, t VARCHAR(5) NULL);"
        "INSERT INTO null_rows VALUES (1, NULL, NULL, NULL, NULL, NULL), "
        "(2, b'1', NULL, NULL, NULL, '')")));
    GridTab tab(m_db->name(), QStringLiteral("null_rows"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    tab.grid()->selectAll();
    tab.press(Qt::ControlModifier | Qt::Key_C);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1\t\t\t\t\t\n2\t0x01\t\t\t\t"));
    tab.addRow();
    tab.pasteAt(2, 0);
    QVERIFY(tab.type(2, 0, QStringLiteral("3")));
    QVERIFY(tab.type(3, 0, QStringLiteral("4")));
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    const QString values = QStringLiteral("id, QUOTE(HEX(b)), QUOTE(HEX(wide)), QUOTE(ts), "
                                          "QUOTE(i), QUOTE(t)");
    QCOMPARE(serverRows(QStringLiteral("null_rows"), values),
             QStringList({"1|NULL|NULL|NULL|NULL|NULL", "2|'1'|NULL|NULL|NULL|''",
                          "3|NULL|NULL|NULL|NULL|NULL", "4|'1'|NULL|NULL|NULL|''"}));
}

// A query tab shows and copies a YEAR as the server wrote it, as the data grid does: 0000 (not
// 0, which pasted into the grid would be saved as the year 2000) and two digits for YEAR(2).
void tst_GridCopyPaste::yearsCopiedFromAQueryTab()
{
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE query_years (id INT PRIMARY KEY, y YEAR, "
                                      "y2 YEAR(2));"
                                      "INSERT INTO query_years VALUES (1, 0, 5), (2, 1999, NULL);"
                                      "CREATE TABLE pasted_years (id INT PRIMARY KEY, y YEAR)")));
    QueryWidget query(m_bridge.get(), QStringLiteral("local"),
                      {{QStringLiteral("local"), m_bridge.get()}}, m_db->name(), {m_db->name()});
    query.resize(900, 500);
    query.show();
    QSignalSpy finished(query.findChild<QueryExecution *>(), &QueryExecution::statementFinished);
    query.findChild<SqlCodeEditor *>()->setPlainText(
        QStringLiteral("SELECT y, y2 FROM query_years ORDER BY id"));
    for (QToolButton *button : query.findChildren<QToolButton *>()) {
        if (button->text() == QLatin1String(" Run"))
            button->click();
    }
    QVERIFY(finished.wait(20000));
    auto *results = query.findChild<QTableView *>();
    const QAbstractItemModel *shown = results->model();
    QCOMPARE(
        QStringList({shown->index(0, 0).data().toString(), shown->index(0, 1).data().toString(),
                     shown->index(1, 0).data().toString(), shown->index(1, 1).data().toString()}),
        QStringList({"0000", "05", "1999", "(null)"}));
    results->setFocus();
    results->setCurrentIndex(shown->index(0, 0));
    QTest::keyClick(results, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("0000"));

    GridTab tab(m_db->name(), QStringLiteral("pasted_years"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    tab.pasteAt(0, 1);
    QVERIFY(tab.type(0, 0, QStringLiteral("1")));
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    QCOMPARE(serverRows(QStringLiteral("pasted_years"), QStringLiteral("id, y + 0")),
             QStringList({"1|0"}));
}

// A BIT has no empty value: its editor cleared stands for NULL, and where the column takes no
// NULL the edit is refused, naming the cell, instead of saving X'', which the server stores as 0.
void tst_GridCopyPaste::bitClearedInItsEditor()
{
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE bits (id INT PRIMARY KEY, b BIT(8) NULL, "
                                      "nb BIT(8) NOT NULL);"
                                      "INSERT INTO bits VALUES (1, b'1', b'1')")));
    GridTab tab(m_db->name(), QStringLiteral("bits"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    QSignalSpy messages(&tab.viewer(), &DataTableViewer::statusMessage);
    QVERIFY(tab.type(0, 1, QString()));
    QVERIFY(tab.type(0, 2, QString()));
    QCOMPARE(tab.shown(0, 1), QStringLiteral("(null)"));
    QCOMPARE(tab.shown(0, 2), QStringLiteral("0x01"));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().at(0).toString(),
             QStringLiteral("Row 1, column 'nb' cannot be empty: the column is NOT NULL, and its "
                            "type bit(8) has no empty value. The value was left unchanged."));
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    QCOMPARE(serverRows(QStringLiteral("bits"), QStringLiteral("id, QUOTE(HEX(b)), HEX(nb)")),
             QStringList({"1|NULL|1"}));
}

// Cells typed together follow the editor's cell. Where the text ends empty, a BIT cell among them
// is NULL as its own editor would make it, or keeps its value where the column takes no NULL,
// instead of X'', which the server stores as 0; so does the editor's cell, which the typing's first
// keystroke filled.
void tst_GridCopyPaste::bitCellsClearedTogether_data()
{
    QTest::addColumn<QList<QPoint>>("cells"); // (column, row), the editor's cell first
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("stored");

    const QList<QPoint> textFirst{{1, 0}, {2, 0}, {2, 1}, {3, 0}, {3, 1}};
    const QStringList textFirstShown{"", "(null)", "0x01", "c", "(null)", "0x03"};
    const QString twoKept("Row 1, column 'nb' cannot be empty: the column is NOT NULL, and its "
                          "type bit(8) has no empty value. The values of 2 such cells were left "
                          "unchanged.");
    const QStringList textFirstStored{"1|''|NULL|1", "2|'c'|NULL|3"};
    QTest::newRow("return") << textFirst << true << textFirstShown << twoKept << textFirstStored;
    QTest::newRow("focus_moved_away")
        << textFirst << false << textFirstShown << twoKept << textFirstStored;
    QTest::newRow("not_null_bit_first") << QList<QPoint>{{3, 0}, {3, 1}, {2, 0}} << true
                                        << QStringList{"a", "(null)", "0x01", "c", "0x03", "0x03"}
                                        << twoKept << QStringList{"1|'a'|NULL|1", "2|'c'|'3'|3"};
}

void tst_GridCopyPaste::bitCellsClearedTogether()
{
    QFETCH(QList<QPoint>, cells);
    QFETCH(bool, byReturn);
    QFETCH(QStringList, shown);
    QFETCH(QString, message);
    QFETCH(QStringList, stored);
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE OR REPLACE TABLE typed_bits (id INT PRIMARY KEY, t VARCHAR(10) NULL, "
        "b BIT(8) NULL, nb BIT(8) NOT NULL);"
        "INSERT INTO typed_bits VALUES (1, 'a', b'1', b'1'), (2, 'c', b'11', b'11')")));
    GridTab tab(m_db->name(), QStringLiteral("typed_bits"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    QSignalSpy messages(&tab.viewer(), &DataTableViewer::statusMessage);
    EditableSqlModel *model = tab.model();
    tab.grid()->setCurrentIndex(model->index(cells.first().y(), cells.first().x()));
    for (const QPoint cell : cells.sliced(1))
        tab.grid()->selectionModel()->select(model->index(cell.y(), cell.x()),
                                             QItemSelectionModel::Select);
    tab.press(Qt::Key_X);
    QLineEdit *editor = nullptr;
    QTRY_VERIFY((editor = tab.grid()->viewport()->findChild<QLineEdit *>()) &&
                !editor->text().isEmpty() && !editor->hasSelectedText());
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Backspace);
    if (byReturn)
        QTest::keyClick(editor, Qt::Key_Return);
    else
        tab.grid()->setFocus();
    QTRY_VERIFY(!tab.grid()->viewport()->findChild<QLineEdit *>());
    QStringList rows;
    for (int row = 0; row < 2; ++row) {
        for (int column = 1; column < 4; ++column)
            rows.append(tab.shown(row, column));
    }
    QCOMPARE(rows, shown);
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.last().at(0).toString(), message);
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    QCOMPARE(serverRows(QStringLiteral("typed_bits"),
                        QStringLiteral("id, QUOTE(t), QUOTE(HEX(b)), HEX(nb)")),
             stored);
}

void tst_GridCopyPaste::floatsCopiedStoreTheSameFloat_data()
{
    QTest::addColumn<QString>("stored"); // the FLOAT column's value, as SQL
    QTest::addColumn<QString>("copied"); // its text on the clipboard
    QTest::addColumn<bool>("textOnly");  // pasted from the clipboard's plain text alone

    const struct
    {
        const char *name;
        const char *stored;
        const char *copied;
    } floats[] = {
        // The float's shortest text, 7.038531e-26, is read by the server as the float above.
        {"rounded_twice", "7.0385307e-26", "7.0385307e-26"},
        // Its shortest text, 3.4028235e+38, lies beyond the largest FLOAT for the server.
        {"largest", "3.4028234e+38", "3.4028234e+38"},
        {"denormal", "1e-40", "1e-40"},
    };
    for (const auto &value : floats) {
        QTest::addRow("%s_in_the_programs_form", value.name)
            << value.stored << value.copied << false;
        QTest::addRow("%s_as_text", value.name) << value.stored << value.copied << true;
    }
}

// A FLOAT copied in the grid and pasted into a new row is stored as the same float, whether the
// program's own clipboard form or only the plain text goes back.
void tst_GridCopyPaste::floatsCopiedStoreTheSameFloat()
{
    QFETCH(QString, stored);
    QFETCH(QString, copied);
    QFETCH(bool, textOnly);
    QVERIFY(m_db->exec(QStringLiteral("CREATE OR REPLACE TABLE floats (id INT PRIMARY KEY, "
                                      "f FLOAT NOT NULL);"
                                      "INSERT INTO floats VALUES (1, %1)")
                           .arg(stored)));
    GridTab tab(m_db->name(), QStringLiteral("floats"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    QCOMPARE(tab.shown(0, 1), copied);
    tab.copyRow(0);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1\t") + copied);
    if (textOnly)
        QApplication::clipboard()->setText(QApplication::clipboard()->text());
    tab.addRow();
    tab.pasteAt(1, 0);
    QVERIFY(tab.type(1, 0, QStringLiteral("2")));
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    const QStringList rows = serverRows(QStringLiteral("floats"), QStringLiteral("id, f + 0e0"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].section(u'|', 1), rows[0].section(u'|', 1));
}

// Copied rows whose cells hold line ends, tabs or quotes go to the plain-text clipboard so that a
// spreadsheet program reads each row as one row with every cell whole, and that text pasted into
// the grid gives the same rows again.
void tst_GridCopyPaste::cellsOfSeveralLinesStayInTheirRow()
{
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE lines_from (id INT PRIMARY KEY, t TEXT NULL, n VARCHAR(10) NOT NULL);"
        "CREATE TABLE lines_to LIKE lines_from;"
        "INSERT INTO lines_from VALUES (1, 'line one\\nline two', 'a'), (2, 'tab\\there', 'b'), "
        "(3, 'say \"hi\"', 'c'), (4, 'windows\\r\\nline', 'd'), (5, '\"starts quoted', 'e'), "
        "(6, 'plain', ''), (7, 'ends with a line\\n', 'g')")));
    {
        GridTab tab(m_db->name(), QStringLiteral("lines_from"), m_bridge.get());
        QVERIFY(tab.waitIdle());
        tab.grid()->selectAll();
        tab.press(Qt::ControlModifier | Qt::Key_C);
    }
    const QString text = QApplication::clipboard()->text();
    QCOMPARE(readAsTabSeparated(text), QList<QStringList>({{"1", "line one\nline two", "a"},
                                                           {"2", "tab\there", "b"},
                                                           {"3", "say \"hi\"", "c"},
                                                           {"4", "windows\r\nline", "d"},
                                                           {"5", "\"starts quoted", "e"},
                                                           {"6", "plain", ""},
                                                           {"7", "ends with a line\n", "g"}}));

    // As another program gives it back: the text alone.
    QApplication::clipboard()->setText(text);
    GridTab tab(m_db->name(), QStringLiteral("lines_to"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    tab.pasteAt(0, 0);
    QCOMPARE(tab.model()->rowCount(), 7);
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    const QString columns = QStringLiteral("id, HEX(t), HEX(n)");
    QCOMPARE(serverRows(QStringLiteral("lines_to"), columns),
             serverRows(QStringLiteral("lines_from"), columns));
}

void tst_GridCopyPaste::bitsTypedAsNumbers_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");      // id|HEX(b1)|HEX(b8)|HEX(b64) after the save
    QTest::addColumn<QStringList>("refused"); // the columns that took nothing, as named

    // The row holds 1, 5 and 7 before.
    const QStringList one{"b1"};
    const QStringList all{"b1", "b8", "b64"};
    QTest::newRow("hex_odd_digits") << "0x3"
                                    << "1|1|3|3" << one;
    QTest::newRow("hex_leading_zeros") << "0x0003"
                                       << "1|1|3|3" << one;
    QTest::newRow("binary_digits") << "b'11'"
                                   << "1|1|3|3" << one;
    QTest::newRow("decimal") << "3"
                             << "1|1|3|3" << one;
    QTest::newRow("one") << "1"
                         << "1|1|1|1" << QStringList();
    QTest::newRow("zero") << "0"
                          << "1|0|0|0" << QStringList();
    QTest::newRow("past_8_bits") << "256"
                                 << "1|1|5|100" << QStringList{"b1", "b8"};
    QTest::newRow("largest_of_64_bits") << "0xFFFFFFFFFFFFFFFF"
                                        << "1|1|5|FFFFFFFFFFFFFFFF" << QStringList{"b1", "b8"};
    QTest::newRow("not_a_number") << "12z"
                                  << "1|1|5|7" << all;
    QTest::newRow("past_64_bits") << "18446744073709551616"
                                  << "1|1|5|7" << all;
}

// Text typed into a BIT cell is the number it writes, in the forms the grid shows and people
// write. A text that is none, or too large for the column, is refused at once, naming the cell,
// and the cell keeps its value: nothing of it is sent.
void tst_GridCopyPaste::bitsTypedAsNumbers()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QStringList, refused);
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE OR REPLACE TABLE typed_numbers (id INT PRIMARY KEY, b1 BIT(1) NOT NULL, "
        "b8 BIT(8) NULL, b64 BIT(64) NOT NULL);"
        "INSERT INTO typed_numbers VALUES (1, 1, 5, 7)")));
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    GridTab tab(m_db->name(), QStringLiteral("typed_numbers"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    const qsizetype sentBefore = queryLog.statementsOf(m_bridge->serverConnectionId()).size();
    QSignalSpy messages(&tab.viewer(), &DataTableViewer::statusMessage);
    for (int column = 1; column <= 3; ++column)
        QVERIFY(tab.type(0, column, typed));
    QCOMPARE(namedColumns(messages), refused);
    for (const QList<QVariant> &message : std::as_const(messages))
        QVERIFY2(
            message.value(0).toString().endsWith(QLatin1String(" The value was left unchanged.")),
            qPrintable(message.value(0).toString()));
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    QCOMPARE(serverRows(QStringLiteral("typed_numbers"),
                        QStringLiteral("id, HEX(b1), HEX(b8), HEX(b64)")),
             QStringList{stored});
    if (refused.size() == 3)
        QCOMPARE(queryLog.statementsOf(m_bridge->serverConnectionId()).mid(sentBefore),
                 QStringList());
}

// One number typed into several BIT cells at once: the editor shows what is typed and goes on
// from it (a typed 1 then 0 is ten), and every cell takes the number.
void tst_GridCopyPaste::bitCellsTypedTogether()
{
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE bits_together (id INT PRIMARY KEY, b8 BIT(8) NULL, b64 BIT(64) NOT NULL);"
        "INSERT INTO bits_together VALUES (1, 5, 7), (2, 6, 8)")));
    GridTab tab(m_db->name(), QStringLiteral("bits_together"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    EditableSqlModel *model = tab.model();
    tab.grid()->setCurrentIndex(model->index(0, 1));
    for (const QPoint cell : {QPoint(2, 0), QPoint(1, 1), QPoint(2, 1)})
        tab.grid()->selectionModel()->select(model->index(cell.y(), cell.x()),
                                             QItemSelectionModel::Select);
    tab.press(Qt::Key_1);
    QLineEdit *editor = nullptr;
    QTRY_VERIFY((editor = tab.grid()->viewport()->findChild<QLineEdit *>()) &&
                !editor->hasSelectedText());
    QCOMPARE(editor->text(), QStringLiteral("1"));
    QCOMPARE(tab.shown(1, 2), QStringLiteral("0x0000000000000001"));
    QTest::keyClick(editor, Qt::Key_0);
    QCOMPARE(tab.shown(1, 1), QStringLiteral("0x0A"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!tab.grid()->viewport()->findChild<QLineEdit *>());
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    QCOMPARE(serverRows(QStringLiteral("bits_together"), QStringLiteral("id, b8 + 0, b64 + 0")),
             QStringList({"1|10|10", "2|10|10"}));
}

void tst_GridCopyPaste::bitsPastedAsNumbers_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QStringList>("stored"); // id|b8 + 0 after the save
    QTest::addColumn<QString>("refusal");    // the paste's refusal; empty: pasted

    QTest::newRow("numbers") << "2\tb'11'\n3\t0x0003\n4\t3\n5\t0x3"
                             << QStringList({"1|5", "2|3", "3|3", "4|3", "5|3"}) << QString();
    QTest::newRow("not_a_number")
        << "2\t3\n3\t12z" << QStringList({"1|5"})
        << "Row 3, column 'b8' cannot hold '12z': its type bit(8) takes a number, written as "
           "0x..., b'...' or in decimal digits.";
    QTest::newRow("too_large") << "2\t256" << QStringList({"1|5"})
                               << "Row 2, column 'b8' cannot hold 256: its type bit(8) holds "
                                  "numbers up to 255.";
}

// Text pasted into BIT cells is read as typed; a paste holding a text a BIT column cannot take is
// refused whole before any row is added.
void tst_GridCopyPaste::bitsPastedAsNumbers()
{
    QFETCH(QString, clipboard);
    QFETCH(QStringList, stored);
    QFETCH(QString, refusal);
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE OR REPLACE TABLE pasted_numbers (id INT PRIMARY KEY, b8 BIT(8) NOT NULL);"
        "INSERT INTO pasted_numbers VALUES (1, 5)")));
    GridTab tab(m_db->name(), QStringLiteral("pasted_numbers"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    QApplication::clipboard()->setText(clipboard);
    tab.addRow();
    tab.pasteAt(1, 0);
    if (refusal.isEmpty()) {
        QCOMPARE(m_prompts->log, QStringList());
    } else {
        QCOMPARE(m_prompts->log,
                 QStringList(QStringLiteral("warning|Paste Error|Nothing was pasted. ") + refusal));
        QVERIFY(!tab.model()->hasUnsavedValues());
    }
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(serverRows(QStringLiteral("pasted_numbers"), QStringLiteral("id, b8 + 0")), stored);
}

void tst_GridCopyPaste::cellsClearedInTheirEditor_data()
{
    QTest::addColumn<QString>("column");  // how the table's column v is defined
    QTest::addColumn<QString>("value");   // what it holds before, as SQL
    QTest::addColumn<QString>("sqlMode"); // the grid's session's; empty: the server's default
    QTest::addColumn<QString>("stored");  // QUOTE(v) after the save; empty: refused, unchanged

    const QString lax = QStringLiteral("''");
    const struct
    {
        const char *name;
        const char *type;
        const char *value;
    } types[] = {{"int", "INT", "5"},
                 {"date", "DATE", "'2024-01-02'"},
                 {"year", "YEAR", "1999"},
                 {"enum", "ENUM('a','b')", "'b'"},
                 {"json", "JSON", "'{\"a\": 1}'"}};
    for (const auto &type : types) {
        for (const QString &mode : {QString(), lax}) {
            const char *suffix = mode.isEmpty() ? "" : "_lax";
            QTest::addRow("%s_nullable%s", type.name, suffix)
                << QStringLiteral("%1 NULL").arg(QLatin1String(type.type))
                << QString::fromLatin1(type.value) << mode << "NULL";
            QTest::addRow("%s_not_null%s", type.name, suffix)
                << QStringLiteral("%1 NOT NULL").arg(QLatin1String(type.type))
                << QString::fromLatin1(type.value) << mode << QString();
        }
    }
    // Types that hold '' as a value of their own keep it.
    QTest::newRow("varchar_not_null") << "VARCHAR(5) NOT NULL"
                                      << "'x'" << QString() << "''";
    QTest::newRow("blob_nullable") << "BLOB NULL"
                                   << "'x'" << QString() << "''";
    QTest::newRow("set_not_null_lax") << "SET('a','b') NOT NULL"
                                      << "'a'" << lax << "''";
    QTest::newRow("enum_with_empty_member") << "ENUM('','a') NOT NULL"
                                            << "'a'" << QString() << "''";
}

// A cell cleared in its editor follows the rule of a pasted empty cell: NULL where the column
// has no empty value and may hold NULL; where it takes no NULL the edit is refused, naming the
// cell, the cell keeps its value and nothing is sent. Text, binary and SET columns take ''.
void tst_GridCopyPaste::cellsClearedInTheirEditor()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, sqlMode);
    QFETCH(QString, stored);
    QVERIFY(m_db->exec(QStringLiteral("CREATE OR REPLACE TABLE cleared (id INT PRIMARY KEY, v %1);"
                                      "INSERT INTO cleared VALUES (1, %2)")
                           .arg(column, value)));
    const QStringList before =
        serverRows(QStringLiteral("cleared"), QStringLiteral("id, QUOTE(v)"));
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    if (!sqlMode.isEmpty())
        QVERIFY(
            m_bridge->executeNativeQuerySync(QStringLiteral("SET SESSION sql_mode = ") + sqlMode)
                .ok());
    GridTab tab(m_db->name(), QStringLiteral("cleared"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    const qsizetype sentBefore = queryLog.statementsOf(m_bridge->serverConnectionId()).size();
    QSignalSpy messages(&tab.viewer(), &DataTableViewer::statusMessage);
    QVERIFY(tab.type(0, 1, QString()));
    const QList<QList<QVariant>> refusals = messages;
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    const QStringList rows = serverRows(QStringLiteral("cleared"), QStringLiteral("id, QUOTE(v)"));
    if (!stored.isEmpty()) {
        QCOMPARE(refusals.size(), 0);
        QCOMPARE(rows, QStringList({QStringLiteral("1|") + stored}));
        return;
    }
    QCOMPARE(refusals.size(), 1);
    const QString message = refusals.first().at(0).toString();
    QVERIFY2(message.startsWith(QLatin1String("Row 1, column 'v' cannot be empty: the column is "
                                              "NOT NULL, and its type ")) &&
                 message.endsWith(QLatin1String(" has no empty value. The value was left "
                                                "unchanged.")),
             qPrintable(message));
    QCOMPARE(rows, before);
    QCOMPARE(queryLog.statementsOf(m_bridge->serverConnectionId()).mid(sentBefore), QStringList());
}

QTEST_MAIN(tst_GridCopyPaste)
#include "tst_GridCopyPaste.moc"
