// The SQL editor on a large script: how fast the highlighter colours it, and how long one
// keystroke in the middle of it takes, highlighting of its line included.
//   bench_highlight [megabytes]   (default 10)
#include "SqlCodeEditor.h"
#include "SqlHighlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// A script of the usual kinds of lines: table definitions, inserts with quoted strings and
// numbers, queries, comments.
QString script(qsizetype bytes)
{
    // Lines are added in a cycle of 8 until the size reaches `bytes`. The size counts UTF-16
    // units, but every character used here is ASCII, so it equals the UTF-8 byte count.
    QString text;
    // The extra 512 leaves room for the last line, which goes past the limit.
    text.reserve(bytes + 512);
    // i picks the kind of line (i % 8) and also supplies the numbers written into it.
    for (int i = 0; text.size() < bytes; ++i) {
        switch (i % 8) {
        case 0:
            text += u"-- orders of customer %1, imported from the old system\n"_s.arg(i);
            break;
        case 1:
            text +=
                u"CREATE TABLE IF NOT EXISTS `orders_%1` (id INT NOT NULL, total DECIMAL(10,2), "
                "note VARCHAR(200), placed DATETIME);\n"_s.arg(i);
            break;
        case 2:
        case 3:
        case 4:
            // Three lines in eight are INSERTs whose strings hold a doubled quote, double quotes
            // and "--". For i = 10: %1 = 10, %2 = 10 % 997 = 10 (so 10.50), %3 = 10 % 9 + 1 = 2
            // (the date 2024-01-02), and %4 = 11.
            text += u"INSERT INTO `orders` VALUES (%1, 'Customer %1', 'it''s \"fine\" -- really', "
                    "%2.50, '2024-01-0%3 10:00:00'), (%4, NULL, 'x', 0.5, NOW());\n"_s.arg(i)
                        .arg(i % 997)
                        .arg(i % 9 + 1)
                        .arg(i + 1);
            break;
        case 5:
            text += u"SELECT o.id, COUNT(*) AS n, SUM(o.total) FROM orders o LEFT JOIN customers c "
                    "ON c.id = o.customer WHERE o.total > 100 GROUP BY o.id # report\n"_s;
            break;
        case 6:
            text += u"UPDATE orders SET note = CONCAT(note, ' checked') WHERE id BETWEEN %1 AND "
                    "%2;\n"_s.arg(i)
                        .arg(i + 50);
            break;
        // Case 7 adds an empty line.
        default:
            text += u"\n"_s;
            break;
        }
    }
    return text;
}

// Reads the clock in milliseconds without restarting it.
double since(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Takes a copy, sorts it and returns the upper middle: with 200 values that is index 100. An empty
// list would be indexed out of range.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A non-numeric argument converts to 0, which gives an empty script.
    const double megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 10.0;
    // The size asked for is converted to characters; `mb` below is measured again from the UTF-8
    // size.
    const QString text = script(qsizetype(megabytes * 1024 * 1024));
    const double mb = double(text.toUtf8().size()) / (1024 * 1024);

    SqlCodeEditor editor;
    editor.resize(1000, 700);
    editor.show();
    QElapsedTimer clock;
    clock.start();
    editor.setPlainText(text);
    // setPlainText runs the highlighter as it loads, so this figure includes highlighting.
    const double loadMs = since(clock);
    // The highlighter must already be a child of the editor's document, since the code below uses
    // it without a check.
    auto *highlighter = editor.document()->findChild<SqlHighlighter *>();
    clock.restart();
    // Runs the highlighter over the whole document a second time, to give the highlighting-alone
    // figure.
    highlighter->rehighlight();
    const double highlightMs = since(clock);
    std::printf("script: %.1f MB, %d lines\n", mb, editor.document()->blockCount());
    std::printf("load with highlighting: %.0f ms (%.1f MB/s)\n", loadMs, mb / (loadMs / 1000));
    std::printf("highlighting alone: %.0f ms (%.1f MB/s)\n", highlightMs,
                mb / (highlightMs / 1000));

    QTextCursor middle(editor.document()->findBlockByNumber(editor.document()->blockCount() / 2 +
                                                            2)); // an INSERT line
    // The cursor goes to the end of the line and then 20 characters left, so the typing lands
    // inside the line's text rather than at its end.
    middle.movePosition(QTextCursor::EndOfBlock);
    middle.movePosition(QTextCursor::Left, QTextCursor::MoveAnchor, 20);
    editor.setTextCursor(middle);
    // Centering the line and processing the pending events first keeps the initial layout and
    // paint out of the first keystroke's time.
    editor.centerCursor();
    QCoreApplication::processEvents();
    QList<double> keystrokes, lines;
    // The cursor moves forward after each inserted 'a', so all 200 edits stay in the same block.
    for (int i = 0; i < 200; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
        clock.restart();
        // sendEvent delivers the key press at once and repaint paints at once, so the time covers
        // the edit, its highlighting and the paint.
        QApplication::sendEvent(&editor, &press);
        editor.repaint();
        keystrokes.append(since(clock));
        clock.restart();
        // The block under the cursor is highlighted again on its own, to time one line apart from
        // the edit.
        highlighter->rehighlightBlock(editor.textCursor().block());
        lines.append(since(clock));
    }
    std::printf("one keystroke in the middle (edit, highlight, repaint): median %.3f ms, "
                "max %.3f ms\n",
                median(keystrokes), *std::max_element(keystrokes.begin(), keystrokes.end()));
    std::printf("re-highlighting that line alone: median %.3f ms\n", median(lines));
    return 0;
}
