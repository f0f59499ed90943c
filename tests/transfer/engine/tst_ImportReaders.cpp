// The import's readers and statement building, without a server: which values each source
// row yields (NULL or text, and which text), how rows are cut into statements, and the
// mapping step's column matching.
#include "CsvImportReader.h"
#include "ExcelConverter.h"
#include "ImportBatcher.h"
#include "ImportCell.h"
#include "ImportTargetColumns.h"
#include "ImportTuple.h"
#include "JsonImportReader.h"

#include "QueryResult.h"

#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

// Drives the import readers and the statement batcher directly on temporary files, with no server.
// Each reader test writes its source into a SourceFile and runs the CSV or JSON reader with a
// target that records every tuple, progress value and error text. It then compares the recorded
// tuples with ones built through ImportTuple from the expected values. Because both sides use the
// same encoder, a mismatch shows a difference in the values read, not in the literal format. The
// other tests call the mapping, type-kind and argument helpers with fixed inputs, and the metatype
// declaration lets ImportColumnKind be a data-table column.
Q_DECLARE_METATYPE(ImportColumnKind)

namespace {

using Row = QList<std::optional<QString>>; // nothing: NULL
using Cells = QList<ImportCell>;

// Everything one reader run leaves behind: the encoded tuples in arrival order, the error text
// (empty on success) and each progress value reported.
struct ReadResult
{
    QList<QByteArray> tuples;
    QString error;
    QList<qint64> progress;
};

// Two text targets a and b, each fed by the source column at the same position; the last list
// names the source columns, which is how the JSON reader finds members by name
// (oneSourceColumnIntoTwoTargets uses a crossed mapping).
ImportColumns twoTextColumns()
{
    return {{u"a"_s, u"b"_s},
            {ImportColumnKind::Text, ImportColumnKind::Text},
            {0, 1},
            {u"a"_s, u"b"_s}};
}

// Encodes an expected row as the readers would for all-Text targets: a present value goes in as
// UTF-8 text and an absent one as NULL, between begin() and finish().
QByteArray tupleOf(const Row &row)
{
    ImportTuple tuple(QList<ImportColumnKind>(row.size(), ImportColumnKind::Text));
    tuple.begin();
    for (const std::optional<QString> &value : row) {
        if (value)
            tuple.appendText(value->toUtf8());
        else
            tuple.appendNull();
    }
    return tuple.finish();
}

// Same for JSON expectations, where each cell appends itself by its kind, so numbers and booleans
// compare with what the JSON reader produced.
QByteArray tupleOf(const Cells &cells)
{
    ImportTuple tuple(QList<ImportColumnKind>(cells.size(), ImportColumnKind::Text));
    tuple.begin();
    for (const ImportCell &cell : cells)
        cell.appendTo(tuple);
    return tuple.finish();
}

// Encodes the expected rows in order, matching the order in which the collecting target records
// tuples.
template <typename Values> QList<QByteArray> tuplesOf(const QList<Values> &rows)
{
    QList<QByteArray> tuples;
    for (const Values &row : rows)
        tuples.append(tupleOf(row));
    return tuples;
}

ImportCell text(const QString &value)
{
    return {ImportCell::Kind::Text, value.toUtf8()};
}

ImportCell number(const char *value)
{
    return {ImportCell::Kind::Number, value};
}

// Shared cells for JSON null, true and false; they carry no bytes.
const ImportCell null{ImportCell::Kind::Null, {}};
const ImportCell yes{ImportCell::Kind::True, {}};
const ImportCell no{ImportCell::Kind::False, {}};

// Writes the bytes to a file named source in a fresh temporary directory, removed with the object;
// an empty array still leaves an empty file, and if opening fails the reader meets a missing file.
class SourceFile
{
public:
    explicit SourceFile(const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(u"source"_s));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    QString path() const { return m_dir.filePath(u"source"_s); }

private:
    QTemporaryDir m_dir;
};

// The lambdas capture result by reference, so result must outlive every call the reader makes
// through the target. Append always accepts, progress keeps only its first argument, log lines are
// dropped and the run is never cancelled.
ImportRowTarget collectingTarget(ReadResult &result)
{
    ImportRowTarget target;
    target.append = [&result](QByteArrayView tuple) {
        result.tuples.append(tuple.toByteArray());
        return true;
    };
    target.progress = [&result](qint64 value, qint64) {
        result.progress.append(value);
    };
    target.log = [](const QString &) {
    };
    target.isCancelled = [] {
        return false;
    };
    return target;
}

// The SourceFile lives until the reader returns, so the file exists for the whole run; only the
// error text of the reader's result is kept.
ReadResult readCsv(const QByteArray &bytes, QChar delimiter = u',',
                   const ImportColumns &columns = twoTextColumns())
{
    SourceFile file(bytes);
    ReadResult result;
    result.error =
        importCsvStreaming(file.path(), delimiter, columns, collectingTarget(result)).error;
    return result;
}

ReadResult readJson(const QByteArray &bytes, const ImportColumns &columns = twoTextColumns())
{
    SourceFile file(bytes);
    ReadResult result;
    result.error = importJsonNative(file.path(), columns, collectingTarget(result)).error;
    return result;
}

} // namespace

