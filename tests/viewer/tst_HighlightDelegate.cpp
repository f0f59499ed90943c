/*
 * Drives HighlightDelegate through a real QTableView over an EditableSqlModel holding one row,
 * whose twelve columns pair SQL type names with edge-case values. init builds and shows the view
 * before every test, and cleanup destroys it together with the model and delegate it owns.
 * openEditor makes a cell current, asks the view to edit it and returns the QLineEdit found in the
 * viewport. The tests check what the editor opens with, what Return writes back and with which
 * QVariant type, and that values past kCellEditorLimit characters are refused with a message. They
 * also check that a modal dialog leaves an open editor untouched.
 */
#include "CellValueText.h"
#include "EditableSqlModel.h"
#include "HighlightDelegate.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

class tst_HighlightDelegate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void untouchedEditorsChangeNothing_data();
    void untouchedEditorsChangeNothing();
    void editedTexts_data();
    void editedTexts();
    void editorStartsWithCursorAtEnd();
    void valueTooLongGetsNoEditor();
    void editorStaysOpenUnderADialog_data();
    void editorStaysOpenUnderADialog();

private:
    QLineEdit *openEditor(int column);

    // Owns the view. The model and delegate are its children, so resetting it in cleanup deletes
    // all three and leaves m_model and m_delegate dangling until the next init.
    std::unique_ptr<QTableView> m_view;
    EditableSqlModel *m_model = nullptr;
    HighlightDelegate *m_delegate = nullptr;
};

namespace {

// Thirty-five integer and thirty fractional digits, exactly what decimal(65,30) holds and far more
// than a double keeps, so the editor must show the text unchanged.
const QString kDecimal =
    QStringLiteral("12345678901234567890123456789012345.123456789012345678901234567890");
// Longer than a line editor holds by default (32767 characters), as text and as hexadecimal.
const QString kLongText = QStringLiteral("abcdefghi\u00e9").repeated(4000);
// Four bytes, the first a zero that the explicit length 4 keeps in, repeated 5000 times: 20000
// bytes, or 40002 characters once written as 0x and hex.
const QByteArray kLongBytes = QByteArray("\x00\xff\x41\x42", 4).repeated(5000);

} // namespace

void tst_HighlightDelegate::init()
{
    m_view = std::make_unique<QTableView>();
    m_model = new EditableSqlModel(m_view.get());
    m_model->setHeaders({"double", "decimal", "null", "empty", "bytes", "bigint", "float",
                         "null_blob", "long_text", "long_blob", "at_limit", "too_long"},
                        {"double", "decimal(65,30)", "varchar(10)", "varchar(10)", "varbinary(4)",
                         "bigint(20) unsigned", "float", "blob", "text", "blob", "mediumtext",
                         "mediumtext"});
    // Values in header order: NULL in columns 2 and 7, an empty string in 3, the largest
    // qulonglong in 5. The last two hold kCellEditorLimit x's and one more, so both the limit
    // itself and one past it are tested.
    m_model->setRecords(
        {{3.14159265358979, kDecimal, QVariant(), QStringLiteral(""), QByteArray("\x00\xff", 2),
          qulonglong(18446744073709551615ULL), 1.1f, QVariant(), kLongText, kLongBytes,
          QString(kCellEditorLimit, u'x'), QString(kCellEditorLimit + 1, u'x')}});
    m_view->setModel(m_model);
    m_delegate = new HighlightDelegate(m_view.get());
    m_view->setItemDelegate(m_delegate);
    m_view->resize(800, 200);
    m_view->show();
    // Editing and focus need a mapped window, so the test fails here if the view never appears.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void tst_HighlightDelegate::cleanup()
{
    m_view.reset();
}

// Returns null when the delegate opened no editor, which valueTooLongGetsNoEditor relies on.
QLineEdit *tst_HighlightDelegate::openEditor(int column)
{
    const QModelIndex index = m_model->index(0, column);
    m_view->setCurrentIndex(index);
    m_view->edit(index);
    return m_view->viewport()->findChild<QLineEdit *>();
}

void tst_HighlightDelegate::untouchedEditorsChangeNothing_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("placeholder");
    // Each row gives the column, the text the editor must open with and its placeholder. Only the
    // NULL cell shows "(null)" over empty text, which keeps it apart from the empty string of
    // column 3.
    QTest::newRow("double") << 0 << "3.14159265358979"
                            << "";
    QTest::newRow("decimal_65_30") << 1 << kDecimal << "";
    QTest::newRow("null") << 2 << ""
                          << "(null)";
    QTest::newRow("empty_string") << 3 << ""
                                  << "";
    QTest::newRow("binary") << 4 << "0x00FF"
                            << "";
    QTest::newRow("bigint_unsigned_max") << 5 << "18446744073709551615"
                                         << "";
    QTest::newRow("float") << 6 << "1.1"
                           << "";
    QTest::newRow("text_of_40000") << 8 << kLongText << "";
    QTest::newRow("blob_of_20000")
        << 9 << QStringLiteral("0x") + QString::fromLatin1(kLongBytes.toHex().toUpper()) << "";
    QTest::newRow("text_at_the_limit") << 10 << QString(kCellEditorLimit, u'x') << "";
}

