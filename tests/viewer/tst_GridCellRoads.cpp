// Every road into a cell of the data grid, with the server as the judge: keys typed faster than
// the editor opens, typings that end where they started (refused, undone, left with Escape,
// edited back), the program's own clipboard form pasted onto another column, and cells cleared
// with the Delete key, the "Delete Selected Row" button and the "Delete Record" menu entry. Each
// value is held to its column's rule, and a cell left as it was loaded sends nothing.
#include "DataTableViewer.h"
#include "EditableSqlModel.h"
#include "GridTab.h"

#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWindow>

namespace {

// Posts the keys of `text`, then Return, to the window at once, as a busy window gets the keys of
// a quick typist: all of them wait in the queue, and each goes to whichever widget has the focus
// when its turn comes.
void postTyping(QWindow *window, const QString &text)
{
    const auto post = [window](int key, const QString &keyText) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(window, new QKeyEvent(type, key, Qt::NoModifier, keyText));
    };
    for (const QChar c : text)
        post(c.toUpper().unicode(), QString(c)); // Qt's key codes of letters and digits
    post(Qt::Key_Return, QStringLiteral("\r"));
}

// Cells of the loaded rows tinted as pending edits, as "row,column".
QStringList tintedCells(const EditableSqlModel &model)
{
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            if (model.index(row, column).data(Qt::BackgroundRole).isValid())
                cells.append(QStringLiteral("%1,%2").arg(row).arg(column));
        }
    }
    return cells;
}

// The UPDATE and DELETE statements among `statements`.
QStringList writes(const QStringList &statements)
{
    QStringList found;
    for (const QString &statement : statements) {
        if (statement.startsWith(QLatin1String("UPDATE ")) ||
            statement.startsWith(QLatin1String("DELETE ")))
            found.append(statement);
    }
    return found;
}

} // namespace

class tst_GridCellRoads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keysComingTogether_data();
    void keysComingTogether();
    void cellsLeftAsLoadedSendNothing_data();
    void cellsLeftAsLoadedSendNothing();
    void ownFormPasteFollowsTheColumn_data();
    void ownFormPasteFollowsTheColumn();
    void clearedCellsFollowTheColumn_data();
    void clearedCellsFollowTheColumn();

private:
    QStringList serverRows(const QString &table, const QString &columns) const;
    QStringList sentSince(qsizetype before) const;
    bool setLaxMode();

    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<DatabaseBridge> m_bridge;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<ServerQueryLog> m_queryLog;
};

void tst_GridCellRoads::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(QStringLiteral("gridroads"));
    QVERIFY(m_db->isValid());
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
    m_queryLog = std::make_unique<ServerQueryLog>();
    QVERIFY(m_queryLog->isValid());
}