// Each slot runs as a test function; a slot ending in _data fills the table that the slot of the
// same name reads with QFETCH, once per row.
class tst_ImportReaders : public QObject
{
    Q_OBJECT

private slots:
    void csvRecords_data();
    void csvRecords();
    void csvProgressFollowsTheFile();
    void jsonRows_data();
    void jsonRows();
    void oneSourceColumnIntoTwoTargets();
    void headers_data();
    void headers();
    void targetKindsShapeTheLiterals();
    void columnKinds_data();
    void columnKinds();
    void batchesKeepTheirLimits();
    void refusedBatchStopsTheBatcher();
    void mappingMatches();
    void automaticChoiceSkipsGeneratedColumns_data();
    void automaticChoiceSkipsGeneratedColumns();
    void boxNamesWhatItShows_data();
    void boxNamesWhatItShows();
    void jsonPayloadCutOut();
};

// Each row gives a file, its delimiter, the expected rows (absent values are NULL) and a fragment
// the error must contain, or an empty string when the read must succeed.
void tst_ImportReaders::csvRecords_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QString>("error");

    const auto row = [](std::initializer_list<std::optional<QString>> values) {
        return Row(values);
    };
    const QChar comma = u',';
    // Unquoted null in any letter case and empty fields read as NULL, but a leading blank keeps
    // the field as text, so NULL after a space stays " NULL".
    QTest::newRow("null_spellings")
        << QByteArray("a,b\nnull,Null\nNULL, NULL\n,\n") << comma
        << QList<Row>{row({{}, {}}), row({{}, u" NULL"_s}), row({{}, {}})} << QString();
    // Quoting makes a field text even when it is empty or spelled NULL.
    QTest::newRow("quoted_fields_are_text")
        << QByteArray("a,b\n\"\",\n\"NULL\",x\n") << comma
        << QList<Row>{row({u""_s, {}}), row({u"NULL"_s, u"x"_s})} << QString();
    QTest::newRow("delimiter_quotes_and_line_break_in_quotes")
        << QByteArray("a,b\n\"x,\"\"y\"\"\nz\",2\n") << comma
        << QList<Row>{row({u"x,\"y\"\nz"_s, u"2"_s})} << QString();
    // CRLF ends a record outside quotes; inside quotes both bytes are kept, and a lone CR before
    // the closing quote stays in the value.
    QTest::newRow("crlf_ends_lines_and_stays_inside_quotes")
        << QByteArray("a,b\r\n\"1\r\n2\",3\r\n4,\"5\r\"\r\n") << comma
        << QList<Row>{row({u"1\r\n2"_s, u"3"_s}), row({u"4"_s, u"5\r"_s})} << QString();
    // A sep= line before the header, an empty line and a line of blanks yield no rows.
    QTest::newRow("directive_and_blank_lines_skipped")
        << QByteArray("sep=,\na,b\n\n1,2\n   \n3,4\n") << comma
        << QList<Row>{row({u"1"_s, u"2"_s}), row({u"3"_s, u"4"_s})} << QString();
    // A directive met between records is skipped too, whatever delimiter it names, and also in
    // upper case after a byte order mark and a blank.
    QTest::newRow("directive_between_records_skipped")
        << QByteArray("a,b\n1,2\nsep=;\n\xEF\xBB\xBF SEP=,\n3,4\n") << comma
        << QList<Row>{row({u"1"_s, u"2"_s}), row({u"3"_s, u"4"_s})} << QString();
    QTest::newRow("blank_lines_inside_quotes_are_data")
        << QByteArray("a,b\n\"1\n\nsep=;\",2\n") << comma
        << QList<Row>{row({u"1\n\nsep=;"_s, u"2"_s})} << QString();
    // A short record is padded with NULL and a long one loses its extra fields: 2,3,4 yields 2 and
    // 3.
    QTest::newRow("short_and_long_rows")
        << QByteArray("a,b\n1\n2,3,4\n") << comma
        << QList<Row>{row({u"1"_s, {}}), row({u"2"_s, u"3"_s})} << QString();
    QTest::newRow("byte_order_mark") << QByteArray("\xEF\xBB\xBF"
                                                   "a,b\n1,2")
                                     << comma << QList<Row>{row({u"1"_s, u"2"_s})} << QString();
    // Quotes may open mid-field; the quoted part keeps its comma and the quote characters are
    // dropped, giving ab,cd.
    QTest::newRow("quoted_section_inside_a_field")
        << QByteArray("a,b\na\"b,c\"d,2\n") << comma << QList<Row>{row({u"ab,cd"_s, u"2"_s})}
        << QString();
    // With a semicolon delimiter the comma is ordinary data, and multibyte UTF-8 passes through
    // unchanged.
    QTest::newRow("semicolon_delimiter")
        << QByteArray("a;b\n1,5;\xC3\xA9\xF0\x9F\x98\x80\n") << QChar(u';')
        << QList<Row>{row({u"1,5"_s, u"é😀"_s})} << QString();
    QTest::newRow("tab_delimiter") << QByteArray("a\tb\n1\t2\n") << QChar(u'\t')
                                   << QList<Row>{row({u"1"_s, u"2"_s})} << QString();
    QTest::newRow("header_only") << QByteArray("a,b\n") << comma << QList<Row>{} << QString();
    QTest::newRow("open_quote_at_the_end")
        << QByteArray("a,b\n1,2\n\"3,4\n5,6\n") << comma << QList<Row>{row({u"1"_s, u"2"_s})}
        << u"the record that begins on line 3 is incomplete"_s;
    QTest::newRow("not_utf8") << QByteArray("a,b\n1,2\n\xE9t\xE9,1\n") << comma
                              << QList<Row>{row({u"1"_s, u"2"_s})}
                              << u"Line 3 of the file is not UTF-8 text."_s;
}

