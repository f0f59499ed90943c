#include "GridClipboard.h"

#include <QMimeData>
#include <QTest>

#include <memory>

using Rows = QList<QList<QString>>;
using Positions = QList<GridPosition>;

namespace {

// "row,column=value" per pasted cell, in plan order.
QStringList described(const QList<PasteCell> &cells)
{
    QStringList lines;
    for (const PasteCell &cell : cells)
        lines.append(QStringLiteral("%1,%2=%3")
                         .arg(cell.position.row)
                         .arg(cell.position.column)
                         .arg(cell.value.toString()));
    return lines;
}

CellGrid textGrid(const Rows &rows)
{
    CellGrid grid;
    for (const QList<QString> &row : rows) {
        QList<QVariant> cells;
        for (const QString &cell : row)
            cells.append(cell);
        grid.append(cells);
    }
    return grid;
}

} // namespace

class tst_GridClipboard : public QObject
{
    Q_OBJECT

private slots:
    void parsesGridText_data();
    void parsesGridText();
    void copiedGridKeepsNullAndBytes();
    void textChangedElsewhereIsReadAsText();
    void textQuotesCellsThatWouldSplit();
    void editorPastesOneCopiedCellAsItsText_data();
    void editorPastesOneCopiedCellAsItsText();
    void laysOutPastes_data();
    void laysOutPastes();
};

void tst_GridClipboard::parsesGridText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");
    QTest::newRow("empty") << "" << Rows();
    QTest::newRow("one_cell") << "a" << Rows({{"a"}});
    QTest::newRow("tabs_and_lines") << "a\tb\nc\td" << Rows({{"a", "b"}, {"c", "d"}});
    QTest::newRow("windows_line_ends_trailing") << "a\tb\r\nc\td\r\n\r\n"
                                                << Rows({{"a", "b"}, {"c", "d"}});
    QTest::newRow("lone_cr") << "a\rb" << Rows({{"a"}, {"b"}});
    QTest::newRow("empty_line_in_middle") << "a\n\nb" << Rows({{"a"}, {""}, {"b"}});
    QTest::newRow("empty_cells_kept") << "\ta\t\n\t" << Rows({{"", "a", ""}, {"", ""}});
    QTest::newRow("only_line_ends") << "\n\r\n" << Rows();
    // Cells in double quotes, as spreadsheet programs write a cell holding a tab, a line end or
    // a quote.
    QTest::newRow("quoted_line_feed") << "\"a\nb\"\tc" << Rows({{"a\nb", "c"}});
    QTest::newRow("quoted_cr_lf_kept") << "\"a\r\nb\"\r\n" << Rows({{"a\r\nb"}});
    QTest::newRow("quoted_tab") << "x\t\"p\tq\"" << Rows({{"x", "p\tq"}});
    QTest::newRow("doubled_quotes") << "\"say \"\"hi\"\"\"" << Rows({{"say \"hi\""}});
    QTest::newRow("quoted_empty_cell_at_the_end") << "a\n\"\"\n" << Rows({{"a"}, {""}});
    QTest::newRow("spreadsheet_rows") << "1\t\"line one\nline two\"\r\n2\tx\r\n"
                                      << Rows({{"1", "line one\nline two"}, {"2", "x"}});
    QTest::newRow("quote_inside_a_cell") << "a\"b\tc\"" << Rows({{"a\"b", "c\""}});
    QTest::newRow("text_after_the_closing_quote") << "\"a\"b\tc" << Rows({{"ab", "c"}});
    // Nothing closes the quote: it is a character like any other.
    QTest::newRow("unclosed_quote") << "\"abc\tdef\nx" << Rows({{"\"abc", "def"}, {"x"}});
}

void tst_GridClipboard::parsesGridText()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QCOMPARE(parseClipboardGrid(text), rows);
}

// Within the program a copy keeps NULL apart from '' and binary cells as bytes; the text for
// other programs follows the plain grid format.
void tst_GridClipboard::copiedGridKeepsNullAndBytes()
{
    const CellGrid grid = {{QStringLiteral("a"), QVariant(), QStringLiteral("c")},
                           {QStringLiteral(""), QByteArray("\x00\xff", 2), QByteArray()},
                           {QStringLiteral("x\ty"), qlonglong(42)}};
    const std::unique_ptr<QMimeData> data(clipboardGridMimeData(grid));
    QCOMPARE(data->text(), QStringLiteral("a\t\tc\n\t0x00FF\t0x\n\"x\ty\"\t42"));

    const CellGrid back = clipboardGridFromMimeData(data.get());
    QCOMPARE(back.size(), 3);
    QVERIFY(!back[0][1].isValid());
    QCOMPARE(back[1][0].typeId(), QMetaType::QString);
    QVERIFY(back[1][0].isValid());
    QCOMPARE(back[1][1].toByteArray(), QByteArray("\x00\xff", 2));
    QCOMPARE(back[1][2].typeId(), QMetaType::QByteArray);
    QVERIFY(back[1][2].toByteArray().isEmpty());
    QCOMPARE(back[2][0].toString(), QStringLiteral("x\ty"));
    QCOMPARE(back[2][1].toString(), QStringLiteral("42"));
}