void tst_GridCellRoads::init()
{
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void tst_GridCellRoads::cleanup()
{
    m_prompts.reset();
    QVERIFY(
        m_bridge->executeNativeQuerySync(QStringLiteral("SET SESSION sql_mode = DEFAULT")).ok());
}

QStringList tst_GridCellRoads::serverRows(const QString &table, const QString &columns) const
{
    return serverTableRows(m_db->name(), table, columns);
}

QStringList tst_GridCellRoads::sentSince(qsizetype before) const
{
    return m_queryLog->statementsOf(m_bridge->serverConnectionId()).mid(before);
}

// A server that stores another value with a warning where a strict one refuses the statement:
// what the grid sends is then all that stands between the user and a value nobody typed.
bool tst_GridCellRoads::setLaxMode()
{
    return m_bridge->executeNativeQuerySync(QStringLiteral("SET SESSION sql_mode = ''")).ok();
}

void tst_GridCellRoads::keysComingTogether_data()
{
    QTest::addColumn<QList<QPoint>>("cells"); // (column, row), the first one current
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("stored"); // id|t|b + 0 after the save

    const QString text = QStringLiteral("hello");
    const QString bits = QStringLiteral("0x0A");
    QTest::newRow("text_one_cell")
        << QList<QPoint>{{1, 1}} << text << QStringList{"1|a|1", "2|hello|2", "3|c|3"};
    QTest::newRow("text_three_cells") << QList<QPoint>{{1, 0}, {1, 1}, {1, 2}} << text
                                      << QStringList{"1|hello|1", "2|hello|2", "3|hello|3"};
    QTest::newRow("bit_one_cell") << QList<QPoint>{{2, 1}} << bits
                                  << QStringList{"1|a|1", "2|b|10", "3|c|3"};
    QTest::newRow("bit_three_cells") << QList<QPoint>{{2, 2}, {2, 0}, {2, 1}} << bits
                                     << QStringList{"1|a|10", "2|b|10", "3|c|10"};
}

// Keys that reach the window before the cell editor has opened are kept, in order: with one
// cell selected and with several, in text and BIT columns.
void tst_GridCellRoads::keysComingTogether()
{
    QFETCH(QList<QPoint>, cells);
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE OR REPLACE TABLE typing (id INT PRIMARY KEY, t VARCHAR(20) NULL, b BIT(8) NULL);"
        "INSERT INTO typing VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3)")));
    GridTab tab(m_db->name(), QStringLiteral("typing"), m_bridge.get());
    QVERIFY(QTest::qWaitForWindowActive(&tab.viewer()));
    QVERIFY(tab.waitIdle());
    QSignalSpy messages(&tab.viewer(), &DataTableViewer::statusMessage);
    tab.select(cells);
    tab.grid()->setFocus();
    postTyping(tab.viewer().windowHandle(), typed);
    QCoreApplication::processEvents(); // every key, before anything else that waits
    QTRY_VERIFY(!tab.editor());
    for (const QPoint cell : std::as_const(cells))
        QCOMPARE(tab.shown(cell.y(), cell.x()), typed);
    QCOMPARE(lastMessage(messages), QString());
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    QCOMPARE(serverRows(QStringLiteral("typing"), QStringLiteral("id, t, b + 0")), stored);
}

void tst_GridCellRoads::cellsLeftAsLoadedSendNothing_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("refused_typing") << "refused_typing";
    QTest::newRow("undone_typing") << "undone_typing";
    QTest::newRow("typing_left_with_escape") << "escaped_typing";
    QTest::newRow("typing_cleared_in_not_null_cells") << "cleared_typing";
    QTest::newRow("edited_back") << "edited_back";
    QTest::newRow("undone_paste") << "undone_paste";
    QTest::newRow("undone_clearing") << "undone_clearing";
}

