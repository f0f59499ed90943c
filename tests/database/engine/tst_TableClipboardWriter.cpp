/*
 * Exercises TableClipboardWriter and TableClipboardReader as a pair. The writer streams tables
 * into a file through beginTable, appendRawRow, endTable or discardTable, and then finish, and the
 * reader turns that JSON back into tables and SQL tuples through ClipboardRowReader. The helpers
 * build raw rows in the form the writer takes and build the compact QJsonDocument text the writer
 * must match. They also flatten a read-back document into one list of strings, so a whole document
 * compares in a single QCOMPARE. TrickleFile hands a document over in small pieces and can fail
 * from a chosen position, so reads from a file are checked against reads from memory.
 */
#include "TableClipboardReader.h"
#include "TableClipboardWriter.h"

#include <QBuffer>
#include <QJsonArray>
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

// Returns the 256 byte values 0 to 255 in order, so the binary case covers NUL, control bytes and
// every value above 127.
QByteArray allByteValues()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

// Turns optional cells into the parallel pointer and length arrays that appendRawRow takes. A
// missing cell becomes a null pointer with length 0, which is how SQL NULL differs from an empty
// value. Only the vectors' data pointers are passed, so the vectors must live until the call
// returns, and kinds must hold one entry per cell.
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

// Builds the table object the writer is expected to emit. total_rows is taken from rows.size(),
// and create_sql embeds the name in the same text the tests pass to beginTable.
QJsonObject tableObject(const QString &name, const QJsonArray &columns, const QJsonArray &rows)
{
    return {{u"columns"_s, columns},
            {u"create_sql"_s, u"CREATE TABLE `%1` (\n  `a` int\n)"_s.arg(name)},
            {u"data"_s, rows},
            {u"source_db"_s, u"shop"_s},
            {u"table_name"_s, name},
            {u"total_rows"_s, rows.size()}};
}