void tst_ImportReaders::csvRecords()
{
    QFETCH(QByteArray, file);
    QFETCH(QChar, delimiter);
    QFETCH(QList<Row>, rows);
    QFETCH(QString, error);

    // Tuples are compared as encoded bytes; the error need only contain the expected fragment, and
    // an empty expectation demands an empty error.
    const ReadResult result = readCsv(file, delimiter);
    QCOMPARE(result.tuples, tuplesOf(rows));
    QVERIFY2(error.isEmpty() ? result.error.isEmpty() : result.error.contains(error),
             qPrintable(result.error));
}

void tst_ImportReaders::csvProgressFollowsTheFile()
{
    // A thousand small records give the reader room to report several progress values.
    QByteArray file = "a,b\n";
    for (int i = 0; i < 1000; ++i)
        file += QByteArray::number(i) + ",x\n";
    const ReadResult result = readCsv(file);
    QCOMPARE(result.tuples.size(), 1000);
    // Progress never goes back and runs from 0 to 100 over the file.
    QVERIFY(std::is_sorted(result.progress.cbegin(), result.progress.cend()));
    QCOMPARE(result.progress.first(), 0);
    QCOMPARE(result.progress.last(), 100);

    // A missing input ends with exactly the kImportCannotOpenInput text, not merely a fragment of
    // it.
    ReadResult missing;
    QCOMPARE(importCsvStreaming(u"/nonexistent/file.csv"_s, u',', twoTextColumns(),
                                collectingTarget(missing))
                 .error,
             kImportCannotOpenInput);
}