// A cell whose value is the one loaded is no pending change, however it came back to it: nothing
// is tinted and Apply sends nothing, so a change another session made meanwhile stays.
void tst_GridCellRoads::cellsLeftAsLoadedSendNothing()
{
    QFETCH(QString, road);
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE OR REPLACE TABLE kept (id INT PRIMARY KEY, b12 BIT(12) NULL, ni INT NOT NULL, "
        "t VARCHAR(10) NULL);"
        "INSERT INTO kept VALUES (1, 0x000, 1, 'a'), (2, 0xFFF, 2, 'b'), (3, NULL, 3, 'c')")));
    GridTab tab(m_db->name(), QStringLiteral("kept"), m_bridge.get());
    QVERIFY(QTest::qWaitForWindowActive(&tab.viewer()));
    QVERIFY(tab.waitIdle());
    const QList<QPoint> bitCells{{1, 0}, {1, 1}, {1, 2}};
    // Types into the selected cells at an ordinary pace and leaves the editor with Return (or
    // `leave`).
    const auto typeTogether = [&tab](const QList<QPoint> &cells, const QString &text,
                                     bool clearAtTheEnd, Qt::Key leave = Qt::Key_Return) {
        tab.select(cells);
        tab.press(Qt::Key(text.front().toUpper().unicode()));
        QLineEdit *editor = nullptr;
        QTRY_VERIFY((editor = tab.editor()) && editor->hasFocus() && !editor->hasSelectedText());
        QTest::keyClicks(editor, text.mid(1));
        if (clearAtTheEnd) {
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_Backspace);
        }
        QTest::keyClick(editor, leave);
        QTRY_VERIFY(!tab.editor());
    };

    if (road == QLatin1String("refused_typing")) {
        QSignalSpy messages(&tab.viewer(), &DataTableViewer::statusMessage);
        typeTogether(bitCells, QStringLiteral("zz"), false);
        QVERIFY2(lastMessage(messages).startsWith(QLatin1String("Row 1, column 'b12' cannot hold "
                                                                "'zz'")),
                 qPrintable(lastMessage(messages)));
    } else if (road == QLatin1String("undone_typing")) {
        typeTogether(bitCells, QStringLiteral("5"), false);
        QCOMPARE(tab.shown(2, 1), QStringLiteral("0x0005"));
        tab.press(Qt::ControlModifier | Qt::Key_Z);
    } else if (road == QLatin1String("escaped_typing")) {
        typeTogether({{2, 0}, {2, 1}, {2, 2}}, QStringLiteral("4567"), false, Qt::Key_Escape);
        QCOMPARE(tab.shown(2, 2), QStringLiteral("3"));
    } else if (road == QLatin1String("cleared_typing")) {
        typeTogether({{2, 0}, {2, 1}, {2, 2}}, QStringLiteral("9"), true);
    } else if (road == QLatin1String("edited_back")) {
        QVERIFY(tab.type(1, 3, QStringLiteral("z")));
        QVERIFY(tab.type(1, 3, QStringLiteral("b")));
        QVERIFY(tab.type(1, 2, QStringLiteral("7")));
        QVERIFY(tab.type(1, 2, QStringLiteral("2"))); // the text of the number loaded
        QVERIFY(tab.type(1, 1, QStringLiteral("1")));
        QVERIFY(tab.type(1, 1, QStringLiteral("4095")));
    } else if (road == QLatin1String("undone_paste")) {
        QApplication::clipboard()->setText(QStringLiteral("9\t9\tz\n9\t9\tz"));
        tab.pasteAt(0, 1);
        QCOMPARE(tab.shown(1, 3), QStringLiteral("z"));
        tab.press(Qt::ControlModifier | Qt::Key_Z);
    } else {
        tab.select({{3, 0}, {3, 1}, {1, 0}, {1, 1}});
        tab.press(Qt::Key_Delete);
        QCOMPARE(tab.shown(1, 3), QStringLiteral("(null)"));
        tab.press(Qt::ControlModifier | Qt::Key_Z);
    }
    QCOMPARE(tab.shown(1, 1), QStringLiteral("0x0FFF"));
    QCOMPARE(tintedCells(*tab.model()), QStringList());
    QVERIFY(!tab.model()->hasChanges());

    QVERIFY(m_db->exec(
        QStringLiteral("UPDATE kept SET b12 = 0x123, ni = 22, t = 'other' WHERE id = 2")));
    const qsizetype before = m_queryLog->statementsOf(m_bridge->serverConnectionId()).size();
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->log, QStringList());
    QCOMPARE(writes(sentSince(before)), QStringList());
    QCOMPARE(
        serverRows(QStringLiteral("kept"), QStringLiteral("id, IFNULL(b12 + 0, 'NULL'), ni, t")),
        QStringList({"1|0|1|a", "2|291|22|other", "3|NULL|3|c"}));
}

void tst_GridCellRoads::ownFormPasteFollowsTheColumn_data()
{
    QTest::addColumn<QPoint>("copied");   // (column, row) of the copied cell in `copies`
    QTest::addColumn<int>("pastedInto");  // the column of `pasted` it is pasted on
    QTest::addColumn<QString>("refusal"); // the paste's refusal; empty: pasted
    QTest::addColumn<QString>("sent");    // the SET of the UPDATE sent
    QTest::addColumn<QString>("stored");  // the row after the save

    const QString before = QStringLiteral("1|7|7|'x'|7");
    QTest::newRow("bit64_too_wide_for_bit8")
        << QPoint(1, 0) << 1
        << "Row 1, column 'b8' cannot hold 0xFFFFFFFFFFFFFFFF: its type bit(8) holds numbers up "
           "to 255."
        << QString() << before;
    QTest::newRow("blob_into_bit8")
        << QPoint(2, 0) << 1
        << "Row 1, column 'b8' cannot hold 0x68656C6C6F: its type bit(8) holds numbers up to 255."
        << QString() << before;
    QTest::newRow("null_into_not_null_int")
        << QPoint(3, 0) << 2
        << "Row 1, column 'nn' cannot be empty: the column is NOT NULL, and its type int(11) has "
           "no empty value."
        << QString() << before;
    // A NOT NULL text column takes the empty text a NULL is on the plain-text clipboard.
    QTest::newRow("null_into_not_null_text") << QPoint(3, 0) << 3 << QString() << "SET `t` = ''"
                                             << "1|7|7|''|7";
    QTest::newRow("bit64_that_fits_bit8") << QPoint(1, 1) << 1 << QString() << "SET `b8` = X'01'"
                                          << "1|1|7|'x'|7";
    QTest::newRow("null_into_nullable_bit") << QPoint(3, 0) << 4 << QString() << "SET `nb` = NULL"
                                            << "1|7|7|'x'|NULL";
    // Into a column of another kind a BIT goes as the text its cell shows, never as its bytes:
    // the lax server stores the text 0x41 as 0 with a warning, as for that text typed or pasted.
    QTest::newRow("bit8_into_varchar") << QPoint(4, 0) << 3 << QString() << "SET `t` = '0x41'"
                                       << "1|7|7|'0x41'|7";
    QTest::newRow("bit8_into_int") << QPoint(4, 0) << 2 << QString() << "SET `nn` = '0x41'"
                                   << "1|7|0|'x'|7";
}

