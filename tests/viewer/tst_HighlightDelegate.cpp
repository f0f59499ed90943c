#include "EditableSqlModel.h"
#include "HighlightDelegate.h"

#include <QLineEdit>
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

private:
    QLineEdit *openEditor(int column);

    std::unique_ptr<QTableView> m_view;
    EditableSqlModel *m_model = nullptr;
};

namespace {

const QString kDecimal =
    QStringLiteral("12345678901234567890123456789012345.123456789012345678901234567890");

} // namespace

void tst_HighlightDelegate::init()
{
    m_view = std::make_unique<QTableView>();
    m_model = new EditableSqlModel(m_view.get());
    m_model->setHeaders(
        {"double", "decimal", "null", "empty", "bytes", "bigint", "float", "null_blob"},
        {"double", "decimal(65,30)", "varchar(10)", "varchar(10)", "varbinary(4)",
         "bigint(20) unsigned", "float", "blob"});
    m_model->setRecords(
        {{3.14159265358979, kDecimal, QVariant(), QStringLiteral(""), QByteArray("\x00\xff", 2),
          qulonglong(18446744073709551615ULL), 1.1f, QVariant()}});
    m_view->setModel(m_model);
    m_view->setItemDelegate(new HighlightDelegate(m_view.get()));
    m_view->resize(800, 200);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void tst_HighlightDelegate::cleanup()
{
    m_view.reset();
}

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
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!m_view->viewport()->findChild<QLineEdit *>());
    QVERIFY(!m_model->hasChanges());
    const QVariant after = m_model->index(0, column).data(Qt::EditRole);
    QCOMPARE(after.typeId(), before.typeId());
    QCOMPARE(after, before);
}

void tst_HighlightDelegate::editedTexts_data()
{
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
    QCOMPARE(m_model->modifiedValues().size(), 1);
}

void tst_HighlightDelegate::editorStartsWithCursorAtEnd()
{
    QLineEdit *editor = openEditor(0);
    QVERIFY(editor);
    QTRY_VERIFY(!editor->hasSelectedText());
    QCOMPARE(editor->cursorPosition(), editor->text().size());
    QVERIFY(!editor->hasFrame());
}

QTEST_MAIN(tst_HighlightDelegate)
#include "tst_HighlightDelegate.moc"
