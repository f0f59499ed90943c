/*
 * Table-driven Qt tests for the cell helpers an Excel export uses: mapping a MySQL type name or a
 * QVariant to an ExcelExportColumnKind, deciding whether a number's text survives as an exact
 * spreadsheet number, and turning a value into cell text. Each check pairs a _data slot that fills
 * rows with a matching slot that fetches one row and compares the helper's result with the
 * expected column. A new case therefore needs only one more newRow line.
 */
#include "ExportCellHelpers.h"

#include <QDateTime>
#include <QTest>
#include <QVariant>

#include <limits>

using Kind = ExcelExportColumnKind;
// Registers the enum with the meta-type system so that QTest::addColumn<Kind> and QFETCH can carry
// it inside the rows' QVariants.
Q_DECLARE_METATYPE(ExcelExportColumnKind)

class TstExportCellHelpers : public QObject
{
    Q_OBJECT

private slots:
    void kindFromDataType_data();
    void kindFromDataType();
    void kindFromVariant_data();
    void kindFromVariant();
    void numberTextIsExact_data();
    void numberTextIsExact();
    void cellText_data();
    void cellText();
};

// Only bare type names match, compared without regard to case. A name with a modifier such as "int
// unsigned", a longer word such as "dates", "numeric" and the empty string all fall back to Text,
// while "decimal" gets its own kind.
void TstExportCellHelpers::kindFromDataType_data()
{
    QTest::addColumn<QString>("dataType");
    QTest::addColumn<Kind>("expected");

    QTest::newRow("int_upper") << "INT" << Kind::Integer;
    QTest::newRow("tinyint") << "tinyint" << Kind::Integer;
    QTest::newRow("mediumint") << "mediumint" << Kind::Integer;
    QTest::newRow("year") << "YEAR" << Kind::Integer;
    QTest::newRow("bigint_mixed_case") << "BigInt" << Kind::BigInteger;
    QTest::newRow("bit") << "bit" << Kind::Bit;
    QTest::newRow("not_a_bare_name") << "int unsigned" << Kind::Text;
    QTest::newRow("float") << "float" << Kind::Real;
    QTest::newRow("double") << "DOUBLE" << Kind::Real;
    QTest::newRow("decimal") << "decimal" << Kind::Decimal;
    QTest::newRow("numeric") << "numeric" << Kind::Text;
    QTest::newRow("datetime") << "datetime" << Kind::DateTime;
    QTest::newRow("timestamp") << "timestamp" << Kind::DateTime;
    QTest::newRow("date") << "date" << Kind::Date;
    QTest::newRow("no_prefix_match") << "dates" << Kind::Text;
    QTest::newRow("time") << "time" << Kind::Time;
    QTest::newRow("varchar") << "varchar" << Kind::Text;
    QTest::newRow("empty") << "" << Kind::Text;
}

void TstExportCellHelpers::kindFromDataType()
{
    QFETCH(QString, dataType);
    QFETCH(Kind, expected);
    QCOMPARE(excelExportKindFromMysqlDataType(dataType), expected);
}

// The integer rows set the bound: -123456789012345 (15 digits) stays Integer, while
// 9007199254740993 (16 digits) and the largest qulonglong become Text. Bool, short, strings, bytes
// and a null QVariant are all Text.
void TstExportCellHelpers::kindFromVariant_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Kind>("expected");

    QTest::newRow("int") << QVariant(-7) << Kind::Integer;
    QTest::newRow("uint") << QVariant(7u) << Kind::Integer;
    QTest::newRow("longlong") << QVariant(qlonglong(-123456789012345)) << Kind::Integer;
    QTest::newRow("longlong_16_digits") << QVariant(qlonglong(9007199254740993)) << Kind::Text;
    QTest::newRow("ulonglong") << QVariant(qulonglong(42)) << Kind::Integer;
    QTest::newRow("ulonglong_max")
        << QVariant(std::numeric_limits<qulonglong>::max()) << Kind::Text;
    QTest::newRow("double") << QVariant(1.5) << Kind::Real;
    QTest::newRow("float") << QVariant(1.5f) << Kind::Real;
    QTest::newRow("datetime") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(1, 2)))
                              << Kind::DateTime;
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << Kind::Date;
    QTest::newRow("time") << QVariant(QTime(1, 2)) << Kind::Time;
    QTest::newRow("bool") << QVariant(true) << Kind::Text;
    QTest::newRow("short") << QVariant::fromValue(short(3)) << Kind::Text;
    QTest::newRow("string") << QVariant(QStringLiteral("12")) << Kind::Text;
    QTest::newRow("bytes") << QVariant(QByteArray("12")) << Kind::Text;
    QTest::newRow("null") << QVariant() << Kind::Text;
}