// A cell copied in the grid and pasted on another column, in the program's own clipboard form
// (NULL apart from '', bytes as bytes), is held to the rule a typed or plain-text value is: a
// value the column cannot hold is refused whole, naming the cell, before anything is pending, and
// bytes pasted on a column that holds no bytes are the text their cell showed.
void tst_GridCellRoads::ownFormPasteFollowsTheColumn()
{
    QFETCH(QPoint, copied);
    QFETCH(int, pastedInto);
    QFETCH(QString, refusal);
    QFETCH(QString, sent);
    QFETCH(QString, stored);
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE OR REPLACE TABLE copies (id INT PRIMARY KEY, b64 BIT(64) NULL, bl BLOB NULL, "
        "n INT NULL, b8 BIT(8) NULL);"
        "INSERT INTO copies VALUES (1, 0xFFFFFFFFFFFFFFFF, 'hello', NULL, 0x41), "
        "(2, 1, NULL, 1, NULL);"
        "CREATE OR REPLACE TABLE pasted (id INT PRIMARY KEY, b8 BIT(8) NOT NULL, "
        "nn INT NOT NULL, t VARCHAR(5) NOT NULL, nb BIT(8) NULL);"
        "INSERT INTO pasted VALUES (1, 7, 7, 'x', 7)")));
    QVERIFY(setLaxMode());
    {
        GridTab tab(m_db->name(), QStringLiteral("copies"), m_bridge.get());
        QVERIFY(tab.waitIdle());
        tab.select({copied});
        tab.press(Qt::ControlModifier | Qt::Key_C);
    }
    GridTab tab(m_db->name(), QStringLiteral("pasted"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    const qsizetype before = m_queryLog->statementsOf(m_bridge->serverConnectionId()).size();
    tab.pasteAt(0, pastedInto);
    if (!refusal.isEmpty()) {
        QCOMPARE(m_prompts->log,
                 QStringList(QStringLiteral("warning|Paste Error|Nothing was pasted. ") + refusal));
        QCOMPARE(tintedCells(*tab.model()), QStringList());
    }
    tab.save();
    QVERIFY(tab.waitIdle());
    const QStringList updates = writes(sentSince(before));
    if (sent.isEmpty()) {
        QCOMPARE(updates, QStringList());
    } else {
        QCOMPARE(m_prompts->log, QStringList());
        QCOMPARE(updates.size(), 1);
        QVERIFY2(updates[0].contains(QLatin1String(" ") + sent + QLatin1String(" WHERE ")),
                 qPrintable(updates[0]));
    }
    QCOMPARE(serverRows(QStringLiteral("pasted"),
                        QStringLiteral("id, b8 + 0, nn, QUOTE(t), IFNULL(nb + 0, 'NULL')")),
             QStringList{stored});
}

void tst_GridCellRoads::clearedCellsFollowTheColumn_data()
{
    QTest::addColumn<QString>("road");        // key, button or menu
    QTest::addColumn<QList<QPoint>>("cells"); // (column, row); a whole row when empty
    QTest::addColumn<QString>("message");     // the status bar's last
    QTest::addColumn<QStringList>("sent");    // the UPDATE and DELETE statements
    QTest::addColumn<QStringList>("stored");

    const QStringList loaded{"1|5|5|'x'|'y'|b", "2|5|5|'x'|'y'|b", "3|5|5|'x'|'y'|b"};
    for (const char *road : {"key", "button", "menu"}) {
        QTest::addRow("%s_cells_of_a_row", road)
            << road << QList<QPoint>{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}
            << "Row 1, column 'nn' cannot be empty: the column is NOT NULL, and its type int(11) "
               "has no empty value. The values of 2 such cells were left unchanged."
            << QStringList{"UPDATE `%1`.`cleared` SET `n` = NULL, `t` = '', `b` = X'' WHERE "
                           "`id` = '1'"}
            << QStringList{"1|NULL|5|''|''|b", loaded[1], loaded[2]};
        QTest::addRow("%s_primary_key", road)
            << road << QList<QPoint>{{0, 2}}
            << "Row 3, column 'id' cannot be empty: the column is NOT NULL, and its type int(11) "
               "has no empty value. The value was left unchanged."
            << QStringList() << loaded;
        QTest::addRow("%s_whole_row", road)
            << road << QList<QPoint>() << QString()
            << QStringList{"DELETE FROM `%1`.`cleared` WHERE `id` = '2'"}
            << QStringList{loaded[0], loaded[2]};
    }
}

// Single cells cleared with the Delete key, the "Delete Selected Row" button or the "Delete
// Record" menu entry are NULL in nullable columns and, in NOT NULL ones, what a cell cleared in
// its editor is: '' where the type has an empty value, else refused, naming the cell, and left
// as it was. NULL never goes to a NOT NULL column. A wholly selected row is deleted.
void tst_GridCellRoads::clearedCellsFollowTheColumn()
{
    QFETCH(QString, road);
    QFETCH(QList<QPoint>, cells);
    QFETCH(QString, message);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, stored);
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE OR REPLACE TABLE cleared (id INT PRIMARY KEY, n INT NULL, nn INT NOT NULL, "
        "t VARCHAR(5) NOT NULL, b BLOB NOT NULL, e ENUM('a','b') NOT NULL);"
        "INSERT INTO cleared VALUES (1, 5, 5, 'x', 'y', 'b'), (2, 5, 5, 'x', 'y', 'b'), "
        "(3, 5, 5, 'x', 'y', 'b')")));
    QVERIFY(setLaxMode());
    GridTab tab(m_db->name(), QStringLiteral("cleared"), m_bridge.get());
    QVERIFY(tab.waitIdle());
    QSignalSpy messages(&tab.viewer(), &DataTableViewer::statusMessage);
    const qsizetype before = m_queryLog->statementsOf(m_bridge->serverConnectionId()).size();
    if (cells.isEmpty()) {
        tab.grid()->selectRow(1);
        m_prompts->questionAnswers = {QMessageBox::Yes};
    } else {
        tab.select(cells);
    }
    if (road == QLatin1String("key")) {
        tab.press(Qt::Key_Delete);
    } else if (road == QLatin1String("button")) {
        tab.button(QStringLiteral("Delete Selected Row"))->click();
    } else {
        m_prompts->menuChoices = {QStringLiteral("Delete Record")};
        tab.viewer().showTableContextMenu(QPoint(), tab.grid()->currentIndex());
    }
    QVERIFY(tab.waitIdle());
    tab.save();
    QVERIFY(tab.waitIdle());
    QCOMPARE(m_prompts->entries(QStringLiteral("critical")), QStringList());
    QCOMPARE(m_prompts->entries(QStringLiteral("warning")), QStringList());
    QStringList messageTexts;
    for (const QList<QVariant> &shown : std::as_const(messages))
        messageTexts.append(shown.at(0).toString());
    if (!message.isEmpty())
        QVERIFY2(messageTexts.contains(message), qPrintable(messageTexts.join(u'\n')));
    QStringList expected;
    for (const QString &statement : std::as_const(sent))
        expected.append(statement.arg(m_db->name()));
    QCOMPARE(writes(sentSince(before)), expected);
    QCOMPARE(serverRows(QStringLiteral("cleared"), QStringLiteral("id, IFNULL(n, 'NULL'), nn, "
                                                                  "QUOTE(t), QUOTE(b), e")),
             stored);
}

QTEST_MAIN(tst_GridCellRoads)
#include "tst_GridCellRoads.moc"