void tst_ImportReaders::jsonRows_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<Cells>>("rows");
    QTest::addColumn<QString>("error");

    // Members are found by name in any order; a missing target member becomes NULL and an unknown
    // one, c, is ignored.
    QTest::newRow("members_by_name")
        << QByteArray(R"([{"a":"x","b":1.50},{"b":true},{"c":9,"a":null,"b":false}])")
        << QList<Cells>{{text(u"x"_s), number("1.50")}, {null, yes}, {null, no}} << QString();
    // Elements that are not objects still yield a row with every column NULL: five elements, five
    // rows.
    QTest::newRow("element_that_is_no_object")
        << QByteArray(R"([{"a":1}, 5, "s", null, [1]])")
        << QList<Cells>{{number("1"), null}, {null, null}, {null, null}, {null, null}, {null, null}}
        << QString();
    QTest::newRow("string_null_is_text")
        << QByteArray(R"([{"a":"NULL","b":""}])") << QList<Cells>{{text(u"NULL"_s), text(u""_s)}}
        << QString();
    QTest::newRow("nested_values_as_compact_json")
        << QByteArray("[{\"a\": [1, {\"k\" : \"v\\n\\u0001\"}, true], \"b\": { }}]")
        << QList<Cells>{{text(u"[1,{\"k\":\"v\\n\\u0001\"},true]"_s), text(u"{}"_s)}} << QString();
    // Numbers beyond any machine type keep their digits, here the largest unsigned 64-bit value
    // and a tiny negative exponent.
    QTest::newRow("numbers_keep_their_digits")
        << QByteArray(R"([{"a":18446744073709551615,"b":-0.000000000000000000000000000001e-5}])")
        << QList<Cells>{{number("18446744073709551615"),
                         number("-0.000000000000000000000000000001e-5")}}
        << QString();
    // String escapes are decoded, a surrogate pair into one character, and \/ into a plain slash.
    QTest::newRow("escapes") << QByteArray(R"([{"a":"\u00e9\ud83d\ude00\\\"\t","b":"\/"}])")
                             << QList<Cells>{{text(u"é😀\\\"\t"_s), text(u"/"_s)}} << QString();
    QTest::newRow("repeated_member_later_wins")
        << QByteArray(R"([{"a":1,"a":2}])") << QList<Cells>{{number("2"), null}} << QString();
    QTest::newRow("byte_order_mark_and_blanks") << QByteArray("\xEF\xBB\xBF \n[ {\"b\" : 1} ]\n ")
                                                << QList<Cells>{{null, number("1")}} << QString();
    QTest::newRow("empty_array") << QByteArray("[]") << QList<Cells>{} << QString();
    QTest::newRow("top_level_object") << QByteArray(R"({"a":1})") << QList<Cells>{}
                                      << u"The JSON document is not an array of row objects."_s;
    QTest::newRow("empty_file") << QByteArray() << QList<Cells>{} << u"The JSON file is empty."_s;
    // The second element breaks at offset 14, the closing brace where a value belongs; the first
    // row was delivered before the error.
    QTest::newRow("broken_value") << QByteArray(R"([{"a":1},{"a":}])")
                                  << QList<Cells>{{number("1"), null}}
                                  << u"JSON parse error at offset 14: a value expected"_s;
    QTest::newRow("text_after_the_array")
        << QByteArray(R"([{"a":1}] x)") << QList<Cells>{{number("1"), null}}
        << u"text after the end of the array"_s;
    QTest::newRow("array_not_closed")
        << QByteArray(R"([{"a":1})") << QList<Cells>{{number("1"), null}}
        << u"the array is not closed"_s;
    // An error inside the first element leaves no row at all: a lone surrogate, a number with a
    // leading zero, or bytes that are not UTF-8.
    QTest::newRow("lone_surrogate")
        << QByteArray(R"([{"a":"\ud800"}])") << QList<Cells>{} << u"a lone surrogate"_s;
    QTest::newRow("invalid_number")
        << QByteArray(R"([{"a":01}])") << QList<Cells>{} << u"an invalid number"_s;
    QTest::newRow("not_utf8") << QByteArray("[{\"a\":\"\xE9\"}]") << QList<Cells>{}
                              << u"not UTF-8"_s;
}

void tst_ImportReaders::jsonRows()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<Cells>, rows);
    QFETCH(QString, error);

    // Same check as csvRecords, on the JSON reader with the two text columns.
    const ReadResult result = readJson(file);
    QCOMPARE(result.tuples, tuplesOf(rows));
    QVERIFY2(error.isEmpty() ? result.error.isEmpty() : result.error.contains(error),
             qPrintable(result.error));
}

