/*
 * Tests TableClipboardWriter, which streams a table document into a file, and
 * TableClipboardDocument, which reads such a document back and turns its cells into SQL literals.
 * A writer is driven in a set order: beginTable, then raw rows with one kind per column, then
 * endTable with the row count or discardTable, and finish once at the end. The tests read the file
 * back and compare it byte for byte with QJsonDocument's indented text, or parse it and check each
 * cell's JSON value and SQL literal. Separate tests check which inputs parse accepts as documents
 * and which cells appendCellLiteral refuses.
 */
#include "TableClipboardDocument.h"
#include "TableClipboardWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTest>

#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

using Kind = TableClipboardWriter::CellKind;

namespace {

// One cell as the server's raw stream delivers it: bytes, or SQL NULL.
using RawCell = std::optional<QByteArray>;

// The 256 bytes 0 to 255 in order, so the binary case covers NUL and every byte that is not valid
// UTF-8.
QByteArray allByteValues()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

// Builds the parallel arrays a raw row arrives in: a null pointer with length 0 for SQL NULL,
// otherwise the bytes and their count. The pointers point into cells, which outlives the call;
// kinds must hold one entry per cell.
void appendRow(TableClipboardWriter &writer, const QList<RawCell> &cells, const QList<Kind> &kinds)
{
    std::vector<const char *> values;
    std::vector<unsigned long> lengths;
    for (const RawCell &cell : cells) {
        values.push_back(cell ? cell->constData() : nullptr);
        lengths.push_back(cell ? static_cast<unsigned long>(cell->size()) : 0);
    }
    writer.appendRawRow(int(cells.size()), values.data(), lengths.data(), kinds.constData());
}

// The expected JSON of one table; total_rows is the number of rows given, and create_sql has the
// form the tests pass to beginTable.
QJsonObject tableObject(const QString &name, const QJsonArray &columns, const QJsonArray &rows)
{
    return {{u"columns"_s, columns},
            {u"create_sql"_s, u"CREATE TABLE `%1` (\n  `a` int\n)"_s.arg(name)},
            {u"data"_s, rows},
            {u"source_db"_s, u"shop"_s},
            {u"table_name"_s, name},
            {u"total_rows"_s, rows.size()}};
}

// QJsonDocument's indented text is the layout the writer's output must match byte for byte.
QByteArray expectedDocument(const QJsonArray &tables)
{
    const QJsonObject document{
        {u"tables"_s, tables}, {u"type"_s, u"vadrel_tables"_s}, {u"version"_s, 1}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

QByteArray readAll(QFile &file)
{
    // After finish the file position is at its end, so it is moved back to the start before
    // reading.
    file.seek(0);
    return file.readAll();
}

} // namespace

class tst_TableClipboardWriter : public QObject
{
    Q_OBJECT

private slots:
    void cells_data();
    void cells();
    void documentIsLaidOutAsQtWritesIt();
    void discardedTableLeavesNoTrace_data();
    void discardedTableLeavesNoTrace();
    void documentTypes_data();
    void documentTypes();
    void cellsThatNoCopyWrites_data();
    void cellsThatNoCopyWrites();
};

void tst_TableClipboardWriter::cells_data()
{
    // Each row gives a cell's kind and raw bytes, the JSON value it parses back to, and the SQL
    // literal appendCellLiteral makes from that value.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<RawCell>("raw");
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QString>("literal");

    const QByteArray bytes = allByteValues();
    // For bytes 00 to FF this gives X'000102…FF' in upper-case hex.
    const QString bytesHex = u"X'"_s + QString::fromLatin1(bytes.toHex().toUpper()) + u'\'';
    const auto row = [](const char *tag, Kind kind, const RawCell &raw, const QJsonValue &json,
                        const QString &literal) {
        QTest::newRow(tag) << kind << raw << json << literal;
    };
    row("null", Kind::Text, std::nullopt, QJsonValue(), u"NULL"_s);
    row("empty_text_is_not_null", Kind::Text, QByteArray(""), u""_s, u"''"_s);
    // An integer within qint64 becomes a JSON number, yet its literal is still quoted.
    row("integer", Kind::Integer, QByteArray("-42"), qint64(-42), u"'-42'"_s);
    row("bigint_min", Kind::Integer, QByteArray("-9223372036854775808"),
        std::numeric_limits<qint64>::min(), u"'-9223372036854775808'"_s);
    // 18446744073709551615 is above the qint64 maximum 9223372036854775807, so it stays a string
    // and keeps every digit.
    row("bigint_unsigned_max_keeps_its_digits", Kind::Integer, QByteArray("18446744073709551615"),
        u"18446744073709551615"_s, u"'18446744073709551615'"_s);
    // JSON numbers cannot start with zeros, so 00042 goes as the string "00042".
    row("zerofill_is_no_json_number", Kind::Integer, QByteArray("00042"), u"00042"_s, u"'00042'"_s);
    // A float goes as a JSON number, so its literal is printed back from the double:
    // 1.7976931348623157e308 becomes '1.7976931348623157e+308'.
    row("double", Kind::Float, QByteArray("1.7976931348623157e308"), 1.7976931348623157e308,
        u"'1.7976931348623157e+308'"_s);
    row("float", Kind::Float, QByteArray("3.40282e38"), 3.40282e38, u"'3.40282e+38'"_s);
    // -0 goes as the string "-0", so the sign is not lost.
    row("negative_zero_keeps_its_sign", Kind::Float, QByteArray("-0"), u"-0"_s, u"'-0'"_s);
    // A decimal is given as Text, so its 68 digits stay a string rather than being rounded to a
    // double.
    row("decimal_keeps_every_digit", Kind::Text,
        QByteArray("-99999999999999999999999999999999999.999999999999999999999999999999"),
        u"-99999999999999999999999999999999999.999999999999999999999999999999"_s,
        u"'-99999999999999999999999999999999999.999999999999999999999999999999'"_s);
    row("text_with_quotes_and_controls", Kind::Text, QByteArray("it's \\ \"q\"\n\x01"),
        u"it's \\ \"q\"\n\x01"_s, u"'it''s \\\\ \"q\"\\n\x01'"_s);
    row("four_byte_utf8", Kind::Text, QByteArray("\xF0\x9F\x98\x80"), u"😀"_s, u"'😀'"_s);
    row("every_byte_value", Kind::Binary, bytes,
        QJsonObject{{u"base64"_s, QString::fromLatin1(bytes.toBase64())}}, bytesHex);
    row("empty_binary_is_not_null", Kind::Binary, QByteArray(""), QJsonObject{{u"base64"_s, u""_s}},
        u"X''"_s);
    // FF C3 is not valid UTF-8, so the text goes as base64 ("/8M=") and its literal is the hex
    // X'FFC3'.
    row("text_that_is_not_utf8_goes_as_bytes", Kind::Text, QByteArray("\xFF\xC3"),
        QJsonObject{{u"base64"_s, u"/8M="_s}}, u"X'FFC3'"_s);
}

// Every cell reads back as the JSON value the format gives it and turns into the SQL literal
// that stands for the server's value.
void tst_TableClipboardWriter::cells()
{
    QFETCH(Kind, kind);
    QFETCH(RawCell, raw);
    QFETCH(QJsonValue, json);
    QFETCH(QString, literal);

    QTemporaryFile file;
    QVERIFY(file.open());
    TableClipboardWriter writer(&file);
    writer.beginTable(u"shop"_s, u"t"_s, u"CREATE TABLE `t` (`a` int)"_s, {u"a"_s});
    appendRow(writer, {raw}, {kind});
    writer.endTable(1);
    QVERIFY(writer.finish());

    const TableClipboardContent content = TableClipboardDocument::parse(readAll(file));
    QVERIFY2(content.isValid(), qPrintable(content.error));
    QCOMPARE(content.tables.size(), 1);
    // The one table's first row, and that row's only cell.
    const QJsonValue cell = content.tables.first().rows.first().toArray().first();
    QCOMPARE(cell, json);
    QString sql;
    QVERIFY(TableClipboardDocument::appendCellLiteral(sql, cell));
    QCOMPARE(sql, literal);
}

// The streamed document is byte for byte the indented text of QJsonDocument, so the size that
// decides between clipboard and file is that of the specified layout.
void tst_TableClipboardWriter::documentIsLaidOutAsQtWritesIt()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    TableClipboardWriter writer(&file);
    writer.beginTable(u"shop"_s, u"empty"_s, u"CREATE TABLE `empty` (\n  `a` int\n)"_s, {u"a"_s});
    writer.endTable(0);
    // One column of each kind, so a single row shows every kind's layout.
    const QList<Kind> kinds = {Kind::Integer, Kind::Float, Kind::Text, Kind::Binary};
    writer.beginTable(u"shop"_s, u"full"_s, u"CREATE TABLE `full` (\n  `a` int\n)"_s,
                      {u"i"_s, u"f"_s, u"t"_s, u"b"_s});
    appendRow(writer,
              {QByteArray("7"), QByteArray("0.5"), QByteArray("tab\there\x1f"),
               QByteArray("\x00\x01", 2)},
              kinds);
    // NULL in the number columns, text with two- and four-byte UTF-8, and an empty byte array that
    // is not NULL, which becomes {"base64": ""}.
    appendRow(writer, {std::nullopt, std::nullopt, QByteArray("é😀"), QByteArray()}, kinds);
    writer.endTable(2);
    QVERIFY(writer.finish());
    // The writer's own byte count has to equal the file's size once finish has returned.
    QCOMPARE(writer.size(), file.size());

    const QJsonArray rows{
        QJsonArray{7, 0.5, u"tab\there\x1f"_s, QJsonObject{{u"base64"_s, u"AAE="_s}}},
        QJsonArray{QJsonValue(), QJsonValue(), u"é😀"_s, QJsonObject{{u"base64"_s, u""_s}}}};
    const QByteArray expected =
        expectedDocument({tableObject(u"empty"_s, {u"a"_s}, {}),
                          tableObject(u"full"_s, {u"i"_s, u"f"_s, u"t"_s, u"b"_s}, rows)});
    QCOMPARE(readAll(file), expected);

    // A writer finished with no table still writes a whole document with an empty tables array.
    QTemporaryFile none;
    QVERIFY(none.open());
    TableClipboardWriter empty(&none);
    QVERIFY(empty.finish());
    QCOMPARE(readAll(none), expectedDocument({}));
}

void tst_TableClipboardWriter::discardedTableLeavesNoTrace_data()
{
    QTest::addColumn<int>("discardedRows");
    QTest::newRow("still_buffered") << 3;
    // 40000 rows of about 40 bytes each come to more than 1 MiB, so part of the table reaches the
    // file before it is discarded.
    QTest::newRow("already_written_to_the_file") << 40000; // past the 1 MiB buffer
}

// A table whose rows failed half-way is taken back, whether or not its text already reached
// the file, and the tables around it stay intact.
void tst_TableClipboardWriter::discardedTableLeavesNoTrace()
{
    QFETCH(int, discardedRows);
    const QList<Kind> kinds = {Kind::Text};
    QTemporaryFile file;
    QVERIFY(file.open());
    TableClipboardWriter writer(&file);
    writer.beginTable(u"shop"_s, u"a"_s, u"CREATE TABLE `a` (\n  `a` int\n)"_s, {u"a"_s});
    appendRow(writer, {QByteArray("kept")}, kinds);
    writer.endTable(1);
    writer.beginTable(u"shop"_s, u"broken"_s, u"CREATE TABLE `broken` (\n  `a` int\n)"_s, {u"a"_s});
    for (int i = 0; i < discardedRows; ++i)
        appendRow(writer, {QByteArray("a row of some length to fill the buffer")}, kinds);
    // discardTable comes in place of endTable for a table whose rows failed.
    writer.discardTable();
    writer.beginTable(u"shop"_s, u"b"_s, u"CREATE TABLE `b` (\n  `a` int\n)"_s, {u"a"_s});
    writer.endTable(0);
    QVERIFY(writer.finish());

    const QJsonArray keptRows{QJsonValue(QJsonArray{u"kept"_s})};
    // The file holds a and b as if broken had never been begun.
    QCOMPARE(readAll(file), expectedDocument({tableObject(u"a"_s, {u"a"_s}, keptRows),
                                              tableObject(u"b"_s, {u"a"_s}, {})}));
}

void tst_TableClipboardWriter::documentTypes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("tables");

