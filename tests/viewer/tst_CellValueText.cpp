/*
 * Table-driven checks of the cell text helpers. cellDisplayText and cellEditText turn a loaded
 * QVariant into the grid's shown text and the editor's text, and cellValueFromEditText turns
 * edited text back into a value for a text or binary column. isBinarySqlType and
 * sqlTypeHasNoEmptyValue classify a column's SQL type, keepYearsAsWritten rewrites loaded YEAR
 * values in place, and readBitText parses what a user types for a BIT column of a given width.
 * Each _data function lists rows of input and expected output; its slot fetches one row, calls the
 * helper and compares. The rows pin edge values: NULL against empty, float and double precision,
 * 64-bit limits, long values shortened only for display, and malformed or oversized bit text.
 */
#include "CellValueText.h"
#include "SqlColumnTypes.h"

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
    void binaryTypes_data();
    void binaryTypes();
    void yearsAsWritten_data();
    void yearsAsWritten();
    void typesWithoutEmptyValue_data();
    void typesWithoutEmptyValue();
    void bitNumbers_data();
    void bitNumbers();
};

void tst_CellValueText::texts_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("edit");

    // Exactly 256 characters are shown whole. The 300-character text shows its first 256
    // characters followed by ..., while its edit text stays complete.
    const QString text256(256, u'a');
    const QString text300 = QString(256, u'b') + QString(44, u'c');

    // A NULL shows as (null) in the grid but opens as an empty editor text.
    QTest::newRow("null") << QVariant() << "(null)"
                          << "";
    QTest::newRow("empty_string") << QVariant(QStringLiteral("")) << ""
                                  << "";
    // The four-letter string null is shown as written, so only a real NULL shows as (null).
    QTest::newRow("text_null") << QVariant(QStringLiteral("null")) << "null"
                               << "null";
    // Doubles are written with every digit they need and no trailing zeros: 3.14159265358979 keeps
    // all its digits, and 0.1 stays 0.1.
    QTest::newRow("double_full_precision") << QVariant(3.14159265358979) << "3.14159265358979"
                                           << "3.14159265358979";
    QTest::newRow("double_tenth") << QVariant(0.1) << "0.1"
                                  << "0.1";
    // 1.1f is formatted as a float, giving 1.1, not the digits it would get if widened to a
    // double.
    QTest::newRow("float") << QVariant(1.1f) << "1.1"
                           << "1.1";
    // The float's own shortest texts, 7.038531e-26 and 3.4028235e+38, the server reads as the
    // float above it and as out of range.
    QTest::newRow("float_read_twice_rounded") << QVariant(0x1.5c87fap-84f) << "7.0385307e-26"
                                              << "7.0385307e-26";
    // The largest float is expected as 3.4028234e+38, not the shortest text 3.4028235e+38, which
    // the comment above says the server reads as out of range.
    QTest::newRow("float_largest") << QVariant(std::numeric_limits<float>::max()) << "3.4028234e+38"
                                   << "3.4028234e+38";
    // The 64-bit limits keep every digit, for the unsigned maximum and the signed minimum alike.
    QTest::newRow("bigint_unsigned_max")
        << QVariant(std::numeric_limits<qulonglong>::max()) << "18446744073709551615"
        << "18446744073709551615";
    QTest::newRow("bigint_min") << QVariant(std::numeric_limits<qlonglong>::min())
                                << "-9223372036854775808"
                                << "-9223372036854775808";
    // A DECIMAL arrives as a string and passes through unchanged, here with 35 digits before the
    // point and 30 after it.
    QTest::newRow("decimal_65_30")
        << QVariant(
               QStringLiteral("12345678901234567890123456789012345.123456789012345678901234567890"))
        << "12345678901234567890123456789012345.123456789012345678901234567890"
        << "12345678901234567890123456789012345.123456789012345678901234567890";
    // Bytes show as 0x followed by two upper-case hex digits per byte, in both texts.
    QTest::newRow("binary_as_hex") << QVariant(QByteArray("\x00\xff\x80", 3)) << "0x00FF80"
                                   << "0x00FF80";
    // An empty byte array still gets the 0x prefix, so it stays apart from an empty text.
    QTest::newRow("empty_binary") << QVariant(QByteArray("")) << "0x"
                                  << "0x";
    QTest::newRow("exactly_256_chars") << QVariant(text256) << text256 << text256;
    QTest::newRow("300_chars_shortened")
        << QVariant(text300) << QString(256, u'b') + QStringLiteral("...") << text300;
    // Binary is shortened only on display. The 200 bytes show their first 127 as hex, 2 + 254 =
    // 256 characters, then ..., while the edit text keeps all 200 bytes as 402 characters.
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
    // Both texts are checked against the same value, so each row fixes the display and the edit
    // form at once.
    QCOMPARE(cellDisplayText(value), display);
    QCOMPARE(cellEditText(value), edit);
}