void tst_ImportReaders::oneSourceColumnIntoTwoTargets()
{
    // Targets x, y and z take source columns 1, 0 and 1, so b feeds two targets and a feeds the
    // one between them.
    const ImportColumns columns{{u"x"_s, u"y"_s, u"z"_s},
                                QList<ImportColumnKind>(3, ImportColumnKind::Text),
                                {1, 0, 1},
                                {u"a"_s, u"b"_s}};
    // Both readers follow the mapping: JSON by the member names a and b, CSV by field position.
    QCOMPARE(readJson(R"([{"a":1,"b":"v"}])", columns).tuples,
             QList<QByteArray>{tupleOf(Cells{text(u"v"_s), number("1"), text(u"v"_s)})});
    QCOMPARE(readCsv("a,b\n1,v\n", u',', columns).tuples,
             QList<QByteArray>{tupleOf(Row{u"v"_s, u"1"_s, u"v"_s})});
}

void tst_ImportReaders::headers_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("file"); // null: no file at all
    QTest::addColumn<QList<QString>>("names");
    QTest::addColumn<QString>("error");

    // The format travels through the table as an int and is cast back in headers().
    const int csv = int(ImportFormat::Csv);
    const int json = int(ImportFormat::Json);
    using Names = QList<QString>;
    // The directive comes before the byte order mark here, and the quoted name keeps its semicolon
    // because headers() reads CSV with ; as delimiter.
    QTest::newRow("csv_after_directive_and_mark")
        << csv << QByteArray("sep=;\n\xEF\xBB\xBF\"x;y\";Order Date\n1;2\n")
        << Names{u"x;y"_s, u"Order Date"_s} << QString();
    QTest::newRow("csv_blank") << csv << QByteArray("\n\n") << Names{}
                               << u"The file holds no line with column names."_s;
    // A null array makes headers() read a path that does not exist.
    QTest::newRow("csv_missing") << csv << QByteArray() << Names{} << u"Cannot open the file: "_s;
    // UTF-16 is recognised with and without a byte order mark, and refused with an error naming
    // it.
    QTest::newRow("csv_utf16_with_mark") << csv
                                         << QByteArray("\xFF\xFE"
                                                       "a\0,\0b\0\n\0",
                                                       10)
                                         << Names{} << u"UTF-16"_s;
    QTest::newRow("csv_utf16_without_mark")
        << csv << QByteArray("\0a\0,\0b\0\n", 8) << Names{} << u"UTF-16"_s;
    QTest::newRow("csv_latin1") << csv << QByteArray("\xE9t\xE9,b\n1,2\n") << Names{}
                                << u"Line 1 of the file is not UTF-8 text."_s;
    // A quote left open in the header does not read the file to its end.
    QTest::newRow("csv_open_quote") << csv << "\"a,b\n" + QByteArray(3 << 20, 'x') + "\"\n1,2\n"
                                    << Names{} << u"does not end within its first megabyte"_s;
    // Names are gathered over all objects, each once, in the order first met; members of nested
    // objects and non-object elements add nothing.
    QTest::newRow("json_every_member_in_the_order_first_met")
        << json << QByteArray(R"([{"b":1,"a":{"z":2},"b":3},{"c":4,"a":5},7,{"d":null}])")
        << Names{u"b"_s, u"a"_s, u"c"_s, u"d"_s} << QString();
    QTest::newRow("json_object") << json << QByteArray(R"({"a":1})") << Names{}
                                 << u"The JSON document is not an array of row objects."_s;
    const QString utf16 = u"The file is UTF-16 text, not UTF-8. Save it as UTF-8 to import it."_s;
    QTest::newRow("json_utf16_with_mark")
        << json << QByteArray("\xFF\xFE[\0{\0\"\0a\0\"\0:\0001\0}\0]\0", 20) << Names{} << utf16;
    QTest::newRow("json_utf16_without_mark")
        << json << QByteArray("[\0{\0\"\0a\0\"\0:\0001\0}\0]\0", 18) << Names{} << utf16;
    QTest::newRow("json_utf16_big_endian")
        << json << QByteArray("\0 \0[\0]", 6) << Names{} << utf16;
    // Objects without members give no column, which is an error.
    QTest::newRow("json_no_object")
        << json << QByteArray("[5, {}]") << Names{} << u"holds no column to import"_s;
    // An error in a later element fails the header read and returns no names.
    QTest::newRow("json_broken_late") << json << QByteArray(R"([{"a":1},{"b":}])") << Names{}
                                      << u"JSON parse error at offset 14: a value expected"_s;
    // A hundred thousand nested arrays end in an error instead of being read.
    QTest::newRow("json_nested_deeply")
        << json << "[" + QByteArray(100000, '[') + QByteArray(100000, ']') + "]" << Names{}
        << u"values nested too deeply"_s;
}