// Wraps the tables with type and version 1 and serializes them compactly; the writer's file is
// compared byte for byte against this text.
QByteArray expectedDocument(const QJsonArray &tables)
{
    const QJsonObject document{
        {u"tables"_s, tables}, {u"type"_s, u"vadrel_tables"_s}, {u"version"_s, 1}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// Every table of a document as the paste reads it: its name, then its tuples.
QStringList readBack(const QByteArray &json)
{
    // The structure is read first; if it fails, the result is the single error entry and no table
    // is visited.
    const TableClipboardContent content = TableClipboardReader::read(json);
    if (!content.ok())
        return {u"<unreadable: "_s + content.error + u'>'};
    QStringList read;
    for (const ClipboardTable &table : content.tables) {
        // One header entry per table, such as "full/i,f,t,b/2" for four columns and two rows,
        // followed by one entry per tuple.
        read.append(table.name + u'/' + table.columns.join(u',') + u'/' +
                    QString::number(table.rowCount));
        ClipboardRowReader rows(json, table);
        QByteArray tuple;
        while (rows.appendNextTuple(tuple)) {
            read.append(QString::fromUtf8(tuple));
            // appendNextTuple appends, so without clearing, each entry would also hold every
            // earlier tuple.
            tuple.clear();
        }
        // A row error is listed after the tuples that did read, so a table that fails part-way
        // still shows its good rows.
        if (!rows.error().isEmpty())
            read.append(u"<error: "_s + rows.error() + u'>');
    }
    return read;
}

// A file that delivers its text a few bytes per read, so that every token of a document meets
// the end of a piece somewhere; it can also fail from a position on.
class TrickleFile final : public QBuffer
{
public:
    // The buffer points at the member copy m_text, so that copy must outlive the open device.
    // Opening Unbuffered means QIODevice does not gather bigger chunks, and each read reaches
    // readData with its small size.
    explicit TrickleFile(const QByteArray &text, qint64 failFrom = -1)
        : m_text(text)
        , m_failFrom(failFrom)
    {
        setBuffer(&m_text);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // With the default failFrom of -1 this never fires; otherwise every read from that
        // position on reports an error with -1.
        if (m_failFrom >= 0 && pos() >= m_failFrom)
            return -1;
        // The piece size follows the position: reading from 0, the pieces are 1 byte (pos 0), 2
        // bytes (pos 1 to 3), 1 byte (pos 3), 2 bytes (pos 4 to 6), and so on, and a read that
        // starts at a position p with p % 3 == 2 takes up to 3 bytes.
        return QBuffer::readData(data, qMin<qint64>(maxSize, 1 + pos() % 3));
    }

private:
    QByteArray m_text;
    qint64 m_failFrom;
};

// readBack of the document read from a file in pieces.
QStringList readBackStreamed(const QByteArray &json, qint64 failFrom = -1)
{
    // One file serves both the structure read and every table's row reader, just as readBack uses
    // one byte array for both.
    TrickleFile file(json, failFrom);
    const TableClipboardContent content = TableClipboardReader::read(file);
    if (!content.ok())
        return {u"<unreadable: "_s + content.error + u'>'};
    QStringList read;
    for (const ClipboardTable &table : content.tables) {
        read.append(table.name + u'/' + table.columns.join(u',') + u'/' +
                    QString::number(table.rowCount));
        ClipboardRowReader rows(file, table);
        QByteArray tuple;
        while (rows.appendNextTuple(tuple)) {
            read.append(QString::fromUtf8(tuple));
            tuple.clear();
        }
        if (!rows.error().isEmpty())
            read.append(u"<error: "_s + rows.error() + u'>');
    }
    return read;
}

// The writer leaves the position at the end of what it wrote, so the file is rewound before its
// whole text is read.
QByteArray readAll(QFile &file)
{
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
    void documentTypesFromAFile_data();
    void documentTypesFromAFile();
    void fileReadInPiecesReadsTheSame();
    void foreignLayoutsAndEscapes_data();
    void foreignLayoutsAndEscapes();
    void cellsThatNoCopyWrites_data();
    void cellsThatNoCopyWrites();
};

void tst_TableClipboardWriter::cells_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<RawCell>("raw");
    QTest::addColumn<QJsonValue>("json");
    QTest::addColumn<QString>("literal");

    const QByteArray bytes = allByteValues();
    // The expected literal for the every_byte_value row: X' followed by the upper-case hex of all
    // 256 bytes, starting X'000102.
    const QString bytesHex = u"X'"_s + QString::fromLatin1(bytes.toHex().toUpper()) + u'\'';
    const auto row = [](const char *tag, Kind kind, const RawCell &raw, const QJsonValue &json,
                        const QString &literal) {
        QTest::newRow(tag) << kind << raw << json << literal;
    };
    // NULL and the empty string must stay apart: an absent cell is JSON null and the SQL keyword,
    // while "" is an empty JSON string and ''.
    row("null", Kind::Text, std::nullopt, QJsonValue(), u"NULL"_s);
    row("empty_text_is_not_null", Kind::Text, QByteArray(""), u""_s, u"''"_s);
    row("integer", Kind::Integer, QByteArray("-42"), qint64(-42), u"'-42'"_s);
    // The smallest qint64 still fits, so it stays a JSON number.
    row("bigint_min", Kind::Integer, QByteArray("-9223372036854775808"),
        std::numeric_limits<qint64>::min(), u"'-9223372036854775808'"_s);
    // This value is above the qint64 range, so the JSON holds it as a string and keeps every
    // digit.
    row("bigint_unsigned_max_keeps_its_digits", Kind::Integer, QByteArray("18446744073709551615"),
        u"18446744073709551615"_s, u"'18446744073709551615'"_s);
    // Leading zeros are not valid in a JSON number, so a zero-filled integer goes as a string.
    row("zerofill_is_no_json_number", Kind::Integer, QByteArray("00042"), u"00042"_s, u"'00042'"_s);
    row("double", Kind::Float, QByteArray("1.7976931348623157e308"), 1.7976931348623157e308,
        u"'1.7976931348623157e308'"_s);
    row("float", Kind::Float, QByteArray("3.40282e38"), 3.40282e38, u"'3.40282e38'"_s);
    // As a string, the minus sign of negative zero survives in the JSON.
    row("negative_zero_keeps_its_sign", Kind::Float, QByteArray("-0"), u"-0"_s, u"'-0'"_s);
    row("decimal_keeps_every_digit", Kind::Text,
        QByteArray("-99999999999999999999999999999999999.999999999999999999999999999999"),
        u"-99999999999999999999999999999999999.999999999999999999999999999999"_s,
        u"'-99999999999999999999999999999999999.999999999999999999999999999999'"_s);
    // In the SQL literal a single quote is doubled, a backslash is doubled and a newline becomes
    // \n, while the \x01 control byte passes through unchanged.
    row("text_with_quotes_and_controls", Kind::Text, QByteArray("it's \\ \"q\"\n\x01"),
        u"it's \\ \"q\"\n\x01"_s, u"'it''s \\\\ \"q\"\\n\x01'"_s);
    row("four_byte_utf8", Kind::Text, QByteArray("\xF0\x9F\x98\x80"), u"😀"_s, u"'😀'"_s);
    row("every_byte_value", Kind::Binary, bytes,
        QJsonObject{{u"base64"_s, QString::fromLatin1(bytes.toBase64())}}, bytesHex);
    row("empty_binary_is_not_null", Kind::Binary, QByteArray(""), QJsonObject{{u"base64"_s, u""_s}},
        u"X''"_s);
    // Text bytes that are not valid UTF-8 take the binary form: a base64 object in JSON and a hex
    // literal in SQL.
    row("text_that_is_not_utf8_goes_as_bytes", Kind::Text, QByteArray("\xFF\xC3"),
        QJsonObject{{u"base64"_s, u"/8M="_s}}, u"X'FFC3'"_s);
}

namespace {

// The first tuple the reader makes of a document's first table; its error when it makes none.
QString firstTuple(const QByteArray &json)
{
    const TableClipboardContent content = TableClipboardReader::read(json);
    if (!content.ok() || content.tables.isEmpty())
        return u"<unreadable: "_s + content.error + u'>';
    ClipboardRowReader rows(json, content.tables.first());
    QByteArray tuple;
    if (!rows.appendNextTuple(tuple))
        return u"<no tuple: "_s + rows.error() + u'>';
    return QString::fromUtf8(tuple);
}

} // namespace

// Every cell is the JSON value the format gives it (as a standard reader sees it) and turns
// into the SQL literal that stands for the server's value.
void tst_TableClipboardWriter::cells()
{
    QFETCH(Kind, kind);
    QFETCH(RawCell, raw);
    QFETCH(QJsonValue, json);
    QFETCH(QString, literal);

    QTemporaryFile file;
    QVERIFY(file.open());
    TableClipboardWriter writer(&file);
    // One table of one column, with one row whose single cell is the case under test.
    writer.beginTable(u"shop"_s, u"t"_s, u"CREATE TABLE `t` (`a` int)"_s, {u"a"_s});
    appendRow(writer, {raw}, {kind});
    writer.endTable(1);
    // The document is complete only after finish succeeds, so it is read only after that.
    QVERIFY(writer.finish());

    const QByteArray document = readAll(file);
    const QJsonArray tables =
        QJsonDocument::fromJson(document).object().value(u"tables"_s).toArray();
    // The JSON value is checked with QJsonDocument, apart from the project's reader, to show that
    // a standard parser sees the expected type and value.
    QCOMPARE(tables.first().toObject().value(u"data"_s).toArray().first().toArray().first(), json);
    // The project's reader must turn the same cell into the expected literal, wrapped in
    // parentheses as a one-cell tuple.
    QCOMPARE(firstTuple(document), u'(' + literal + u')');
}

// The streamed document is byte for byte the indented text of QJsonDocument, so the size that
// decides between clipboard and file is that of the document's own layout.
void tst_TableClipboardWriter::documentIsLaidOutAsQtWritesIt()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    TableClipboardWriter writer(&file);
    // A table with no rows still has to appear, with an empty data array and total_rows 0.
    writer.beginTable(u"shop"_s, u"empty"_s, u"CREATE TABLE `empty` (\n  `a` int\n)"_s, {u"a"_s});
    writer.endTable(0);
    const QList<Kind> kinds = {Kind::Integer, Kind::Float, Kind::Text, Kind::Binary};
    writer.beginTable(u"shop"_s, u"full"_s, u"CREATE TABLE `full` (\n  `a` int\n)"_s,
                      {u"i"_s, u"f"_s, u"t"_s, u"b"_s});
    // The binary cell is built with an explicit length of 2 because its first byte is NUL.
    appendRow(writer,
              {QByteArray("7"), QByteArray("0.5"), QByteArray("tab\there\x1f"),
               QByteArray("\x00\x01", 2)},
              kinds);
    // Both numeric cells are NULL here, and the binary cell is present but empty, so it must come
    // out as an empty base64 string and not as null.
    appendRow(writer, {std::nullopt, std::nullopt, QByteArray("é😀"), QByteArray()}, kinds);
    writer.endTable(2);
    QVERIFY(writer.finish());
    // After finish, the size the writer reports equals the number of bytes in the file.
    QCOMPARE(writer.size(), file.size());

    // "AAE=" is the base64 of the two bytes 0x00 0x01 written in the first row; 7 and 0.5 appear
    // as plain JSON numbers.
    const QJsonArray rows{
        QJsonArray{7, 0.5, u"tab\there\x1f"_s, QJsonObject{{u"base64"_s, u"AAE="_s}}},
        QJsonArray{QJsonValue(), QJsonValue(), u"é😀"_s, QJsonObject{{u"base64"_s, u""_s}}}};
    const QByteArray expected =
        expectedDocument({tableObject(u"empty"_s, {u"a"_s}, {}),
                          tableObject(u"full"_s, {u"i"_s, u"f"_s, u"t"_s, u"b"_s}, rows)});
    // The file is compared against Qt's compact serialization of the expected objects.
    QCOMPARE(readAll(file), expected);
    // A document of the older, indented layout reads the same.
    const QByteArray indented = QJsonDocument::fromJson(expected).toJson(QJsonDocument::Indented);
    // The indented layout of the same document must give the same tables and tuples.
    QCOMPARE(readBack(indented), readBack(expected));
    // The expected list has four entries: the header of "empty", the header of "full" and the two
    // tuples of "full".
    QCOMPARE(readBack(expected).size(), 2 + 2);

    QTemporaryFile none;
    QVERIFY(none.open());
    // A writer that never began a table must still write a complete document whose tables array is
    // empty.
    TableClipboardWriter empty(&none);
    QVERIFY(empty.finish());
    QCOMPARE(readAll(none), expectedDocument({}));
}