void tst_CellValueText::editedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("binaryColumn");
    QTest::addColumn<QVariant>("value");

    // In a text column every row comes back as a QString, even text that looks like hex or like a
    // number.
    QTest::newRow("text_column") << "abc" << false << QVariant("abc");
    QTest::newRow("hex_in_text_column_stays_text")
        << "0xCAFE" << false << QVariant(QStringLiteral("0xCAFE"));
    QTest::newRow("number_stays_text")
        << "3.14159265358979" << false << QVariant(QStringLiteral("3.14159265358979"));
    QTest::newRow("empty_text") << "" << false << QVariant(QStringLiteral(""));
    // In a binary column, 0x or 0X followed by an even number of hex digits becomes those bytes;
    // 0x alone and the empty text both give an empty QByteArray.
    QTest::newRow("binary_hex") << "0x00ff" << true << QVariant(QByteArray("\x00\xff", 2));
    QTest::newRow("binary_upper_prefix") << "0X41" << true << QVariant(QByteArray("A"));
    QTest::newRow("binary_empty_hex") << "0x" << true << QVariant(QByteArray(""));
    QTest::newRow("binary_empty_text") << "" << true << QVariant(QByteArray(""));
    // Any other text in a binary column is stored as its UTF-8 bytes.
    QTest::newRow("binary_plain_text_is_utf8")
        << "äb" << true << QVariant(QStringLiteral("äb").toUtf8());
    // 0x with an odd number of digits is not read as hex, so its five characters are stored as
    // they are.
    QTest::newRow("binary_odd_hex_is_text") << "0x123" << true << QVariant(QByteArray("0x123"));
}

void tst_CellValueText::editedText()
{
    QFETCH(QString, text);
    QFETCH(bool, binaryColumn);
    QFETCH(QVariant, value);
    const QVariant result = cellValueFromEditText(text, binaryColumn);
    // The type ids are compared as well, so a QString where bytes are expected fails even when the
    // contents match.
    QCOMPARE(result.typeId(), value.typeId());
    QCOMPARE(result, value);
}

void tst_CellValueText::binaryTypes_data()
{
    QTest::addColumn<QString>("sqlType");
    QTest::addColumn<bool>("binary");

    // BLOB kinds, BINARY, VARBINARY, BIT and spatial types count as binary, in any letter case and
    // with or without a width in brackets.
    for (const char *type : {"blob", "tinyblob", "MEDIUMBLOB", "longblob", "binary(4)",
                             "varbinary(16)", "bit(8)", "geometry", "point", "multipolygon"})
        QTest::newRow(type) << QString::fromLatin1(type) << true;
    // Text, JSON, ENUM, SET, integer and date types do not count as binary, even set('bit'), whose
    // member contains bit. The empty type gets the row name unknown.
    for (const char *type : {"varchar(16)", "char(4)", "text", "longtext", "json", "enum('a')",
                             "int(11)", "bigint(20) unsigned", "set('bit')", "datetime", ""})
        QTest::newRow(*type ? type : "unknown") << QString::fromLatin1(type) << false;
}

void tst_CellValueText::binaryTypes()
{
    QFETCH(QString, sqlType);
    QFETCH(bool, binary);
    QCOMPARE(isBinarySqlType(sqlType), binary);
}