void tst_ImportReaders::headers()
{
    QFETCH(int, format);
    QFETCH(QByteArray, file);
    QFETCH(QList<QString>, names);
    QFETCH(QString, error);

    const SourceFile source(file);
    // The temporary file is always created, so a missing file is simulated with a path that cannot
    // exist.
    const QString path = file.isNull() ? u"/nonexistent/source"_s : source.path();
    const SourceColumnsResult read = ImportFormat(format) == ImportFormat::Csv
                                         ? readCsvHeader(path, u';')
                                         : readJsonHeader(path);
    QCOMPARE(read.names, names);
    // Names are compared in every case; a success must also report ok(), a failure only the error
    // fragment.
    QVERIFY2(error.isEmpty() ? read.ok() : read.error.contains(error), qPrintable(read.error));
}

void tst_ImportReaders::targetKindsShapeTheLiterals()
{
    // Three Binary, one Text and three Integer targets take the seven values appended below, in
    // order.
    ImportTuple tuple({ImportColumnKind::Binary, ImportColumnKind::Binary, ImportColumnKind::Binary,
                       ImportColumnKind::Text, ImportColumnKind::Integer, ImportColumnKind::Integer,
                       ImportColumnKind::Integer});
    tuple.begin();
    tuple.appendText("00fFAb");
    tuple.appendText("");
    // Text that is not even-length hexadecimal is not written as X'abc', and Text targets never
    // get an X'' literal, as 00 shows.
    tuple.appendText("abc");
    tuple.appendText("00");
    // Integer targets write a signed run of digits bare, leading zeros included; 1e3 and a lone
    // minus are quoted as text.
    tuple.appendText("-0012");
    tuple.appendText("1e3");
    tuple.appendText("-");
    const QByteArray text = tuple.finish();
    QVERIFY2(text.startsWith("(X'00fFAb', X'', "), text.constData());
    QVERIFY2(!text.contains("X'abc'") && !text.contains("X'00'"), text.constData());
    QVERIFY2(text.endsWith(", -0012, '1e3', '-')"), text.constData());

    // A workbook's digits in a BIT column are the number they spell; elsewhere, and in the
    // other formats, text in a BIT column is hexadecimal.
    ImportTuple bits({ImportColumnKind::Bit, ImportColumnKind::Bit, ImportColumnKind::Bit,
                      ImportColumnKind::Binary, ImportColumnKind::Text});
    bits.begin();
    bits.appendText("10");
    bits.appendWorkbookText("18446744073709551615");
    bits.appendWorkbookText("0A");
    bits.appendWorkbookText("10");
    bits.appendWorkbookText("10");
    // Plain text 10 in a Bit column is hexadecimal; workbook digits are written bare even at
    // 2^64-1; workbook text with a letter falls back to hexadecimal; Binary and Text ignore the
    // workbook origin.
    QCOMPARE(bits.finish(), "(X'10', 18446744073709551615, X'0A', X'10', '10')");
}

void tst_ImportReaders::columnKinds_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<ImportColumnKind>("kind");
    // Binary covers the binary, blob and spatial types, matched without regard to letter case.
    for (const char *type : {"varbinary(16)", "BINARY(4)", "blob", "longblob", "tinyblob", "point",
                             "POLYGON", "geometry", "multilinestring", "geometrycollection"})
        QTest::newRow(type) << QString::fromLatin1(type) << ImportColumnKind::Binary;
    for (const char *type : {"bit(64)", "bit(1)", "BIT"})
        QTest::newRow(type) << QString::fromLatin1(type) << ImportColumnKind::Bit;
    // year and tinyint(1) are Integer like the other integer types, with or without a display
    // width or unsigned.
    for (const char *type : {"int(11) unsigned", "bigint(20)", "year(4)", "year", "tinyint(1)"})
        QTest::newRow(type) << QString::fromLatin1(type) << ImportColumnKind::Integer;
    // decimal stays Text, and binary_text_x shows that a name merely beginning with binary is not
    // Binary.
    for (const char *type : {"varchar(10)", "json", "text", "decimal(10,2)", "binary_text_x"})
        QTest::newRow(type) << QString::fromLatin1(type) << ImportColumnKind::Text;
}

void tst_ImportReaders::columnKinds()
{
    QFETCH(QString, type);
    QFETCH(ImportColumnKind, kind);
    QCOMPARE(importColumnKindForType(type), kind);
}