void tst_TableClipboardWriter::discardedTableLeavesNoTrace_data()
{
    QTest::addColumn<int>("discardedRows");
    QTest::newRow("still_buffered") << 3;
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
    // Each row is about 44 bytes of JSON (39 characters of text, plus the quotes, brackets and
    // comma), so 40000 rows come to about 1.7 MB, while 3 rows stay small.
    for (int i = 0; i < discardedRows; ++i)
        appendRow(writer, {QByteArray("a row of some length to fill the buffer")}, kinds);
    // The table ends with discardTable instead of endTable, so it gets no row count.
    writer.discardTable();
    writer.beginTable(u"shop"_s, u"b"_s, u"CREATE TABLE `b` (\n  `a` int\n)"_s, {u"a"_s});
    writer.endTable(0);
    QVERIFY(writer.finish());

    // Only "a" and "b" are expected; neither the header nor the rows of "broken" may remain.
    const QJsonArray keptRows{QJsonValue(QJsonArray{u"kept"_s})};
    QCOMPARE(readAll(file), expectedDocument({tableObject(u"a"_s, {u"a"_s}, keptRows),
                                              tableObject(u"b"_s, {u"a"_s}, {})}));
}

void tst_TableClipboardWriter::documentTypes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("tables");

    // The two error texts separate text that is not valid JSON from valid JSON of another kind.
    const QString notJson = u"Clipboard does not contain valid table data (JSON)."_s;
    const QString notOurs = u"Clipboard data is not a valid Vadrel object."_s;
    const auto row = [](const char *tag, const QByteArray &json, const QString &error, int tables) {
        QTest::newRow(tag) << json << error << tables;
    };
    row("plain_text", "orders", notJson, 0);
    row("json_array", "[1, 2]", notJson, 0);
    row("other_type", R"({"type": "table", "tables": []})", notOurs, 0);
    row("no_type", R"({"tables": []})", notOurs, 0);
    // An empty tables array is a valid document with zero tables.
    row("empty_tables", R"({"type": "vadrel_tables", "tables": []})", QString(), 0);
    // A tables value that is not an array gives no error and no tables.
    row("tables_not_an_array", R"({"type": "vadrel_tables", "tables": 5})", QString(), 0);
    // Key order does not matter, and an empty object in the array still counts as a table.
    row("type_after_tables", R"({"tables": [{}], "type": "vadrel_tables"})", QString(), 1);
    // The single-table type is accepted and read as one table.
    row("single_table", R"({"type": "vadrel_table", "table_name": "t", "create_sql": "x"})",
        QString(), 1);
    // An entry that is not an object still counts as a table at this stage.
    row("entry_not_an_object", R"({"type": "vadrel_tables", "tables": [3]})", QString(), 1);
    // The rows from here on must all fail as not-JSON: trailing text, an open string, a raw tab
    // inside a string, an unknown escape, a leading zero and a trailing comma.
    row("text_after_the_object", R"({"type": "vadrel_tables", "tables": []} x)", notJson, 0);
    row("unterminated_string", R"({"type": "vadrel_tables)", notJson, 0);
    row("raw_control_character", "{\"type\": \"vadrel_\ttables\"}", notJson, 0);
    row("bad_escape", R"({"type": "vadrel_tables", "x": "\q"})", notJson, 0);
    row("number_with_leading_zero", R"({"type": "vadrel_tables", "x": 01})", notJson, 0);
    row("trailing_comma", R"({"type": "vadrel_tables", "tables": [],})", notJson, 0);
    // The 300 brackets balance, but nesting this deep is still expected to be rejected as invalid
    // JSON.
    row("nested_too_deep",
        R"({"type": "vadrel_tables", "x": )" + QByteArray(300, '[') + QByteArray(300, ']') + '}',
        notJson, 0);
}