// Opening and closing an editor keeps the stored value and type and marks nothing changed.
void tst_HighlightDelegate::untouchedEditorsChangeNothing()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, placeholder);
    const QVariant before = m_model->index(0, column).data(Qt::EditRole);
    QLineEdit *editor = openEditor(column);
    QVERIFY(editor);
    QCOMPARE(editor->text(), text);
    QCOMPARE(editor->placeholderText(), placeholder);
    // Return commits the editor as it stands.
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor is removed some time after the commit, so wait until no line editor is left.
    QTRY_VERIFY(!m_view->viewport()->findChild<QLineEdit *>());
    QVERIFY(!m_model->hasChanges());
    const QVariant after = m_model->index(0, column).data(Qt::EditRole);
    // Types are compared first because QVariant equality compares numbers across types: the
    // qulonglong maximum and the float must not come back as text or double.
    QCOMPARE(after.typeId(), before.typeId());
    QCOMPARE(after, before);
}

void tst_HighlightDelegate::editedTexts_data()
{
    // Each row gives the column, the text put into the editor and the exact QVariant the model
    // must then store. Typing into the double column stores a QString, not a double.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("double_as_text")
        << 0 << "2.718281828459045" << QVariant(QStringLiteral("2.718281828459045"));
    QTest::newRow("null_gets_text") << 2 << "x" << QVariant(QStringLiteral("x"));
    QTest::newRow("hex_in_null_text_cell_stays_text")
        << 2 << "0xCAFE" << QVariant(QStringLiteral("0xCAFE"));
    QTest::newRow("binary_hex") << 4 << "0x0A0B" << QVariant(QByteArray("\x0a\x0b"));
    // The column's type decides, not the NULL the cell held.
    QTest::newRow("hex_in_null_blob_cell_is_bytes")
        << 7 << "0xCAFE" << QVariant(QByteArray("\xca\xfe"));
    // One character past 40000, so an edit longer than a line editor's default maximum must be
    // kept whole.
    QTest::newRow("long_text_appended") << 8 << kLongText + u'!' << QVariant(kLongText + u'!');
}

void tst_HighlightDelegate::editedTexts()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QVariant, value);
    QLineEdit *editor = openEditor(column);
    QVERIFY(editor);
    editor->setText(typed);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!m_view->viewport()->findChild<QLineEdit *>());
    const QVariant stored = m_model->index(0, column).data(Qt::EditRole);
    QCOMPARE(stored.typeId(), value.typeId());
    QCOMPARE(stored, value);
    // Exactly one cell counts as modified after each edit.
    QCOMPARE(m_model->modifiedValues().size(), 1);
}

