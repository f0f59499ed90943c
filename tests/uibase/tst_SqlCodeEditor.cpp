/*
 * Tests SqlCodeEditor's Ctrl+/ comment toggle and its completion popup by sending real key events
 * to an editor. The comment cases set a selection from an anchor and a position, press Ctrl+/ and
 * compare the whole text. The completion cases use CompletingEditor, which owns a completer over a
 * small item model, attaches it to a shown editor and picks popup entries as a click would. Popup
 * tests wait for the window to be exposed before typing, then check the typed prefix, the number
 * of matches, the inserted text and the completionInserted signal's argument.
 */
#include "SqlCodeEditor.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextBlock>

using namespace Qt::StringLiterals;

namespace {

// An editor with a completer over a few entries, shown so that the popup can open.
struct CompletingEditor
{
    SqlCodeEditor editor;
    QCompleter completer;
    // Parented to the completer, so it is freed with it; addColumn appends to this same model
    // after construction.
    QStandardItemModel *model = new QStandardItemModel(&completer);

    explicit CompletingEditor(const QStringList &words = {u"FROM"_s, u"orders"_s, u"SELECT"_s})
    {
        for (const QString &word : words)
            model->appendRow(new QStandardItem(word));
        completer.setModel(model);
        // The entries are kept in the order appended, and FROM, orders, SELECT is not sorted in
        // any case sense, so the completer is told to search them one by one rather than assume an
        // order.
        completer.setModelSorting(QCompleter::UnsortedModel);
        editor.setCompleter(&completer);
        // The popup only opens on an editor that is shown, which is why each popup test also waits
        // for the window to be exposed.
        editor.resize(400, 200);
        editor.show();
    }

    void addColumn(const QString &name)
    {
        auto *item = new QStandardItem(name);
        // The role value marks the entry as a column; columnCompletionIsQuoted expects such
        // entries to be inserted in backticks.
        item->setData(u"column"_s, Qt::UserRole);
        model->appendRow(item);
    }

    bool popupVisible() const { return completer.popup()->isVisible(); }

    // Takes the popup's entry with the given text, as a click on it would.
    void choose(const QString &text)
    {
        // The completion model holds only the entries that match the current prefix, so the search
        // runs over what the popup lists and its rows differ from the source model's.
        QAbstractItemModel *listed = completer.completionModel();
        for (int row = 0; row < listed->rowCount(); ++row) {
            const QModelIndex index = listed->index(row, 0);
            if (index.data().toString() == text) {
                completer.popup()->setCurrentIndex(index);
                // Making the entry current and pressing Return on the popup lets the completer
                // activate it, so the editor's own insertion path runs.
                QTest::keyClick(completer.popup(), Qt::Key_Return);
                return;
            }
        }
        // QFAIL returns from this function and fails the running test when the prefix has filtered
        // the wanted entry out.
        QFAIL(qPrintable(u"no entry "_s + text));
    }
};

} // namespace

class tst_SqlCodeEditor : public QObject
{
    Q_OBJECT

private slots:
    void commentToggle_data();
    void commentToggle();
    void commentToggleIsOneUndoStep();
    void commentToggleLeavesReadOnlyEditor();
    void popupOpensOnFirstLetterAndClosesOnWordEnd();
    void popupClosesWithOtherModifiers_data();
    void popupClosesWithOtherModifiers();
    void ctrlSpaceOffersEveryEntry();
    void completionReplacesTypedPrefix();
    void columnCompletionIsQuoted();
};

void tst_SqlCodeEditor::commentToggle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    // Text "a\nb" with the cursor at 3, the end, comments only the cursor's line b.
    QTest::newRow("cursor_line_only") << u"a\nb"_s << 3 << 3 << u"a\n-- b"_s;
    QTest::newRow("blank_line_in_range") << u"a\n\nb"_s << 0 << 4 << u"-- a\n-- \n-- b"_s;
    // One commented and one plain line count as not all commented, so both get a new prefix and
    // "-- x" becomes "-- -- x".
    QTest::newRow("mixed_range_comments_again") << u"-- x\ny"_s << 0 << 6 << u"-- -- x\n-- y"_s;
    QTest::newRow("indent_kept_when_commenting") << u"  a"_s << 0 << 0 << u"--   a"_s;
    // Uncommenting removes the dashes and one following space when there is one, so "-- x" and
    // "--x" both give "x".
    QTest::newRow("uncomment_one_space") << u"-- x\n--x"_s << 0 << 8 << u"x\nx"_s;
    QTest::newRow("uncomment_keeps_indent") << u"  -- x"_s << 0 << 0 << u"  x"_s;
    // Only one space goes with the dashes: "--   x" keeps two of its three spaces.
    QTest::newRow("uncomment_three_spaces") << u"--   x"_s << 0 << 0 << u"  x"_s;
    // Position 2 is the start of line b; a selection ending there still includes b, so a and b are
    // commented and c is not.
    QTest::newRow("selection_ending_at_line_start") << u"a\nb\nc"_s << 0 << 2 << u"-- a\n-- b\nc"_s;
    // Anchor 5 lies in line c and position 2 at the start of b, so the range runs backwards and
    // covers b and c.
    QTest::newRow("backwards_selection") << u"a\nb\nc"_s << 5 << 2 << u"a\n-- b\n-- c"_s;
}

void tst_SqlCodeEditor::commentToggle()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, expected);
    SqlCodeEditor editor;
    editor.setPlainText(text);
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    QTest::keyClick(&editor, Qt::Key_Slash, Qt::ControlModifier);
    QCOMPARE(editor.toPlainText(), expected);
}