void tst_TableClipboardWriter::documentTypes()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QFETCH(int, tables);
    const TableClipboardContent content = TableClipboardReader::read(json);
    QCOMPARE(content.error, error);
    QCOMPARE(content.tables.size(), tables);
    // isDocument must return true exactly when read reports no error.
    QCOMPARE(TableClipboardReader::isDocument(json), error.isEmpty());
}

void tst_TableClipboardWriter::documentTypesFromAFile_data()
{
    // Uses the same rows so that reading from a file is held to the same outcomes as reading from
    // memory.
    documentTypes_data();
}

// A document in a file is checked as a whole as well, though it is read in pieces.
void tst_TableClipboardWriter::documentTypesFromAFile()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QFETCH(int, tables);
    TrickleFile file(json);
    const TableClipboardContent content = TableClipboardReader::read(file);
    QCOMPARE(content.error, error);
    QCOMPARE(content.tables.size(), tables);
}

// Read from a file a few bytes at a time, a document gives the tables and tuples it gives in
// memory, in either layout, with strings, escapes, numbers and binary cells cut anywhere; a
// file that fails to deliver is an error, not a shorter document.
void tst_TableClipboardWriter::fileReadInPiecesReadsTheSame()
{
    // Holds escapes, a surrogate pair, a negative exponent, zero, the literals true, false and
    // null, a base64 cell and an integer above the qint64 range, plus a second table whose keys
    // come in another order.
    const QByteArray document = R"json({"tables": [{"columns": ["a", "b", "c", "d", "e", "f"],
        "create_sql": "CREATE TABLE `t` (`a` int)",
        "data": [["\u00e9\ud83d\ude00\/\"\\\n\t", -1.5e-3, 0, true, false, null],
                 [{"base64": "AAEC/w=="}, "plain text of some length", 12345678901234567890]],
        "table_name": "t"},
        {"data": [], "table_name": "empty", "create_sql": ""}], "type": "vadrel_tables"})json";
    const QByteArray compact = QJsonDocument::fromJson(document).toJson(QJsonDocument::Compact);
    QVERIFY(!compact.isEmpty());
    const QStringList expected = readBack(document);
    // The expected list has four entries: the header of "t", its two tuples and the header of
    // "empty".
    QCOMPARE(expected.size(), 1 + 2 + 1);
    QCOMPARE(readBackStreamed(document), expected);
    QCOMPARE(readBackStreamed(compact), readBack(compact));

    // With reads failing 5 bytes before the end, the structure read itself must fail with the file
    // error instead of giving a shorter document.
    QCOMPARE(readBackStreamed(document, document.size() - 5),
             QStringList{u"<unreadable: Failed to read temporary clipboard file.>"_s});
}