    // Text that is not JSON, or a JSON array, gives the first error; an object that lacks the
    // vadrel type gives the second.
    const QString notJson = u"Clipboard does not contain valid table data (JSON)."_s;
    const QString notOurs = u"Clipboard data is not a valid Vadrel object."_s;
    QTest::newRow("plain_text") << QByteArray("orders") << notJson << 0;
    QTest::newRow("json_array") << QByteArray("[1, 2]") << notJson << 0;
    QTest::newRow("other_type") << QByteArray(R"({"type": "table", "tables": []})") << notOurs << 0;
    QTest::newRow("no_type") << QByteArray(R"({"tables": []})") << notOurs << 0;
    // A tables value that is not an array reads as no tables and, like an empty array, gives no
    // error.
    QTest::newRow("empty_tables") << QByteArray(R"({"type": "vadrel_tables", "tables": []})")
                                  << QString() << 0;
    QTest::newRow("tables_not_an_array")
        << QByteArray(R"({"type": "vadrel_tables", "tables": 5})") << QString() << 0;
    // A document of type vadrel_table holds one table at its top level.
    QTest::newRow("single_table")
        << QByteArray(R"({"type": "vadrel_table", "table_name": "t", "create_sql": "x"})")
        << QString() << 1;
    // An entry that is not an object still counts as one table.
    QTest::newRow("entry_not_an_object")
        << QByteArray(R"({"type": "vadrel_tables", "tables": [3]})") << QString() << 1;
}