void tst_GridClipboard::textChangedElsewhereIsReadAsText()
{
    const std::unique_ptr<QMimeData> data(
        clipboardGridMimeData({{QVariant(), QStringLiteral("b")}}));
    data->setText(QStringLiteral("p\tq"));
    const CellGrid grid = clipboardGridFromMimeData(data.get());
    QCOMPARE(grid, textGrid({{"p", "q"}}));

    QMimeData plain;
    plain.setText(QStringLiteral("\t"));
    const CellGrid empty = clipboardGridFromMimeData(&plain);
    QCOMPARE(empty, textGrid({{"", ""}})); // pasted empty cells are '', never NULL
    QVERIFY(empty[0][0].isValid());
}

// A cell holding a tab, a line end or a quote goes in quotes, its quotes doubled, and is read
// back whole; other cells, a quote inside them included, stand as they are only when they need no
// quotes.
void tst_GridClipboard::textQuotesCellsThatWouldSplit()
{
    const Rows rows = {{"plain", "two\nlines", "windows\r\nline", "lone\rcr"},
                       {"tab\there", "say \"hi\"", "\"", "\"starts"},
                       {"", " spaced ", "'single'", "end\n"}};
    const QString text = clipboardGridText(textGrid(rows));
    QCOMPARE(text, QStringLiteral("plain\t\"two\nlines\"\t\"windows\r\nline\"\t\"lone\rcr\"\n"
                                  "\"tab\there\"\t\"say \"\"hi\"\"\"\t\"\"\"\"\t\"\"\"starts\"\n"
                                  "\t spaced \t'single'\t\"end\n\""));
    QCOMPARE(parseClipboardGrid(text), rows);
}

void tst_GridClipboard::editorPastesOneCopiedCellAsItsText_data()
{
    QTest::addColumn<CellGrid>("copied");   // in the grid; none: only the text below
    QTest::addColumn<QString>("textAfter"); // the clipboard's text replaced since; null: kept
    QTest::addColumn<QString>("pasted");

    QTest::newRow("cell_with_quotes_and_a_tab")
        << CellGrid{{QStringLiteral("say \"hi\"\tthere")}} << QString() << "say \"hi\"\tthere";
    QTest::newRow("binary_cell") << CellGrid{{QByteArray("\x00\xff", 2)}} << QString() << "0x00FF";
    QTest::newRow("null_cell") << CellGrid{{QVariant()}} << QString() << "";
    QTest::newRow("two_cells") << CellGrid{{QStringLiteral("a\""), QStringLiteral("b")}}
                               << QString() << "\"a\"\"\"\tb";
    QTest::newRow("text_replaced_elsewhere") << CellGrid{{QStringLiteral("a")}} << "\"quoted\" word"
                                             << "\"quoted\" word";
    QTest::newRow("text_of_another_program") << CellGrid() << "\"quoted\" word"
                                             << "\"quoted\" word";
}

// An open cell editor pastes one cell copied in the grid as that cell's editor shows it, not in
// the quotes of the text form; anything else as the clipboard's text stands.
void tst_GridClipboard::editorPastesOneCopiedCellAsItsText()
{
    QFETCH(CellGrid, copied);
    QFETCH(QString, textAfter);
    QFETCH(QString, pasted);
    const std::unique_ptr<QMimeData> data(copied.isEmpty() ? new QMimeData
                                                           : clipboardGridMimeData(copied));
    if (!textAfter.isNull())
        data->setText(textAfter);
    QCOMPARE(clipboardTextForEditor(data.get()), pasted);
    QCOMPARE(clipboardTextForEditor(nullptr), QString());
}

void tst_GridClipboard::laysOutPastes_data()
{
    QTest::addColumn<Rows>("clipboard");
    QTest::addColumn<Positions>("targets");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("one_value_fills_all")
        << Rows({{"v"}}) << Positions({{0, 0}, {0, 2}, {1, 1}, {4, 0}, {4, 1}})
        << QStringList({"0,0=v", "0,2=v", "1,1=v", "4,0=v", "4,1=v"});
    QTest::newRow("same_count_in_reading_order")
        << Rows({{"a", "b"}, {"c", "d"}, {"e", "f"}})
        << Positions({{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}})
        << QStringList({"0,0=a", "0,1=b", "0,2=c", "1,0=d", "1,1=e", "1,2=f"});
    QTest::newRow("block_from_first_target") << Rows({{"a", "b"}, {"c"}}) << Positions({{5, 1}})
                                             << QStringList({"5,1=a", "5,2=b", "6,1=c"});
    QTest::newRow("block_drops_past_last_column")
        << Rows({{"a", "b", "c"}, {"d", "e", "f"}}) << Positions({{2, 1}, {2, 2}, {3, 1}})
        << QStringList({"2,1=a", "2,2=b", "3,1=d", "3,2=e"});
    QTest::newRow("single_value_single_target")
        << Rows({{"v"}}) << Positions({{1, 1}}) << QStringList({"1,1=v"});
    QTest::newRow("nothing_selected") << Rows({{"v"}}) << Positions() << QStringList();
}

// Over a grid of three columns.
void tst_GridClipboard::laysOutPastes()
{
    QFETCH(Rows, clipboard);
    QFETCH(Positions, targets);
    QFETCH(QStringList, cells);
    QCOMPARE(described(planGridPaste(textGrid(clipboard), targets, 3)), cells);
}

QTEST_MAIN(tst_GridClipboard)
#include "tst_GridClipboard.moc"