void tst_TableClipboardWriter::foreignLayoutsAndEscapes_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("tuple");
    // \/ becomes / and the surrogate pair becomes one emoji; in the SQL literal the backslash is
    // doubled, and the newline and tab become \n and \t.
    QTest::newRow("escapes") << QByteArray(R"([["\u00e9\ud83d\ude00\/\"\\\n\t"]])")
                             << u"('é😀/\"\\\\\\n\\t')"_s;
    // A lone low surrogate is replaced by U+FFFD instead of failing the row.
    QTest::newRow("lone_surrogate") << QByteArray(R"([["\udc00x"]])") << u"('\uFFFDx')"_s;
    // Numbers keep their written form as quoted strings, true and false become 1 and 0, and null
    // becomes NULL.
    QTest::newRow("compact_numbers_and_literals")
        << QByteArray("[[-1.5e-3,0,true,false,null]]") << u"('-1.5e-3', '0', 1, 0, NULL)"_s;
    // Whitespace around every token is skipped, and the number 1 is quoted like the one in the
    // last row.
    QTest::newRow("blanks_everywhere") << QByteArray(" [ [ 1 , \"a\" ] ] ") << u"('1', 'a')"_s;
}

// Documents that another writer laid out (compact, another key order, escaped characters)
// read the same.
void tst_TableClipboardWriter::foreignLayoutsAndEscapes()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, tuple);
    // The single-table form with data as its first key, so the rows come before the name and
    // create_sql.
    const QByteArray document =
        R"({"data": )" + data + R"(, "table_name": "t", "create_sql": "", "type": "vadrel_table"})";
    QCOMPARE(firstTuple(document), tuple);
}