void tst_CellValueText::yearsAsWritten_data()
{
    QTest::addColumn<QString>("sqlType");
    QTest::addColumn<QVariant>("loaded");
    QTest::addColumn<QVariant>("kept");

    // A loaded YEAR arrives as an int, and keepYearsAsWritten replaces it with text padded to the
    // column's width. For example, 0 becomes 0000 for year(4) or a bare YEAR, and 5 becomes 05 for
    // year(2).
    QTest::newRow("year_0000") << "year(4)" << QVariant(0) << QVariant(QStringLiteral("0000"));
    QTest::newRow("year_1999") << "year(4)" << QVariant(1999) << QVariant(QStringLiteral("1999"));
    QTest::newRow("year_without_width")
        << "YEAR" << QVariant(0) << QVariant(QStringLiteral("0000"));
    QTest::newRow("year_2_digits") << "year(2)" << QVariant(5) << QVariant(QStringLiteral("05"));
    // NULL stays NULL. A value that is already text is left alone even when the type still says
    // year(4).
    QTest::newRow("year_null") << "year(4)" << QVariant() << QVariant();
    // The column's type changed since it was read: the value is not a YEAR's.
    QTest::newRow("year_column_now_text")
        << "year(4)" << QVariant(QStringLiteral("0")) << QVariant(QStringLiteral("0"));
    // Columns of other types, or of an unknown empty type, keep their ints.
    QTest::newRow("tinyint") << "tinyint(4)" << QVariant(0) << QVariant(0);
    QTest::newRow("unknown_type") << "" << QVariant(0) << QVariant(0);
}

void tst_CellValueText::yearsAsWritten()
{
    QFETCH(QString, sqlType);
    QFETCH(QVariant, loaded);
    QFETCH(QVariant, kept);
    // Two rows, the second shorter than the types.
    QList<QList<QVariant>> rows = {{QStringLiteral("a"), loaded}, {QStringLiteral("b")}};
    // The first column's type, varchar(5), leaves a untouched. The second row, shorter than the
    // type list, must stay at one cell.
    keepYearsAsWritten(rows, {QStringLiteral("varchar(5)"), sqlType});
    QCOMPARE(rows[0][0], QVariant(QStringLiteral("a")));
    QCOMPARE(rows[0][1].typeId(), kept.typeId());
    QCOMPARE(rows[0][1], kept);
    QCOMPARE(rows[1].size(), 1);
}

// Expects true for numeric, date and time, spatial, uuid, inet6 and json types, and for ENUMs
// whose members, once their doubled quotes and escaped backslashes are read, include no empty one.
// Expects false for text, binary and SET types, for ENUMs that list '' in any position or spacing,
// and for ENUM texts that cannot be read.
void tst_CellValueText::typesWithoutEmptyValue_data()
{
    QTest::addColumn<QString>("sqlType");
    QTest::addColumn<bool>("noEmptyValue");

    // An ENUM's members as information_schema writes them: quotes doubled, backslashes escaped.
    for (const char *type : {"bit(1)",
                             "tinyint(1)",
                             "int(11)",
                             "bigint(20) unsigned",
                             "decimal(10,2)",
                             "double",
                             "float",
                             "date",
                             "time(3)",
                             "datetime(6)",
                             "TIMESTAMP",
                             "year(4)",
                             "point",
                             "geometry",
                             "multipolygon",
                             "uuid",
                             "inet6",
                             "enum('a','b')",
                             "enum('''')",
                             "enum('it''s','x')",
                             "enum('\\\\','y')",
                             "enum('\\'','z')",
                             "enum( 'a' , 'b' )",
                             "json"})
        QTest::newRow(type) << QString::fromLatin1(type) << true;
    // Listing '' among its members, or none that can be read.
    for (const char *type : {"varchar(5)", "char(3)", "text", "longtext", "binary(4)",
                             "varbinary(8)", "blob", "longblob", "enum('','a')", "enum('a','')",
                             "enum('x,y', '')", "enum", "enum('a'", "set('x')", "set('a','b')", ""})
        QTest::newRow(*type ? type : "unknown") << QString::fromLatin1(type) << false;
}

void tst_CellValueText::typesWithoutEmptyValue()
{
    QFETCH(QString, sqlType);
    QFETCH(bool, noEmptyValue);
    // Each row is one type string and the single answer expected for it.
    QCOMPARE(sqlTypeHasNoEmptyValue(sqlType), noEmptyValue);
}