void tst_ImportReaders::batchesKeepTheirLimits()
{
    QList<int> rows;
    QList<qsizetype> sizes;
    // The sink records each statement's row count and size; returning true lets the batcher go on.
    ImportBatcher batcher("INSERT INTO t VALUES ", [&](QByteArray statement, int count) {
        rows.append(count);
        sizes.append(statement.size());
        return true;
    });
    for (int i = 0; i < 12000; ++i)
        QVERIFY(batcher.append("(1)"));
    QVERIFY(batcher.flush());
    // Rows per statement are capped at 5000: 12000 tuples give 5000, 5000 and 2000.
    QCOMPARE(rows, (QList<int>{5000, 5000, 2000}));
    // The first statement is the 21-byte prefix, 5000 three-byte tuples and 4999 two-byte
    // separators: 21 + 15000 + 9998 = 25019 bytes.
    QCOMPARE(sizes.first(), qsizetype(21 + 5000 * 3 + 4999 * 2));

    // Four tuples of 1 MiB less 2 fill a batch to the byte; a fifth starts the next one, and
    // a tuple beyond the limit goes alone.
    rows.clear();
    const QByteArray mebibyte(1048574, 'x');
    for (int i = 0; i < 5; ++i)
        QVERIFY(batcher.append(mebibyte));
    // This 5 MiB tuple closes the batch holding the fifth 1048574-byte tuple and goes in a
    // statement of its own; (2) then opens a new batch.
    QVERIFY(batcher.append(QByteArray(5 << 20, 'y')));
    QVERIFY(batcher.append("(2)"));
    QVERIFY(batcher.flush());
    // A second flush with nothing pending succeeds without calling the sink, so rows gains no
    // fifth entry.
    QVERIFY(batcher.flush());
    QCOMPARE(rows, (QList<int>{4, 1, 1, 1}));
}

void tst_ImportReaders::refusedBatchStopsTheBatcher()
{
    int statements = 0;
    // The sink refuses every statement and counts the calls.
    ImportBatcher batcher("INSERT INTO t VALUES ", [&](QByteArray, int) {
        ++statements;
        return false;
    });
    // A full batch is sent only when the next tuple arrives, so all these appends succeed without
    // any call.
    for (int i = 0; i < kImportBatchSize; ++i)
        QVERIFY(batcher.append("(1)"));
    // The extra tuple sends the full batch, which is refused; from then on append and flush fail
    // and the sink is not called again.
    QVERIFY(!batcher.append("(1)"));
    QVERIFY(!batcher.append("(1)"));
    QVERIFY(!batcher.flush());
    QCOMPARE(statements, 1);
}

void tst_ImportReaders::mappingMatches()
{
    const QList<ImportTargetColumn> columns = {{u"id"_s, u"int(11)"_s, false},
                                               {u"order_date"_s, u"date"_s, false},
                                               {u"email"_s, u"text"_s, false}};
    const QList<QString> targets = {u"id"_s, u"order_date"_s, u"email"_s};
    // Letter case and surrounding or repeated blanks are ignored, and a blank matches an
    // underscore, but OrderDate without the blank finds nothing and gives -1.
    QCOMPARE(matchTargetColumn(u"Order Date"_s, columns), 1);
    QCOMPARE(matchTargetColumn(u"  order   DATE "_s, columns), 1);
    QCOMPARE(matchTargetColumn(u"OrderDate"_s, columns), -1);
    QCOMPARE(matchTargetColumn(u"ID"_s, columns), 0);
    // Typed text is trimmed and compared without case, and the target's own spelling is returned;
    // no match gives an empty string.
    QCOMPARE(targetColumnForTypedText(u" EMAIL "_s, targets), u"email"_s);
    QCOMPARE(targetColumnForTypedText(u"mail"_s, targets), QString());
    // Each name is wrapped in backticks and any backtick inside it is doubled.
    QCOMPARE(describeTableStatement(u"d`b"_s, u"t`"_s), u"DESCRIBE `d``b`.`t```"_s);
}