void TstExportCellHelpers::kindFromVariant()
{
    QFETCH(QVariant, value);
    QFETCH(Kind, expected);
    QCOMPARE(excelExportKindFromVariant(value), expected);
}

// Exactness counts significant digits, not characters. 1000000000000000000 and
// "0001.10000000000000000000" pass because their leading and trailing zeros drop out, and
// 0.000000000000000000123 passes with three. Any sixteen-digit run, such as "0.1234567890123456",
// fails. Only an optional sign, digits and at most one point are accepted, so exponents, a second
// point, a lone sign or point, empty text and raw bytes all give false.
void TstExportCellHelpers::numberTextIsExact_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("exact");

    QTest::newRow("zero") << QByteArray("0") << true;
    QTest::newRow("fifteen_digits") << QByteArray("-999999999999999") << true;
    QTest::newRow("sixteen_digits") << QByteArray("1234567890123456") << false;
    QTest::newRow("beyond_2_pow_53") << QByteArray("9007199254740993") << false;
    QTest::newRow("bigint_unsigned_max") << QByteArray("18446744073709551615") << false;
    QTest::newRow("round_large") << QByteArray("1000000000000000000") << true;
    QTest::newRow("decimal_short") << QByteArray("12.50") << true;
    QTest::newRow("decimal_fifteen") << QByteArray("123456789012.345") << true;
    QTest::newRow("decimal_sixteen") << QByteArray("123456789012.3456") << false;
    QTest::newRow("decimal_zero_padded") << QByteArray("0001.10000000000000000000") << true;
    QTest::newRow("tiny_fraction") << QByteArray("0.000000000000000000123") << true;
    QTest::newRow("long_fraction") << QByteArray("0.1234567890123456") << false;
    QTest::newRow("plus_sign") << QByteArray("+5") << true;
    QTest::newRow("bare_fraction") << QByteArray(".5") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("sign_only") << QByteArray("-") << false;
    QTest::newRow("point_only") << QByteArray(".") << false;
    QTest::newRow("exponent") << QByteArray("1e5") << false;
    QTest::newRow("two_points") << QByteArray("1.2.3") << false;
    QTest::newRow("bytes") << QByteArray("\x01\x02", 2) << false;
}

void TstExportCellHelpers::numberTextIsExact()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, exact);
    QCOMPARE(excelNumberTextIsExact(text), exact);
}

// Bytes become uppercase hex (0x0a, 0xff gives "0AFF") and bools become "1" or "0". Strings pass
// through with no quoting and no NULL handling, date-times drop their milliseconds, and the 64-bit
// extremes keep every digit.
void TstExportCellHelpers::cellText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("null") << QVariant() << "";
    QTest::newRow("bytes") << QVariant(QByteArray("\x0a\xff", 2)) << "0AFF";
    QTest::newRow("empty_bytes") << QVariant(QByteArray()) << "";
    QTest::newRow("true") << QVariant(true) << "1";
    QTest::newRow("false") << QVariant(false) << "0";
    QTest::newRow("string_unquoted")
        << QVariant(QStringLiteral("a \"b\", NULL")) << "a \"b\", NULL";
    QTest::newRow("datetime_drops_ms")
        << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 500))) << "2024-03-05 14:07:09";
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << "2024-03-05";
    QTest::newRow("time") << QVariant(QTime(8, 5, 3)) << "08:05:03";
    QTest::newRow("longlong") << QVariant(qlonglong(-9223372036854775807LL - 1))
                              << "-9223372036854775808";
    QTest::newRow("ulonglong_max")
        << QVariant(std::numeric_limits<qulonglong>::max()) << "18446744073709551615";
    QTest::newRow("double") << QVariant(12.5) << "12.5";
}

void TstExportCellHelpers::cellText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(exportCellText(value), expected);
}

QTEST_GUILESS_MAIN(TstExportCellHelpers)
#include "tst_ExportCellHelpers.moc"