void tst_TableClipboardWriter::cellsThatNoCopyWrites_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::newRow("array") << QByteArray("[[1]]");
    QTest::newRow("other_object") << QByteArray(R"([{"hex": "00"}])");
    QTest::newRow("extra_key") << QByteArray(R"([{"base64": "", "x": 1}])");
    QTest::newRow("broken_base64") << QByteArray(R"([{"base64": "@@@"}])");
    QTest::newRow("row_not_an_array") << QByteArray("5");
}

void tst_TableClipboardWriter::cellsThatNoCopyWrites()
{
    QFETCH(QByteArray, row);
    const QByteArray document =
        R"({"type": "vadrel_table", "table_name": "t", "data": [[1], )" + row + "]}";
    const TableClipboardContent content = TableClipboardReader::read(document);
    QVERIFY(content.ok());
    // The structure read counts two rows without checking their cells; the bad cell shows up only
    // when the rows are read.
    QCOMPARE(content.tables.first().rowCount, 2);
    ClipboardRowReader rows(document, content.tables.first());
    QByteArray sql;
    // The first tuple succeeds, the second call fails, and sql still holds only the first tuple
    // with the 1-based number of the failing row in the error.
    QVERIFY(rows.appendNextTuple(sql));
    QVERIFY(!rows.appendNextTuple(sql));
    QCOMPARE(sql, QByteArray("('1')"));
    QCOMPARE(rows.error(), u"row 2 holds a value that is not a cell"_s);
}

QTEST_GUILESS_MAIN(tst_TableClipboardWriter)
#include "tst_TableClipboardWriter.moc"