void tst_HighlightDelegate::editorStartsWithCursorAtEnd()
{
    QLineEdit *editor = openEditor(0);
    QVERIFY(editor);
    // Waits, rather than checks once, for no text to be selected. Then the cursor must sit after
    // the last character, here after "3.14159265358979".
    QTRY_VERIFY(!editor->hasSelectedText());
    QCOMPARE(editor->cursorPosition(), editor->text().size());
    QVERIFY(!editor->hasFrame());
}

// Past the limit the editor would not keep up: none opens, and the reason is given.
void tst_HighlightDelegate::valueTooLongGetsNoEditor()
{
    // Counts editRefused emissions and keeps their text.
    QSignalSpy refused(m_delegate, &HighlightDelegate::editRefused);
    QVERIFY(!openEditor(11));
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.at(0).at(0).toString(),
             QStringLiteral("This value is too long to edit in the grid: its text has 100001 "
                            "characters, and the editor takes at most 100000. The value was left "
                            "unchanged."));
    QVERIFY(!m_model->hasChanges());
    // Exactly kCellEditorLimit characters still opens an editor and sends no second refusal, so
    // the limit is inclusive.
    QVERIFY(openEditor(10));
    QCOMPARE(refused.size(), 1);
}

void tst_HighlightDelegate::editorStaysOpenUnderADialog_data()
{
    // true shows the dialog as modal, as the program's own question is. false shows a plain
    // window, which takes focus from the editor.
    QTest::addColumn<bool>("modal");
    QTest::newRow("dialog_of_the_program") << true;
    QTest::newRow("another_window") << false; // Qt's own: written into the cell and closed
}

// A dialog of the program over the grid (the question before its tab closes) leaves an open
// editor as it is, its text and all, for when the dialog is answered with Cancel. Whether the
// editor holds text of the user's is told apart from an editor only opened.
void tst_HighlightDelegate::editorStaysOpenUnderADialog()
{
    QFETCH(bool, modal);
    // Focus can only move to the editor, and later away from it, once the view's window is active.
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    // QPointer turns null if the editor is deleted, so a closed editor fails the later checks
    // instead of being touched after deletion.
    const QPointer<QLineEdit> editor = openEditor(3);
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    // Column 3 opens with empty text. hasEditedText is false then, true after typing, and false
    // again once Backspace restores the text the editor opened with.
    QVERIFY(!HighlightDelegate::hasEditedText(editor));
    QTest::keyClicks(editor, QStringLiteral("x"));
    QVERIFY(HighlightDelegate::hasEditedText(editor));
    QTest::keyClick(editor, Qt::Key_Backspace);
    QVERIFY(!HighlightDelegate::hasEditedText(editor));
    QTest::keyClicks(editor, QStringLiteral("typing"));

    QDialog dialog;
    dialog.setModal(modal);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    if (!modal) {
        QTRY_VERIFY(!m_view->viewport()->findChild<QLineEdit *>());
        QCOMPARE(m_model->index(0, 3).data().toString(), QStringLiteral("typing"));
        return;
    }
    // Lets any queued commit or close run before checking that the editor survived.
    QCoreApplication::processEvents();
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(m_view->viewport()->findChild<QLineEdit *>(), editor.data());
    QCOMPARE(editor->text(), QStringLiteral("typing"));
    // The typed text is still only in the editor, not in the model.
    QVERIFY(!m_model->hasChanges());
    dialog.close();
    m_view->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_view.get()));
    // Once the view is active again, the same editor regains focus and takes keys, and Return then
    // writes "typing!".
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClicks(editor, QStringLiteral("!"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!m_view->viewport()->findChild<QLineEdit *>());
    QCOMPARE(m_model->index(0, 3).data().toString(), QStringLiteral("typing!"));
}

QTEST_MAIN(tst_HighlightDelegate)
#include "tst_HighlightDelegate.moc"