void tst_CellValueText::bitNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("bytes"); // empty: refused
    QTest::addColumn<int>("problem");

    // The expected problems are stored in the rows as ints and compared as ints.
    const int none = int(BitText::Problem::None);
    const int notANumber = int(BitText::Problem::NotANumber);
    const int tooLarge = int(BitText::Problem::TooLarge);
    // A 64-bit result takes 8 bytes, most significant first: the value 3 is seven zero bytes
    // followed by 3.
    const QByteArray three64("\0\0\0\0\0\0\0\x03", 8);
    // Hex needs no even digit count, leading zeros do not count against the width, and upper- and
    // lower-case prefixes are both accepted. In every row the result is the width rounded up to
    // whole bytes: 1 or 8 bits give 1 byte, 9 bits give 2, and 64 bits give 8.
    QTest::newRow("hex_odd_digits") << "0x3" << 64 << three64 << none;
    QTest::newRow("hex_leading_zeros") << "0x0003" << 8 << QByteArray("\x03") << none;
    QTest::newRow("hex_upper_case") << "0XfF" << 8 << QByteArray("\xff") << none;
    QTest::newRow("hex_many_zeros") << "0x000000000000000000003" << 64 << three64 << none;
    QTest::newRow("binary") << "b'11'" << 64 << three64 << none;
    QTest::newRow("binary_upper_b") << "B'1'" << 1 << QByteArray("\x01") << none;
    QTest::newRow("decimal") << "3" << 8 << QByteArray("\x03") << none;
    // Blanks around a decimal number are ignored.
    QTest::newRow("decimal_blanks_around") << " 3 " << 8 << QByteArray("\x03") << none;
    QTest::newRow("one") << "1" << 1 << QByteArray("\x01") << none;
    // Zero is still one byte, holding 0, not an empty array, which would mean refused.
    QTest::newRow("zero") << "0" << 1 << QByteArray("\x00", 1) << none;
    // 257 is 256 + 1, so nine bits hold it in two bytes, 1 then 1.
    QTest::newRow("two_bytes_for_nine_bits") << "257" << 9 << QByteArray("\x01\x01") << none;
    // The largest values that fit are accepted: 2^64 - 1 in 64 bits, and eight one bits in 8.
    QTest::newRow("largest_of_64") << "18446744073709551615" << 64 << QByteArray(8, '\xff') << none;
    QTest::newRow("largest_of_8") << "b'11111111'" << 8 << QByteArray("\xff") << none;

    // A trailing letter, a prefix with no digits, a bad digit, an unclosed b', a sign or a
    // fraction all give NotANumber with empty bytes.
    QTest::newRow("letter_after_digits") << "12z" << 8 << QByteArray() << notANumber;
    QTest::newRow("hex_without_digits") << "0x" << 8 << QByteArray() << notANumber;
    QTest::newRow("hex_bad_digit") << "0x1g" << 8 << QByteArray() << notANumber;
    QTest::newRow("binary_without_digits") << "b''" << 8 << QByteArray() << notANumber;
    QTest::newRow("binary_bad_digit") << "b'12'" << 8 << QByteArray() << notANumber;
    QTest::newRow("binary_unclosed") << "b'1" << 8 << QByteArray() << notANumber;
    QTest::newRow("negative") << "-1" << 8 << QByteArray() << notANumber;
    QTest::newRow("fraction") << "1.5" << 8 << QByteArray() << notANumber;
    // A decimal too long for 64 bits that is followed by a letter is reported as NotANumber, not
    // TooLarge.
    QTest::newRow("overflowing_then_letter")
        << "99999999999999999999z" << 64 << QByteArray() << notANumber;

    // TooLarge means the value needs more bits than width: 2 in one bit, 256 or 0x100 in eight,
    // and 2^64, written in decimal or in hex, in 64.
    QTest::newRow("two_in_one_bit") << "2" << 1 << QByteArray() << tooLarge;
    QTest::newRow("256_in_8_bits") << "256" << 8 << QByteArray() << tooLarge;
    QTest::newRow("hex_past_8_bits") << "0x100" << 8 << QByteArray() << tooLarge;
    QTest::newRow("decimal_past_64_bits")
        << "18446744073709551616" << 64 << QByteArray() << tooLarge;
    QTest::newRow("hex_past_64_bits") << "0x10000000000000000" << 64 << QByteArray() << tooLarge;
}

void tst_CellValueText::bitNumbers()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QByteArray, bytes);
    QFETCH(int, problem);
    const BitText bit = readBitText(text, width);
    // The problem and the bytes are checked together, so a refused text must also leave the bytes
    // empty.
    QCOMPARE(int(bit.problem), problem);
    QCOMPARE(bit.bytes, bytes);
}

// QTEST_APPLESS_MAIN creates no application object; these helpers need neither an event loop nor
// widgets.
QTEST_APPLESS_MAIN(tst_CellValueText)
#include "tst_CellValueText.moc"