void tst_SqlCodeEditor::commentToggleIsOneUndoStep()
{
    SqlCodeEditor editor;
    editor.setPlainText(u"a\nb\nc"_s);
    editor.selectAll();
    QTest::keyClick(&editor, Qt::Key_Slash, Qt::ControlModifier);
    QCOMPARE(editor.toPlainText(), u"-- a\n-- b\n-- c"_s);
    // A single Ctrl+Z restores all three lines, so the toggle's edits form one undo step.
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor.toPlainText(), u"a\nb\nc"_s);
}

void tst_SqlCodeEditor::commentToggleLeavesReadOnlyEditor()
{
    SqlCodeEditor editor;
    editor.setPlainText(u"SELECT 1"_s);
    editor.setReadOnly(true);
    // On a read-only editor the shortcut leaves the text as it was.
    QTest::keyClick(&editor, Qt::Key_Slash, Qt::ControlModifier);
    QCOMPARE(editor.toPlainText(), u"SELECT 1"_s);
}

void tst_SqlCodeEditor::popupOpensOnFirstLetterAndClosesOnWordEnd()
{
    // s_orders is added so one entry has an underscore inside the word.
    CompletingEditor fixture({u"FROM"_s, u"orders"_s, u"SELECT"_s, u"s_orders"_s});
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));
    QTest::keyClicks(&fixture.editor, u"s"_s);
    QVERIFY(fixture.popupVisible());
    QCOMPARE(fixture.completer.completionPrefix(), u"s"_s);
    // Prefix "s" matches both SELECT and s_orders, so the match ignores case.
    QCOMPARE(fixture.completer.completionCount(), 2);
    QTest::keyClicks(&fixture.editor, u"_"_s);
    // Typing "_" closes the popup even though "s_" still matches s_orders.
    QVERIFY(!fixture.popupVisible());
    QTest::keyClicks(&fixture.editor, u"o"_s);
    QVERIFY(fixture.popupVisible());
    // The next letter reopens it and the prefix keeps the underscore, so "_" belongs to the word.
    QCOMPARE(fixture.completer.completionPrefix(), u"s_o"_s);
    QTest::keyClicks(&fixture.editor, u"("_s);
    // "(" ends the word, so the following "o" starts a new prefix of its own.
    QVERIFY(!fixture.popupVisible());
    QTest::keyClicks(&fixture.editor, u"o"_s);
    QVERIFY(fixture.popupVisible());
    QCOMPARE(fixture.completer.completionPrefix(), u"o"_s);
}

void tst_SqlCodeEditor::popupClosesWithOtherModifiers_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("alt") << Qt::KeyboardModifiers(Qt::AltModifier);
    QTest::newRow("meta") << Qt::KeyboardModifiers(Qt::MetaModifier);
    QTest::newRow("keypad") << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void tst_SqlCodeEditor::popupClosesWithOtherModifiers()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    CompletingEditor fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));
    QTest::keyClicks(&fixture.editor, u"f"_s);
    QVERIFY(fixture.popupVisible());
    // R with any of these modifiers, instead of a plain letter, closes the open popup.
    QTest::keyClick(&fixture.editor, Qt::Key_R, modifiers);
    QVERIFY(!fixture.popupVisible());
}

void tst_SqlCodeEditor::ctrlSpaceOffersEveryEntry()
{
    CompletingEditor fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));
    // Ctrl+Space opens the popup with an empty prefix, so all three entries are offered.
    QTest::keyClick(&fixture.editor, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(fixture.popupVisible());
    QCOMPARE(fixture.completer.completionCount(), 3);
    QCOMPARE(fixture.editor.toPlainText(), QString()); // the space is not typed
}

void tst_SqlCodeEditor::completionReplacesTypedPrefix()
{
    CompletingEditor fixture;
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));
    QSignalSpy inserted(&fixture.editor, &SqlCodeEditor::completionInserted);
    // The word after the space is "sel", so choosing SELECT replaces those three letters and keeps
    // "x ".
    QTest::keyClicks(&fixture.editor, u"x sel"_s);
    QVERIFY(fixture.popupVisible());
    fixture.choose(u"SELECT"_s);
    QCOMPARE(fixture.editor.toPlainText(), u"x SELECT"_s);
    QCOMPARE(inserted.size(), 1);
    // The signal's first argument is the chosen entry's text.
    QCOMPARE(inserted.at(0).at(0).toString(), u"SELECT"_s);
}

void tst_SqlCodeEditor::columnCompletionIsQuoted()
{
    CompletingEditor fixture;
    fixture.addColumn(u"we`ird"_s);
    QVERIFY(QTest::qWaitForWindowExposed(&fixture.editor));
    QSignalSpy inserted(&fixture.editor, &SqlCodeEditor::completionInserted);
    // "we" is typed so the column entry is listed and can be chosen.
    QTest::keyClicks(&fixture.editor, u"we"_s);
    fixture.choose(u"we`ird"_s);
    // The typed "we" is replaced by the name in backticks, with its own backtick doubled: we`ird
    // becomes `we``ird`.
    QCOMPARE(fixture.editor.toPlainText(), u"`we``ird`"_s);
    // The signal carries the entry's text without quoting.
    QCOMPARE(inserted.at(0).at(0).toString(), u"we`ird"_s);
}

QTEST_MAIN(tst_SqlCodeEditor)
#include "tst_SqlCodeEditor.moc"