void tst_TableClipboardWriter::documentTypes()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QFETCH(int, tables);
    const TableClipboardContent content = TableClipboardDocument::parse(json);
    QCOMPARE(content.error, error);
    QCOMPARE(content.tables.size(), tables);
    // isDocument is true exactly when parse reports no error.
    QCOMPARE(TableClipboardDocument::isDocument(json), error.isEmpty());
}

void tst_TableClipboardWriter::cellsThatNoCopyWrites_data()
{
    // Each is a cell form that appendCellLiteral refuses: an array, an object without base64,
    // base64 with an extra key, and base64 that does not decode.
    QTest::addColumn<QJsonValue>("cell");
    QTest::newRow("array") << QJsonValue(QJsonArray{1});
    QTest::newRow("other_object") << QJsonValue(QJsonObject{{u"hex"_s, u"00"_s}});
    QTest::newRow("extra_key") << QJsonValue(QJsonObject{{u"base64"_s, u""_s}, {u"x"_s, 1}});
    QTest::newRow("broken_base64") << QJsonValue(QJsonObject{{u"base64"_s, u"@@@"_s}});
}

void tst_TableClipboardWriter::cellsThatNoCopyWrites()
{
    QFETCH(QJsonValue, cell);
    // sql starts as "x", so a refused cell must leave it unchanged.
    QString sql = u"x"_s;
    QVERIFY(!TableClipboardDocument::appendCellLiteral(sql, cell));
    QCOMPARE(sql, u"x"_s);
}

QTEST_GUILESS_MAIN(tst_TableClipboardWriter)
#include "tst_TableClipboardWriter.moc"