// The table's columns come from DESCRIBE, whose Extra cell is as the test server prints it (and
// MySQL 8 for the expression default); the source column is matched against them.
void tst_ImportReaders::automaticChoiceSkipsGeneratedColumns_data()
{
    QTest::addColumn<QString>("extra"); // of the column full_name
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("chosen");

    // Both full_name and Full Name fit the source Full Name; with no Extra the first, index 1,
    // wins.
    QTest::newRow("plain_column") << QString() << u"Full Name"_s << 1;
    // A generated full_name is passed over for the next match, Full Name at index 2.
    QTest::newRow("virtual_generated_next_match_taken")
        << u"VIRTUAL GENERATED"_s << u"Full Name"_s << 2;
    // A source spelled full_name does not take the column Full Name, so with full_name generated
    // nothing is chosen.
    QTest::newRow("stored_generated_only_match") << u"STORED GENERATED"_s << u"full_name"_s << -1;
    QTest::newRow("generated_and_invisible")
        << u"VIRTUAL GENERATED, INVISIBLE"_s << u"full_name"_s << -1;
    // A column with an expression default is not generated and stays eligible.
    QTest::newRow("expression_default_is_chosen")
        << u"DEFAULT_GENERATED on update CURRENT_TIMESTAMP"_s << u"full_name"_s << 1;
}

void tst_ImportReaders::automaticChoiceSkipsGeneratedColumns()
{
    QFETCH(QString, extra);
    QFETCH(QString, source);
    QFETCH(int, chosen);

    // A result shaped like DESCRIBE output, in which only full_name's Extra cell changes from row
    // to row of the table.
    QueryResult described;
    described.columns = {u"Field"_s, u"Type"_s, u"Null"_s, u"Key"_s, u"Default"_s, u"Extra"_s};
    described.rows = {
        {u"id"_s, u"int(11)"_s, u"NO"_s, u"PRI"_s, QVariant(), QString()},
        {u"full_name"_s, u"varchar(60)"_s, u"YES"_s, QString(), QVariant(), extra},
        {u"Full Name"_s, u"varchar(60)"_s, u"YES"_s, QString(), QVariant(), QString()},
    };
    QCOMPARE(matchTargetColumn(source, targetColumnsFromDescribe(described)), chosen);
}

// A box's entries are the target columns; it keeps its entry while its text is edited.
void tst_ImportReaders::boxNamesWhatItShows_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("target");

    // The box shows entry 1, email: unchanged text keeps that column, while emptied or blank text
    // names none.
    QTest::newRow("entry_shown") << 1 << u"email"_s << u"email"_s;
    QTest::newRow("emptied") << 1 << QString() << QString();
    QTest::newRow("blanks_only") << 1 << u"   "_s << QString();
    // Typed text overrides the entry: another target, matched without regard to case or
    // surrounding blanks, is taken, and an unknown name gives none.
    QTest::newRow("retyped_other_column") << 1 << u"note"_s << u"note"_s;
    QTest::newRow("retyped_in_other_letter_case") << 1 << u" NOTE "_s << u"note"_s;
    QTest::newRow("retyped_unknown") << 1 << u"mail"_s << QString();
    // With no entry (-1) the text alone picks the target.
    QTest::newRow("typed_without_entry") << -1 << u"Email"_s << u"email"_s;
}

void tst_ImportReaders::boxNamesWhatItShows()
{
    QFETCH(int, entry);
    QFETCH(QString, text);
    QFETCH(QString, target);
    const QList<QString> targets = {u"id"_s, u"email"_s, u"note"_s};
    QCOMPARE(targetColumnForBox(entry, text, targets), target);
}

void tst_ImportReaders::jsonPayloadCutOut()
{
    // Lines before the JSON are cut off and the trailing newline is dropped.
    QCOMPARE(extractJsonPayload("warning: x\n[\"Sheet1\"]\n"), QByteArray("[\"Sheet1\"]"));
    QCOMPARE(extractJsonPayload("{\"error\": \"bad\"}"), QByteArray("{\"error\": \"bad\"}"));
    // Output holding no JSON comes back unchanged.
    QCOMPARE(extractJsonPayload("no json"), QByteArray("no json"));
    // Column names go out as a JSON array with embedded quotes escaped.
    QCOMPARE(excelColumnsArgument({u"a"_s, u"Order \"Date\""_s}),
             u"[\"a\",\"Order \\\"Date\\\"\"]"_s);
    // An empty sheet name becomes the argument 0.
    QCOMPARE(excelSheetArgument(QString()), u"0"_s);
}

// Runs the slots without a GUI application; the moc include is needed because the QObject class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_ImportReaders)
#include "tst_ImportReaders.moc"
