#include "CellValueText.h"

#include <QTest>

#include <limits>

class tst_CellValueText : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void editedText_data();
    void editedText();
};

void tst_CellValueText::texts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");

    const QString text256(256, u'a');
    const QString text300 = QString(256, u'b') + QString(44, u'c');

    QTest::newRow("null") << QVariant() << "(null)"
                          << "";
    QTest::newRow("empty_string") << QVariant(QStringLiteral("")) << ""
                                  << "";
    QTest::newRow("text_null") << QVariant(QStringLiteral("null")) << "null"
                               << "null";
    QTest::newRow("double_full_precision") << QVariant(3.14159265358979) << "3.14159265358979"
                                           << "3.14159265358979";
    QTest::newRow("double_tenth") << QVariant(0.1) << "0.1"
                                  << "0.1";
    QTest::newRow("float") << QVariant(1.1f) << "1.1"
                           << "1.1";
    QTest::newRow("bigint_unsigned_max")
        << QVariant(std::numeric_limits<qulonglong>::max()) << "18446744073709551615"
        << "18446744073709551615";
    QTest::newRow("bigint_min") << QVariant(std::numeric_limits<qlonglong>::min())
                                << "-9223372036854775808"
                                << "-9223372036854775808";
    QTest::newRow("decimal_65_30")
        << QVariant(
               QStringLiteral("12345678901234567890123456789012345.123456789012345678901234567890"))
        << "12345678901234567890123456789012345.123456789012345678901234567890"
        << "12345678901234567890123456789012345.123456789012345678901234567890";
    QTest::newRow("binary_as_hex") << QVariant(QByteArray("\x00\xff\x80", 3)) << "0x00FF80"
                                   << "0x00FF80";
    QTest::newRow("empty_binary") << QVariant(QByteArray("")) << "0x"
                                  << "0x";
    QTest::newRow("exactly_256_chars") << QVariant(text256) << text256 << text256;
    QTest::newRow("300_chars_shortened")
        << QVariant(text300) << QString(256, u'b') + QStringLiteral("...") << text300;
    QTest::newRow("long_binary_shortened")
        << QVariant(QByteArray(200, '\x01'))
        << QStringLiteral("0x") + QStringLiteral("01").repeated(127) + QStringLiteral("...")
        << QStringLiteral("0x") + QStringLiteral("01").repeated(200);
}

void tst_CellValueText::texts()
{
    QFETCH(QVariant, value);
    QFETCH(QString, display);
    QFETCH(QString, edit);
    QCOMPARE(cellDisplayText(value), display);
    QCOMPARE(cellEditText(value), edit);
}

void tst_CellValueText::editedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("text_cell") << "abc" << QVariant(QStringLiteral("x")) << QVariant("abc");
    QTest::newRow("number_stays_text")
        << "3.14159265358979" << QVariant(2.5) << QVariant(QStringLiteral("3.14159265358979"));
    QTest::newRow("null_cell_gets_text") << "" << QVariant() << QVariant(QStringLiteral(""));
    QTest::newRow("binary_hex") << "0x00ff" << QVariant(QByteArray("a"))
                                << QVariant(QByteArray("\x00\xff", 2));
    QTest::newRow("binary_upper_prefix")
        << "0X41" << QVariant(QByteArray("a")) << QVariant(QByteArray("A"));
    QTest::newRow("binary_empty_hex")
        << "0x" << QVariant(QByteArray("a")) << QVariant(QByteArray(""));
    QTest::newRow("binary_plain_text_is_utf8")
        << "äb" << QVariant(QByteArray("a")) << QVariant(QStringLiteral("äb").toUtf8());
    QTest::newRow("binary_odd_hex_is_text")
        << "0x123" << QVariant(QByteArray("a")) << QVariant(QByteArray("0x123"));
}

void tst_CellValueText::editedText()
{
    QFETCH(QString, text);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, value);
    const QVariant result = cellValueFromEditText(text, stored);
    QCOMPARE(result.typeId(), value.typeId());
    QCOMPARE(result, value);
}

QTEST_APPLESS_MAIN(tst_CellValueText)
#include "tst_CellValueText.moc"
