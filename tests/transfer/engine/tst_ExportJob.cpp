// The export job against the test server: the exact bytes of CSV and JSON files, XLSX files as
// openpyxl reads them, a query's rows, and what failures and cancels leave on disk. The test
// also runs under a decimal-comma locale (ctest's tst_ExportJob_comma_locale), where nothing
// may change but the CSV separator the wizard picks.
#include "ExportJob.h"
#include "XlsxReadBack.h"

#include "BridgeSession.h"
#include "CsvTextHelpers.h"
#include "DatabaseBridge.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"
#include "RandomSeeds.h"
#include "SmallFilesystem.h"
#include "SqlTextHelpers.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <memory>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ExportFormat)

namespace {

// A query whose rows stop coming after the first 6000 (past the first progress report of every
// format), until its statement is stopped.
const QString kStallingQuery =
    u"SELECT seq, REPEAT('x', 100) AS pad, IF(seq = 6000, SLEEP(60), 0) AS s "
    "FROM seq_1_to_10000"_s;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A query tab whose runs went to the session that `session` holds now, and that is about to
// send its statement there.
QueryTabRun ranIn(BridgeSession &session, bool sessionRowLimit = false)
{
    return {session.sessionNumber(), sessionRowLimit, readRandomSeeds(session)};
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A limit on the size of every file this program writes while it lives, as `ulimit -f` sets
// one: a write past it fails with "File too large" instead of ending the program.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
        : m_signal(std::signal(SIGXFSZ, SIG_IGN))
    {
        m_set = getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        rlimit limited = m_previous;
        limited.rlim_cur = rlim_t(bytes);
        m_set = m_set && setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isValid() const { return m_set; }

private:
    void (*m_signal)(int);
    rlimit m_previous{};
    bool m_set = false;
};

} // namespace

class tst_ExportJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textFiles_data();
    void textFiles();
    void valuesKeepTheirDigits_data();
    void valuesKeepTheirDigits();
    void valueTableExportsWhole_data();
    void valueTableExportsWhole();
    void xlsxCellsReadBack();
    void xlsxOfAQueryIsText();
    void xlsxKeepsEveryValue();
    void xlsxCutsLongTextsToFit();
    void csvYearsAreTheServersDigits();
    void queryRowsInItsOrder_data();
    void queryRowsInItsOrder();
    void queryThatIsNoQueryIsRefused_data();
    void queryThatIsNoQueryIsRefused();
    void tabSessionGoesAlong_data();
    void tabSessionGoesAlong();
    void queryRunsInItsTabsMode_data();
    void queryRunsInItsTabsMode();
    void temporaryTablesAreRefused_data();
    void temporaryTablesAreRefused();
    void settingThatCannotBeCarriedIsRefused();
    void bothListingsOfSettingsAgree();
    void resultSettingsGoAlong_data();
    void resultSettingsGoAlong();
    void randomSeedsAreThoseTheTabStartedFrom_data();
    void randomSeedsAreThoseTheTabStartedFrom();
    void tabSessionWarningsAreSaid_data();
    void tabSessionWarningsAreSaid();
    void failuresLeaveTheOldFile_data();
    void failuresLeaveTheOldFile();
    void cancelAndKillLeaveTheOldFile_data();
    void cancelAndKillLeaveTheOldFile();
    void fullDiskSaysSo_data();
    void fullDiskSaysSo();
    void fileSizeLimitSaysSo_data();
    void fileSizeLimitSaysSo();
    void fullDiskKeepsTheOlderFile_data();
    void fullDiskKeepsTheOlderFile();
    void xlsxSheetCutWhileAssembledFails();

private:
    struct Run
    {
        JobOutcome outcome;
        QStringList log;
        QByteArray file;
    };

    ExportRequest tableRequest(const QString &table, const QStringList &columns,
                               ExportFormat format) const;
    ExportRequest queryRequest(const QString &query, const QStringList &columns,
                               ExportFormat format) const;
    // Runs the export as the wizard does, on the job runner, and reads what it left.
    Run run(const ExportRequest &request,
            const std::function<void(JobHandle *, qint64 rows)> &onProgress = {});

    DatabaseBridge m_bridge;
    std::unique_ptr<ScratchDatabase> m_db;
    QTemporaryDir m_folder;
    mutable int m_files = 0;
};

void tst_ExportJob::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    if (qEnvironmentVariable("LC_ALL").startsWith(u"de_DE"_s) &&
        std::strcmp(std::localeconv()->decimal_point, ",") != 0)
        qWarning("the C library has no decimal-comma locale here: its number formatting is not "
                 "put to the test");
    QVERIFY(TestDatabase::connect(m_bridge));
    m_db = std::make_unique<ScratchDatabase>(u"export"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec(uR"(
CREATE TABLE t (id INT, name VARCHAR(20));
INSERT INTO t VALUES (1, NULL), (2, 'say "hi"');
CREATE TABLE empty_table (id INT, name VARCHAR(20));
CREATE TABLE ba (b INT, a VARCHAR(5));
INSERT INTO ba VALUES (1, 'x');
CREATE TABLE edge (id INT, txt VARCHAR(10), bin BLOB);
INSERT INTO edge VALUES (1, '', X'01AB'), (2, NULL, NULL), (3, 'two
lines', X'');
CREATE TABLE `we``ird ta'ble` (`c``ol` INT, `say "x"` VARCHAR(5));
INSERT INTO `we``ird ta'ble` VALUES (7, 'ok');
CREATE TABLE q (id INT, v INT, f FLOAT, note VARCHAR(10));
INSERT INTO q VALUES (1, 5, 1.5, 'a'), (2, 3, 16777216, 'b'), (3, 9, 3.14, 'c'), (4, 1, NULL, 'd');
CREATE TABLE digits (f FLOAT, d DOUBLE, u BIGINT UNSIGNED, dec65 DECIMAL(65,30), z INT(5) ZEROFILL,
  b BIT(8), y YEAR, dt DATETIME, tm TIME(3), vb VARBINARY(4));
INSERT INTO digits VALUES (16777216, 0.1e0 + 0.2e0, 18446744073709551615,
  12345678901234567890.123456789012345678901234567890, 42, b'101', 2024,
  '2024-03-05 14:07:09', '-838:59:59', X'00FF'),
  (123456.789, -1e308, 0, -0.000000000000000000000000000001, 0, b'0', 1901,
  '1000-01-01 00:00:00', '12:34:56.789', X'');
)"_s));
    // Doubles that need 16 or 17 digits (a FLOAT retyped to DOUBLE holds such values), and
    // fractions of a second that rounded up would reach the next second or day.
    QVERIFY(m_db->exec(uR"(
CREATE TABLE precise (id INT, d DOUBLE, dt DATETIME(6), t TIME(2));
INSERT INTO precise VALUES
  (1, 1.2345678901234567e19, '9999-12-31 23:59:59.999999', '23:59:59.95'),
  (2, -2.2250738585072014e-308, '2024-03-05 14:07:09.6', '14:07:09.6'),
  (3, 0.30000000000000004, NULL, NULL),
  (4, 1.234567890123456e15, NULL, NULL),
  (5, 123456789012345, NULL, NULL),
  (6, 0.1, NULL, NULL),
  (7, -1e-300, NULL, NULL),
  (8, 1.350000023841858, NULL, NULL);
)"_s));
    // Texts past a cell's limit, once with characters that a workbook holds as seven-character
    // escapes (a control character near the start; carriage returns) and once without.
    QVERIFY(m_db->exec(uR"(
CREATE TABLE long_texts (ctl MEDIUMTEXT, crlf MEDIUMTEXT, plain MEDIUMTEXT, lf MEDIUMTEXT);
INSERT INTO long_texts VALUES (CONCAT('ab', CHAR(1), REPEAT('x', 39997)),
  REPEAT(CONCAT(REPEAT('y', 58), CHAR(13, 10)), 500), CONCAT('abz', REPEAT('x', 39997)),
  REPEAT(CONCAT(REPEAT('y', 59), CHAR(10)), 500));
CREATE TABLE years (id INT, y YEAR, y2 YEAR(2));
INSERT INTO years VALUES (1, 0, 5), (2, 2024, 2000), (3, 1901, 69);
)"_s));
    // Stored at 07:00 UTC, written in a session five hours ahead of it.
    QVERIFY(m_db->exec(uR"(SET SESSION time_zone = '+05:00';
CREATE TABLE tz (ts TIMESTAMP NULL);
INSERT INTO tz VALUES ('2024-01-01 12:00:00');
SET SESSION time_zone = DEFAULT;
)"_s));
    // The server's zero date, as older data holds it.
    QVERIFY(m_db->exec(uR"(SET SESSION sql_mode = '';
CREATE TABLE `sales/2024:q1` (d DATE, dt DATETIME(1), zdt DATETIME, t3 TIME(3), nt TIME,
  dec65 DECIMAL(65,30), dec2 DECIMAL(10,2), ubig BIGINT UNSIGNED, big BIGINT, f FLOAT, dbl DOUBLE,
  bl BLOB, bits BIT(8), txt LONGTEXT, ctl VARCHAR(10), empt VARCHAR(5), nul INT, yr YEAR,
  esc TEXT, bl16k BLOB, bl16k1 BLOB);
INSERT INTO `sales/2024:q1` VALUES ('2024-03-05', '2024-03-05 14:07:09.5', '0000-00-00 00:00:00',
  '12:34:56.789', '-838:59:59', 12345678901234567890.123456789012345678901234567890, 12.50,
  18446744073709551615, 9007199254740993, 123456.789, 2.5, X'00FF41', b'00000101',
  REPEAT('x', 40000), CONCAT('a', CHAR(1), 'b'), '', NULL, 2024,
  CONCAT('a', CHAR(0), 'b', CHAR(13), '_x000D_', CHAR(13, 10), '_x0041', CHAR(31), _utf8mb4 X'EFBFBF'),
  REPEAT(X'AB', 16383), REPEAT(X'AB', 16384));
)"_s));
}

ExportRequest tst_ExportJob::tableRequest(const QString &table, const QStringList &columns,
                                          ExportFormat format) const
{
    ExportRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = m_db->name();
    request.table = table;
    request.columns = columns;
    request.format = format;
    // A file of its own for each export.
    request.filePath =
        m_folder.filePath(u"export%1.%2"_s.arg(++m_files).arg(exportFileExtension(format)));
    return request;
}

ExportRequest tst_ExportJob::queryRequest(const QString &query, const QStringList &columns,
                                          ExportFormat format) const
{
    ExportRequest request = tableRequest(u"Custom Query"_s, columns, format);
    request.customQuery = true;
    request.query = query;
    return request;
}

tst_ExportJob::Run tst_ExportJob::run(const ExportRequest &request,
                                      const std::function<void(JobHandle *, qint64)> &onProgress)
{
    auto status = std::make_shared<ExportStatus>(ExportPhase::Exporting);
    JobHandle *job = JobRunner::instance()->start(
        u"Export"_s,
        [request, status](JobContext &context) { return runExport(context, request, *status); },
        this);
    Run result;
    connect(job, &JobHandle::logged, this,
            [&result](const QStringList &lines) { result.log.append(lines); });
    if (onProgress)
        connect(job, &JobHandle::progressChanged, this,
                [job, onProgress](qint64 rows, qint64) { onProgress(job, rows); });
    QSignalSpy finished(job, &JobHandle::finished);
    if (!finished.wait(120000))
        qWarning("the export did not end");
    result.outcome = job->outcome();
    result.file = readFile(request.filePath);
    delete job;
    return result;
}

void tst_ExportJob::textFiles_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<bool>("titles");
    QTest::addColumn<QByteArray>("expected");

    const QStringList idName = {u"id"_s, u"name"_s};
    QTest::newRow("csv_titles")
        << u"t"_s << idName << ExportFormat::Csv << u","_s << true
        << "\xEF\xBB\xBFsep=,\r\n\"id\",\"name\"\r\n\"1\",\r\n\"2\",\"say \"\"hi\"\"\"\r\n"_ba;
    QTest::newRow("csv_decimal_comma_separator")
        << u"t"_s << idName << ExportFormat::Csv << u";"_s << true
        << "\xEF\xBB\xBFsep=;\r\n\"id\";\"name\"\r\n\"1\";\r\n\"2\";\"say \"\"hi\"\"\"\r\n"_ba;
    QTest::newRow("csv_empty_table_without_titles")
        << u"empty_table"_s << idName << ExportFormat::Csv << u","_s << false
        << "\xEF\xBB\xBFsep=,\r\n"_ba;
    QTest::newRow("csv_empty_text_binary_and_line_break")
        << u"edge"_s << QStringList{u"id"_s, u"txt"_s, u"bin"_s} << ExportFormat::Csv << u","_s
        << false
        << "\xEF\xBB\xBFsep=,\r\n\"1\",\"\",\"01AB\"\r\n\"2\",,\r\n\"3\",\"two\nlines\",\"\"\r\n"_ba;
    QTest::newRow("csv_awkward_names")
        << u"we`ird ta'ble"_s << QStringList{u"c`ol"_s, u"say \"x\""_s} << ExportFormat::Csv
        << u","_s << true
        << "\xEF\xBB\xBFsep=,\r\n\"c`ol\",\"say \"\"x\"\"\"\r\n\"7\",\"ok\"\r\n"_ba;
    QTest::newRow("json") << u"t"_s << idName << ExportFormat::Json << u","_s << true
                          << "[\n{\"id\":1},\n{\"id\":2,\"name\":\"say \\\"hi\\\"\"}\n]"_ba;
    QTest::newRow("json_no_rows") << u"empty_table"_s << idName << ExportFormat::Json << u","_s
                                  << true << "[\n\n]"_ba;
    QTest::newRow("json_keys_sorted")
        << u"ba"_s << QStringList{u"b"_s, u"a"_s} << ExportFormat::Json << u","_s << true
        << "[\n{\"a\":\"x\",\"b\":1}\n]"_ba;
    QTest::newRow("json_empty_text_binary_and_line_break")
        << u"edge"_s << QStringList{u"id"_s, u"txt"_s, u"bin"_s} << ExportFormat::Json << u","_s
        << true
        << "[\n{\"bin\":\"01AB\",\"id\":1,\"txt\":\"\"},\n{\"id\":2},\n"
           "{\"bin\":\"\",\"id\":3,\"txt\":\"two\\nlines\"}\n]"_ba;
    QTest::newRow("json_awkward_names")
        << u"we`ird ta'ble"_s << QStringList{u"c`ol"_s, u"say \"x\""_s} << ExportFormat::Json
        << u","_s << true << "[\n{\"c`ol\":7,\"say \\\"x\\\"\":\"ok\"}\n]"_ba;
}

void tst_ExportJob::textFiles()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(ExportFormat, format);
    QFETCH(QString, separator);
    QFETCH(bool, titles);
    QFETCH(QByteArray, expected);

    ExportRequest request = tableRequest(table, columns, format);
    request.csvSeparator = separator.front();
    request.includeTitles = titles;
    const Run done = run(request);
    QVERIFY2(done.outcome.isDone(), qPrintable(done.outcome.error));
    QCOMPARE(done.file, expected);
}

void tst_ExportJob::valuesKeepTheirDigits_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QByteArray>("expected");

    // FLOAT in the shortest text that reads back as the same FLOAT (the server's own text has
    // six digits: 16777200, 123457); the server's digits for every other number; DECIMAL as
    // text; BIT and bytes as hex.
    QTest::newRow("csv")
        << ExportFormat::Csv
        << "\xEF\xBB\xBFsep=,\r\n"
           "\"16777216\",\"0.30000000000000004\",\"18446744073709551615\","
           "\"12345678901234567890.123456789012345678901234567890\",\"42\",\"05\",\"2024\","
           "\"2024-03-05 14:07:09\",\"-838:59:59.000\",\"00FF\"\r\n"
           "\"123456.79\",\"-1e308\",\"0\",\"-0.000000000000000000000000000001\",\"0\",\"00\","
           "\"1901\",\"1000-01-01 00:00:00\",\"12:34:56.789\",\"\"\r\n"_ba;
    QTest::newRow("json")
        << ExportFormat::Json
        << "[\n{\"b\":\"05\",\"d\":0.30000000000000004,\"dec65\":"
           "\"12345678901234567890.123456789012345678901234567890\",\"dt\":\"2024-03-05 "
           "14:07:09\",\"f\":16777216,\"tm\":\"-838:59:59.000\",\"u\":18446744073709551615,"
           "\"vb\":\"00FF\",\"y\":2024,\"z\":42},\n"
           "{\"b\":\"00\",\"d\":-1e308,\"dec65\":\"-0.000000000000000000000000000001\",\"dt\":"
           "\"1000-01-01 00:00:00\",\"f\":123456.79,\"tm\":\"12:34:56.789\",\"u\":0,\"vb\":\"\","
           "\"y\":1901,\"z\":0}\n]"_ba;
}

void tst_ExportJob::valuesKeepTheirDigits()
{
    QFETCH(ExportFormat, format);
    QFETCH(QByteArray, expected);
    ExportRequest request = tableRequest(
        u"digits"_s,
        {u"f"_s, u"d"_s, u"u"_s, u"dec65"_s, u"z"_s, u"b"_s, u"y"_s, u"dt"_s, u"tm"_s, u"vb"_s},
        format);
    request.includeTitles = false;
    const Run done = run(request);
    QVERIFY2(done.outcome.isDone(), qPrintable(done.outcome.error));
    QCOMPARE(done.file, expected);
}

void tst_ExportJob::valueTableExportsWhole_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("csv") << ExportFormat::Csv;
    QTest::newRow("json") << ExportFormat::Json;
    QTest::newRow("xlsx") << ExportFormat::Xlsx;
}

// Every kind of value and awkward names, through all three writers, to a file its readers take.
void tst_ExportJob::valueTableExportsWhole()
{
    QFETCH(ExportFormat, format);
    ScratchDatabase values(u"exportvalues"_s);
    QVERIFY(ValueTable::create(values));
    const QueryResult columns = m_bridge.executeNativeQuerySync(
        u"SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1' AND "
        "TABLE_NAME = '%2' ORDER BY ORDINAL_POSITION"_s.arg(
            values.name(),
            QString(ValueTable::name()).replace(u'\\', u"\\\\"_s).replace(u'\'', u"''"_s)));
    QVERIFY2(columns.error.isEmpty(), qPrintable(columns.error));
    QStringList names;
    for (const QList<QVariant> &row : columns.rows)
        names.append(row.first().toString());
    QVERIFY(names.contains(ValueTable::awkwardColumnName()));

    ExportRequest request = tableRequest(ValueTable::name(), names, format);
    request.database = values.name();
    const Run done = run(request);
    QVERIFY2(done.outcome.isDone(), qPrintable(done.outcome.error));
    QCOMPARE(done.outcome.counts.rows, ValueTable::rowCount());
    if (format == ExportFormat::Json) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(done.file, &error);
        QCOMPARE(error.errorString(), QJsonParseError().errorString());
        QCOMPARE(document.array().size(), ValueTable::rowCount());
    } else if (format == ExportFormat::Xlsx) {
        const XlsxReadBack book = readXlsx(request.filePath);
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.rows, ValueTable::rowCount() + 1);
    } else {
        // Read back as the import reads CSV: one record per row after the titles, each whole.
        QStringList lines = QString::fromUtf8(done.file).split(u'\n');
        QCOMPARE(lines.takeLast(), QString()); // after the last line end
        QVERIFY(isCsvSepDirectiveLine(stripCsvLineBom(lines.takeFirst())));
        QList<QString> fields;
        bool inQuotes = false;
        QString field;
        int records = 0;
        for (QString &line : lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            parseCsvLineIntoFields(line, u',', fields, inQuotes, field);
            if (inQuotes)
                continue;
            QCOMPARE(fields.size(), names.size());
            fields.clear();
            ++records;
        }
        QVERIFY(!inQuotes);
        QCOMPARE(records, ValueTable::rowCount() + 1);
    }
}

void tst_ExportJob::xlsxCellsReadBack()
{
    const QStringList columns = {u"d"_s,    u"dt"_s,    u"zdt"_s,   u"t3"_s,   u"nt"_s,  u"dec65"_s,
                                 u"dec2"_s, u"ubig"_s,  u"big"_s,   u"f"_s,    u"dbl"_s, u"bl"_s,
                                 u"bits"_s, u"txt"_s,   u"ctl"_s,   u"empt"_s, u"nul"_s, u"yr"_s,
                                 u"esc"_s,  u"bl16k"_s, u"bl16k1"_s};
    const ExportRequest request = tableRequest(u"sales/2024:q1"_s, columns, ExportFormat::Xlsx);
    const Run done = run(request);
    QVERIFY2(done.outcome.isDone(), qPrintable(done.outcome.error));
    QCOMPARE(done.log, (QStringList{u"[WARN] 2 cell(s) truncated to 32767 characters (Excel "
                                    "limit)."_s,
                                    u"[WARN] 1 of them: binary value(s) over 16383 bytes, whose "
                                    "cut hexadecimal imports back as text, not as the bytes. CSV "
                                    "and JSON keep such values whole."_s,
                                    u"Closing file..."_s}));

    const XlsxReadBack book = readXlsx(request.filePath);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheets, QStringList{u"sales_2024_q1"_s});
    QCOMPARE(book.cell(u"A1"_s), u"s:d"_s);
    QCOMPARE(book.cell(u"R1"_s), u"s:yr"_s);
    const QList<std::pair<QString, QString>> cells = {
        {u"A2"_s, u"d:2024-03-05T00:00:00"_s},
        {u"B2"_s, u"d:2024-03-05T14:07:09"_s},
        {u"C2"_s, u"s:0000-00-00 00:00:00"_s},
        {u"D2"_s, u"t:12:34:56"_s},
        {u"E2"_s, u"s:-838:59:59"_s},
        {u"F2"_s, u"s:12345678901234567890.123456789012345678901234567890"_s},
        {u"G2"_s, u"n:12.5"_s},
        {u"H2"_s, u"s:18446744073709551615"_s},
        {u"I2"_s, u"s:9007199254740993"_s},
        {u"J2"_s, u"n:123456.79"_s},
        {u"K2"_s, u"n:2.5"_s},
        {u"L2"_s, u"s:00FF41"_s},
        {u"M2"_s, u"n:5"_s},
        {u"N2"_s, u"s:"_s + QString(32767, u'x')},
        {u"O2"_s, u"s:a\u0001b"_s},
        {u"P2"_s, QString()},
        {u"Q2"_s, QString()},
        {u"R2"_s, u"n:2024"_s},
        // Characters that XML cannot hold go as escapes, and a literal escape as itself.
        {u"S2"_s, u"s:a\u0000b\r_x000D_\r\n_x0041\u001f\uffff"_s},
        {u"T2"_s, u"s:"_s + u"AB"_s.repeated(16383)},
        {u"U2"_s, u"s:"_s + u"AB"_s.repeated(16384).left(32767)},
    };
    for (const auto &[coordinate, expected] : cells)
        QVERIFY2(book.cell(coordinate) == expected,
                 qPrintable(coordinate + u": "_s + book.cell(coordinate).left(80)));
    QCOMPARE(book.numberFormat(u"A2"_s), u"dd/mm/yyyy"_s);
    QCOMPARE(book.numberFormat(u"B2"_s), u"dd/mm/yyyy hh:mm:ss AM/PM"_s);
    QCOMPARE(book.numberFormat(u"D2"_s), u"hh:mm:ss"_s);
}

void tst_ExportJob::xlsxOfAQueryIsText()
{
    const ExportRequest request = queryRequest(u"SELECT id, v, note FROM q WHERE id = 2"_s,
                                               {u"id"_s, u"note"_s}, ExportFormat::Xlsx);
    const Run done = run(request);
    QVERIFY2(done.outcome.isDone(), qPrintable(done.outcome.error));
    const XlsxReadBack book = readXlsx(request.filePath);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QCOMPARE(book.sheets, QStringList{u"Custom Query"_s});
    QCOMPARE((QStringList{book.cell(u"A1"_s), book.cell(u"B1"_s), book.cell(u"A2"_s),
                          book.cell(u"B2"_s)}),
             (QStringList{u"s:id"_s, u"s:note"_s, u"s:2"_s, u"s:b"_s}));
}

// Every double is a number cell, so that a column of them adds up in a spreadsheet: the library
// writes 16 significant digits, and a value that needs 17 may differ in its last one. Fractions
// of a second are left out, so that no date or time rounds up past its second.
void tst_ExportJob::xlsxKeepsEveryValue()
{
    const ExportRequest request =
        tableRequest(u"precise"_s, {u"id"_s, u"d"_s, u"dt"_s, u"t"_s}, ExportFormat::Xlsx);
    const Run done = run(request);
    QVERIFY2(done.outcome.isDone(), qPrintable(done.outcome.error));
    const XlsxReadBack book = readXlsx(request.filePath);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    const QList<std::pair<QString, QString>> cells = {
        {u"B2"_s, u"n:12345678901234570000"_s},
        {u"C2"_s, u"d:9999-12-31T23:59:59"_s},
        {u"D2"_s, u"t:23:59:59"_s},
        {u"B3"_s, u"n:-2.225073858507201e-308"_s},
        {u"C3"_s, u"d:2024-03-05T14:07:09"_s},
        {u"D3"_s, u"t:14:07:09"_s},
        {u"B4"_s, u"n:0.3"_s},
        {u"B5"_s, u"n:1234567890123456"_s},
        {u"B6"_s, u"n:123456789012345"_s},
        {u"B7"_s, u"n:0.1"_s},
        {u"B8"_s, u"n:-1e-300"_s},
        {u"B9"_s, u"n:1.350000023841858"_s},
    };
    for (const auto &[coordinate, expected] : cells)
        QVERIFY2(book.cell(coordinate) == expected,
                 qPrintable(coordinate + u": "_s + book.cell(coordinate)));
}

// The library refuses a text of more than 32767 characters as the workbook holds it, an
// escape's seven included, and a reader takes an escape as one: a text is cut where both allow,
// and no export fails for a text it can cut.
void tst_ExportJob::xlsxCutsLongTextsToFit()
{
    const ExportRequest request = tableRequest(
        u"long_texts"_s, {u"ctl"_s, u"crlf"_s, u"plain"_s, u"lf"_s}, ExportFormat::Xlsx);
    const Run done = run(request);
    QVERIFY2(done.outcome.isDone(), qPrintable(done.outcome.error));
    QCOMPARE(done.log, (QStringList{u"[WARN] 3 cell(s) truncated to 32767 characters (Excel "
                                    "limit)."_s,
                                    u"Closing file..."_s}));

    const XlsxReadBack book = readXlsx(request.filePath);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    // 66 characters a line in the workbook: 496 whole lines and 31 characters of the next.
    const QString crlfLine = QString(58, u'y') + u"\r\n"_s;
    const QString lfLine = QString(59, u'y') + u'\n';
    const QList<std::pair<QString, QString>> cells = {
        {u"A2"_s, u"s:ab\u0001"_s + QString(32767 - 9, u'x')},
        {u"B2"_s, u"s:"_s + crlfLine.repeated(496) + QString(31, u'y')},
        {u"C2"_s, u"s:abz"_s + QString(32767 - 3, u'x')},
        {u"D2"_s, u"s:"_s + lfLine.repeated(500)},
    };
    for (const auto &[coordinate, expected] : cells)
        QVERIFY2(book.cell(coordinate) == expected,
                 qPrintable(coordinate + u": "_s + QString::number(book.cell(coordinate).size()) +
                            u" characters instead of "_s + QString::number(expected.size())));
}

// A YEAR is written as the server's digits: a "0" would read as the year 2000 in LOAD DATA.
void tst_ExportJob::csvYearsAreTheServersDigits()
{
    ExportRequest request = tableRequest(u"years"_s, {u"id"_s, u"y"_s, u"y2"_s}, ExportFormat::Csv);
    request.includeTitles = false;
    const Run done = run(request);
    QVERIFY2(done.outcome.isDone(), qPrintable(done.outcome.error));
    QCOMPARE(done.file, "\xEF\xBB\xBFsep=,\r\n\"1\",\"0000\",\"05\"\r\n\"2\",\"2024\",\"00\"\r\n"
                        "\"3\",\"1901\",\"69\"\r\n"_ba);

    QVERIFY(
        m_db->exec(u"DROP TABLE IF EXISTS years_loaded; CREATE TABLE years_loaded LIKE years"_s));
    DatabaseBridge loader;
    QVERIFY(TestDatabase::connect(loader, m_db->name()));
    const QByteArray path = QFile::encodeName(request.filePath);
    const QByteArray load =
        "LOAD DATA LOCAL INFILE " + toSqlLiteral(QString::fromUtf8(path)).toUtf8() +
        " INTO TABLE years_loaded CHARACTER SET utf8mb4 FIELDS TERMINATED BY ',' OPTIONALLY "
        "ENCLOSED BY '\"' LINES TERMINATED BY '\\r\\n' IGNORE 1 LINES";
    const StatementsResult loaded =
        loader.executeLocalFileLoadSync(load, {{path, request.filePath}});
    QVERIFY2(loaded.error.isEmpty(), qPrintable(loaded.error));
    const QueryResult years = loader.executeNativeQuerySync(
        u"SELECT CONCAT_WS('|', id, y, y2) FROM years_loaded ORDER BY id"_s);
    QVERIFY2(years.error.isEmpty(), qPrintable(years.error));
    QStringList rows;
    for (const QList<QVariant> &row : years.rows)
        rows.append(row.value(0).toString());
    QCOMPARE(rows, (QStringList{u"1|0000|05"_s, u"2|2024|00"_s, u"3|1901|69"_s}));
}

void tst_ExportJob::queryRowsInItsOrder_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QByteArray>("rows");

    QTest::newRow("order_by_kept")
        << u"SELECT id, v FROM q ORDER BY v DESC;"_s << QStringList{u"id"_s}
        << "\"3\"\r\n\"1\"\r\n\"2\"\r\n\"4\"\r\n"_ba;
    // A FLOAT column needs the query as a derived table, whose order must hold as well.
    QTest::newRow("float_column_order_kept")
        << u"SELECT id, f FROM q ORDER BY v"_s << QStringList{u"id"_s, u"f"_s}
        << "\"4\",\r\n\"2\",\"16777216\"\r\n\"1\",\"1.5\"\r\n\"3\",\"3.14\"\r\n"_ba;
    QTest::newRow("trailing_line_comment") << u"SELECT id FROM q WHERE id < 3 -- the first two"_s
                                           << QStringList{u"id"_s} << "\"1\"\r\n\"2\"\r\n"_ba;
    // TIMESTAMPs as the grid shows them (tst_TransferTimeZone has the values).
    QTest::newRow("session_in_the_default_zone")
        << u"SELECT @@session.time_zone = @@global.time_zone AS same FROM tz"_s
        << QStringList{u"same"_s} << "\"1\"\r\n"_ba;
    QTest::newRow("union") << u"SELECT 1 AS n UNION ALL SELECT 2"_s << QStringList{u"n"_s}
                           << "\"1\"\r\n\"2\"\r\n"_ba;
    QTest::newRow("question_mark_and_percent")
        << u"SELECT CONCAT(note, '?%1') AS t FROM q WHERE id = 1"_s << QStringList{u"t"_s}
        << "\"a?%1\"\r\n"_ba;
}

void tst_ExportJob::queryRowsInItsOrder()
{
    QFETCH(QString, query);
    QFETCH(QStringList, columns);
    QFETCH(QByteArray, rows);
    ExportRequest request = queryRequest(query, columns, ExportFormat::Csv);
    request.includeTitles = false;
    const Run done = run(request);
    QVERIFY2(done.outcome.isDone(), qPrintable(done.outcome.error));
    QCOMPARE(done.file, "\xEF\xBB\xBFsep=,\r\n"_ba + rows);
}

void tst_ExportJob::queryThatIsNoQueryIsRefused_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("error");

    QTest::newRow("delete") << u"DELETE FROM q"_s << u"syntax"_s;
    QTest::newRow("second_statement") << u"SELECT 1 AS n; DELETE FROM q"_s << u"syntax"_s;
    QTest::newRow("missing_table") << u"SELECT * FROM nowhere"_s << u"doesn't exist"_s;
}

void tst_ExportJob::queryThatIsNoQueryIsRefused()
{
    QFETCH(QString, query);
    QFETCH(QString, error);
    const Run done = run(queryRequest(query, {u"n"_s}, ExportFormat::Csv));
    QVERIFY(done.outcome.isFailed());
    QVERIFY2(done.outcome.error.contains(error), qPrintable(done.outcome.error));
    QVERIFY(done.file.isEmpty());
    QCOMPARE(m_bridge.executeScalar(u"SELECT COUNT(*) FROM %1.q"_s.arg(m_db->quotedName())).toInt(),
             4);
}

// What a query names of its tab's session reaches the export's connection: the user
// variables with their values and types, as the server itself shows them when each side makes
// a table of them; the sql_mode, in which the variables' spellings read; the time zone; and
// every other setting the tab changed, as the server lists the two sessions' variables, but
// the row limit of a statement without one, which the tab's pages override.
void tst_ExportJob::tabSessionGoesAlong_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("default") << QString();
    QTest::newRow("no_backslash_escapes") << u"NO_BACKSLASH_ESCAPES"_s;
    QTest::newRow("ansi") << u"ANSI"_s;
    QTest::newRow("oracle") << u"ORACLE"_s;
    QTest::newRow("empty_string_is_null") << u"EMPTY_STRING_IS_NULL"_s;
}

void tst_ExportJob::tabSessionGoesAlong()
{
    QFETCH(QString, mode);
    DatabaseBridge tab;
    QVERIFY(TestDatabase::connect(tab, m_db->name()));
    const auto run = [](DatabaseBridge &side, const QString &sql) {
        const QueryResult result = side.executeNativeQuerySync(sql);
        if (!result.ok())
            qWarning("%s: %s", qPrintable(sql), qPrintable(result.error));
        return result.rows;
    };
    if (!mode.isEmpty())
        QVERIFY(tab.executeNativeQuerySync(
                       u"SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',%1')"_s.arg(mode))
                    .ok());
    // Set as the user would, in the tab's mode: under NO_BACKSLASH_ESCAPES @'x\y' is a variable
    // of three characters, otherwise of two.
    QVERIFY(tab.executeNativeQuerySync(uR"(SET SESSION time_zone = '+05:00',
  @i = -9223372036854775808, @u = 18446744073709551615, @small = CAST(5 AS UNSIGNED),
  @d = 1.50, @whole = CAST(10 AS DECIMAL(5,0)), @f = 0.1e0 + 0.2e0,
  @latin = CONVERT(_utf8mb4 X'C3A9' USING latin1) COLLATE latin1_german1_ci,
  @emoji = _utf8mb4 X'F09F9880', @quote = _utf8mb4 X'615C2762', @empty = _utf8mb4 X'',
  @nobytes = X'', @b = X'00FF', @n = NULL, @'a b' = 7, @`w` = 8, @"dq" = 9, @'x\y' = 10)"_s)
                .ok());
    QVERIFY(tab.executeNativeQuerySync(uR"(SET SESSION lc_time_names = 'de_DE',
  div_precision_increment = 8, group_concat_max_len = 12, old_mode = X'',
  max_statement_time = 10.5, tx_isolation = 'READ-COMMITTED',
  optimizer_switch = 'derived_merge=off', collation_connection = utf8mb4_bin,
  sql_select_limit = 5)"_s)
                .ok());
    const QStringList variables = {
        u"@i"_s,     u"@u"_s,     u"@small"_s, u"@d"_s,     u"@whole"_s,   u"@f"_s,
        u"@latin"_s, u"@emoji"_s, u"@quote"_s, u"@empty"_s, u"@nobytes"_s, u"@b"_s,
        u"@n"_s,     u"@unset"_s, u"@'a b'"_s, u"@`w`"_s,   u"@\"dq\""_s,  uR"(@'x\y')"_s};
    const QuerySessionStateResult read = tab.runExclusiveSync([&](BridgeSession &session) {
        return readQuerySessionState(session, m_db->name(),
                                     u"SELECT @@SESSION.sql_mode, "_s + variables.join(u", "_s) +
                                         u" FROM t"_s,
                                     ranIn(session));
    });
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(read.state.variables.size(), variables.size());

    DatabaseBridge job;
    QVERIFY(TestDatabase::connect(job, m_db->name()));
    const StatusResult applied = applyQuerySessionState(job, read.state);
    QVERIFY2(applied.ok(), qPrintable(applied.error));
    QStringList probed;
    for (qsizetype i = 0; i < variables.size(); ++i)
        probed.append(variables[i] + u" AS c"_s + QString::number(i));
    const QString probe = u"CREATE TEMPORARY TABLE probe AS SELECT "_s + probed.join(u", "_s);
    for (DatabaseBridge *side : {&tab, &job})
        QVERIFY(side->executeNativeQuerySync(probe).ok());
    for (const QString &shown : {u"SELECT @@SESSION.sql_mode, @@SESSION.time_zone"_s,
                                 u"SHOW CREATE TABLE probe"_s, u"SELECT * FROM probe"_s})
        QCOMPARE(run(job, shown), run(tab, shown));

    // Its own LIMIT: the tab's sql_select_limit would cut the list.
    const QString listed = u"SELECT VARIABLE_NAME, SESSION_VALUE FROM "
                           "information_schema.SYSTEM_VARIABLES WHERE VARIABLE_SCOPE = 'SESSION' "
                           "ORDER BY VARIABLE_NAME LIMIT 10000"_s;
    const QList<QList<QVariant>> tabValues = run(tab, listed);
    const QList<QList<QVariant>> jobValues = run(job, listed);
    QCOMPARE(jobValues.size(), tabValues.size());
    QStringList differing;
    for (qsizetype i = 0; i < tabValues.size(); ++i) {
        if (tabValues[i] != jobValues[i])
            differing.append(tabValues[i].value(0).toString());
    }
    QCOMPARE(differing.join(u", "_s), u"SQL_SELECT_LIMIT"_s);
}

// The export's own statements around the query (the count, a FLOAT read as a double in a
// derived table) hold in the modes of the tab, in which "..." is a name and || joins text.
void tst_ExportJob::queryRunsInItsTabsMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("ansi") << u"ANSI"_s;
    QTest::newRow("oracle") << u"ORACLE"_s;
}

void tst_ExportJob::queryRunsInItsTabsMode()
{
    QFETCH(QString, mode);
    ExportRequest request = queryRequest(u"SELECT \"id\", f, note || '!' AS t FROM q ORDER BY v"_s,
                                         {u"id"_s, u"f"_s, u"t"_s}, ExportFormat::Csv);
    request.includeTitles = false;
    QuerySessionState session;
    session.sqlMode = mode;
    session.timeZone = u"SYSTEM"_s;
    request.session = session;
    const Run done = run(request);
    QVERIFY2(done.outcome.isDone(), qPrintable(done.outcome.error));
    QCOMPARE(done.file, "\xEF\xBB\xBFsep=,\r\n\"4\",,\"d!\"\r\n\"2\",\"16777216\",\"b!\"\r\n"
                        "\"1\",\"1.5\",\"a!\"\r\n\"3\",\"3.14\",\"c!\"\r\n"_ba);
}

// A query that reads a temporary table of its tab is refused: the export's connection cannot
// see it, and would read the base table of the same name instead.
void tst_ExportJob::temporaryTablesAreRefused_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("refused");

    const QString scratch = u"CREATE TEMPORARY TABLE scratch (id INT)"_s;
    QTest::newRow("temporary_table") << scratch << u"SELECT id FROM scratch"_s << u"scratch"_s;
    QTest::newRow("shadows_a_base_table")
        << u"CREATE TEMPORARY TABLE t (id INT)"_s << u"SELECT id FROM t"_s << u"t"_s;
    QTest::newRow("qualified") << scratch << u"SELECT id FROM `%1` . scratch"_s << u"scratch"_s;
    QTest::newRow("joined") << scratch << u"SELECT t.id FROM t JOIN scratch s ON s.id = t.id"_s
                            << u"scratch"_s;
    QTest::newRow("comma_list") << scratch << u"SELECT * FROM q, scratch"_s << u"scratch"_s;
    QTest::newRow("in_a_subquery")
        << scratch << u"SELECT id FROM t WHERE id IN (SELECT id FROM scratch)"_s << u"scratch"_s;
    QTest::newRow("ansi_quoted") << u"SET SESSION sql_mode = 'ANSI'; "_s + scratch
                                 << u"SELECT id FROM \"scratch\""_s << u"scratch"_s;
    QTest::newRow("oj_escape") << scratch
                               << u"SELECT s.* FROM { OJ scratch s LEFT OUTER JOIN t ON 1=0 }"_s
                               << u"scratch"_s;
    QTest::newRow("escape_in_a_subquery")
        << scratch << u"SELECT id FROM t WHERE id NOT IN (SELECT id FROM { OJ scratch })"_s
        << u"scratch"_s;
    // The server skips a comment meant for a later version than its own; `t` is not read.
    QTest::newRow("behind_a_skipped_comment")
        << scratch << u"SELECT id FROM /*!999999 t */ scratch"_s << u"scratch"_s;
    QTest::newRow("not_read") << scratch << u"SELECT id, 'scratch' AS scratch FROM t"_s
                              << QString();
    QTest::newRow("alias") << scratch << u"SELECT scratch.id FROM t AS scratch"_s << QString();
}

void tst_ExportJob::temporaryTablesAreRefused()
{
    QFETCH(QString, setUp);
    QFETCH(QString, query);
    QFETCH(QString, refused);
    DatabaseBridge tab;
    QVERIFY(TestDatabase::connect(tab, m_db->name()));
    QVERIFY(tab.executeNativeQuerySync(setUp).ok());
    const QString text = query.contains(u"%1"_s) ? query.arg(m_db->name()) : query;
    const QuerySessionStateResult read = tab.runExclusiveSync([&](BridgeSession &session) {
        return readQuerySessionState(session, m_db->name(), text, ranIn(session));
    });
    if (refused.isEmpty()) {
        QVERIFY2(read.ok(), qPrintable(read.error));
        return;
    }
    QVERIFY(!read.ok());
    QVERIFY2(read.error.startsWith(quoteName(refused) + u" is a temporary table"_s),
             qPrintable(read.error));
}

// A setting of the tab that the export's connection cannot take (a stopword table dropped since
// the tab chose it) stops the export, naming the setting, before any file is written.
void tst_ExportJob::settingThatCannotBeCarriedIsRefused()
{
    DatabaseBridge tab;
    QVERIFY(TestDatabase::connect(tab, m_db->name()));
    QVERIFY(
        tab.executeNativeQuerySync(u"CREATE TABLE stopwords (value VARCHAR(30)) ENGINE=InnoDB"_s)
            .ok());
    QVERIFY(
        tab.executeNativeQuerySync(
               u"SET SESSION innodb_ft_user_stopword_table = '%1/stopwords'"_s.arg(m_db->name()))
            .ok());
    QVERIFY(tab.executeNativeQuerySync(u"DROP TABLE stopwords"_s).ok());
    const QString text = u"SELECT id FROM t"_s;
    const QuerySessionStateResult read = tab.runExclusiveSync([&](BridgeSession &session) {
        return readQuerySessionState(session, m_db->name(), text, ranIn(session));
    });
    QVERIFY2(read.ok(), qPrintable(read.error));
    ExportRequest request = queryRequest(text, {u"id"_s}, ExportFormat::Csv);
    request.session = read.state;
    const Run done = run(request);
    QVERIFY(done.outcome.isFailed());
    QVERIFY2(done.outcome.error.startsWith(u"The query tab's setting "
                                           "innodb_ft_user_stopword_table cannot be carried"_s),
             qPrintable(done.outcome.error));
    QVERIFY(!QFile::exists(request.filePath));
}

// A server without information_schema.SYSTEM_VARIABLES has its settings read from SHOW
// VARIABLES: the same settings come out, with the same literals, also where the tab's
// sql_select_limit would cut what SHOW lists.
void tst_ExportJob::bothListingsOfSettingsAgree()
{
    DatabaseBridge tab;
    QVERIFY(TestDatabase::connect(tab, m_db->name()));
    QVERIFY(tab.executeNativeQuerySync(uR"(SET SESSION lc_time_names = 'de_DE',
  div_precision_increment = 8, old_mode = '', max_statement_time = 10.5,
  optimizer_switch = 'derived_merge=off', sql_select_limit = 5)"_s)
                .ok());
    const auto listed = [&tab](SessionSettingsListing listing) {
        const SessionSettingsResult read = tab.runExclusiveSync([listing](BridgeSession &session) {
            return readChangedSessionSettings(session, listing);
        });
        QStringList settings{read.error};
        for (const SessionSetting &setting : read.settings)
            settings.append(setting.name + u" = "_s + setting.literal);
        return settings;
    };
    const QStringList fromTheTable = listed(SessionSettingsListing::SystemVariables);
    QVERIFY2(fromTheTable.first().isEmpty(), qPrintable(fromTheTable.first()));
    for (const QString &name : {u"div_precision_increment"_s, u"lc_time_names"_s,
                                u"max_statement_time"_s, u"old_mode"_s, u"optimizer_switch"_s}) {
        QVERIFY2(fromTheTable.indexOf(QRegularExpression(u"%1 = .*"_s.arg(name))) > 0,
                 qPrintable(name));
    }
    QVERIFY(fromTheTable.indexOf(QRegularExpression(u"sql_select_limit = .*"_s)) < 0);
    QCOMPARE(listed(SessionSettingsListing::ShowVariables), fromTheTable);
    // The listing's own lift of the limit is gone again.
    QCOMPARE(tab.executeScalar(u"SELECT @@SESSION.sql_select_limit"_s).toInt(), 5);
}

void tst_ExportJob::resultSettingsGoAlong_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("rowLimit"); // the tab sends the query as written
    QTest::addColumn<QStringList>("carried");

    // A statement the tab did not send as written goes without any row limit.
    const QStringList noLimit = {u"sql_select_limit"_s};
    QTest::newRow("clock_set") << u"SET timestamp = 1000000000.5"_s
                               << u"SELECT NOW(6), UNIX_TIMESTAMP(), CURDATE(), CURRENT_TIME(3)"_s
                               << false << QStringList{u"timestamp"_s} + noLimit;
    QTest::newRow("clock_running") << QString() << u"SELECT 1"_s << false << noLimit;
    QTest::newRow("seeds_set") << u"SET rand_seed1 = 12345, rand_seed2 = 678"_s
                               << u"SELECT RAND(), RAND()"_s << false << noLimit;
    QTest::newRow("last_insert_id")
        << u"SET last_insert_id = 42, insert_id = 7"_s << u"SELECT LAST_INSERT_ID()"_s << false
        << QStringList{u"last_insert_id"_s, u"insert_id"_s} + noLimit;
    QTest::newRow("row_limit_of_a_with_query")
        << u"SET sql_select_limit = 3"_s
        << u"WITH c AS (SELECT seq FROM seq_1_to_5) SELECT seq FROM c ORDER BY seq"_s << true
        << QStringList{u"sql_select_limit"_s};
    QTest::newRow("row_limit_zero")
        << u"SET sql_select_limit = 0"_s << u"(SELECT seq FROM seq_1_to_5)"_s << true
        << QStringList{u"sql_select_limit"_s};
}

// What a session holds of its own that changes a query's result reaches the export's
// connection: there the query gives what the tab's next run of it gives.
void tst_ExportJob::resultSettingsGoAlong()
{
    QFETCH(QString, setUp);
    QFETCH(QString, query);
    QFETCH(bool, rowLimit);
    QFETCH(QStringList, carried);
    DatabaseBridge tab;
    QVERIFY(TestDatabase::connect(tab, m_db->name()));
    QVERIFY(setUp.isEmpty() || tab.executeNativeQuerySync(setUp).ok());
    const QuerySessionStateResult read = tab.runExclusiveSync([&](BridgeSession &session) {
        return readQuerySessionState(session, m_db->name(), query, ranIn(session, rowLimit));
    });
    QVERIFY2(read.ok(), qPrintable(read.error));
    const QStringList own = {u"timestamp"_s,      u"rand_seed1"_s, u"rand_seed2"_s,
                             u"last_insert_id"_s, u"insert_id"_s,  u"sql_select_limit"_s};
    QStringList names;
    for (const SessionSetting &setting : read.state.settings) {
        if (own.contains(setting.name))
            names.append(setting.name);
    }
    QCOMPARE(names, carried);
    // Apart from the settings: the seeds the tab's statement started from.
    QVERIFY(read.state.randomSeeds.isKnown());

    DatabaseBridge job;
    QVERIFY(TestDatabase::connect(job, m_db->name()));
    StatusResult applied = applyQuerySessionState(job, read.state);
    if (applied.ok())
        applied = applyRandomSeeds(job, read.state);
    QVERIFY2(applied.ok(), qPrintable(applied.error));
    const QueryResult inTab = tab.executeNativeQuerySync(query);
    const QueryResult inJob = job.executeNativeQuerySync(query);
    QVERIFY2(inTab.ok() && inJob.ok(), qPrintable(inTab.error + inJob.error));
    QCOMPARE(inJob.rows, inTab.rows);
}

void tst_ExportJob::randomSeedsAreThoseTheTabStartedFrom_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("csv") << ExportFormat::Csv;
    QTest::newRow("json") << ExportFormat::Json;
    QTest::newRow("xlsx") << ExportFormat::Xlsx;
}

// The tab set its seeds, ran its query and counted its rows, each of which moved the seeds on;
// the export counts the rows once more for the text formats. Every file holds the RAND() values
// that the tab's statement gave.
void tst_ExportJob::randomSeedsAreThoseTheTabStartedFrom()
{
    QFETCH(ExportFormat, format);
    DatabaseBridge tab;
    QVERIFY(TestDatabase::connect(tab, m_db->name()));
    QVERIFY(tab.executeNativeQuerySync(u"SET rand_seed1 = 1, rand_seed2 = 2"_s).ok());
    const QString query = u"SELECT seq, CAST(RAND() AS CHAR) AS r FROM seq_1_to_3 ORDER BY seq"_s;
    const QueryTabRun ran =
        tab.runExclusiveSync([](BridgeSession &session) { return ranIn(session); });
    QVERIFY(ran.seeds.isKnown());
    const QueryResult grid = tab.executeNativeQuerySync(query);
    QVERIFY2(grid.ok() && grid.rows.size() == 3, qPrintable(grid.error));
    QVERIFY(tab.executeNativeQuerySync(exportCountStatement({}, {}, true, query)).ok());
    const QuerySessionStateResult read = tab.runExclusiveSync([&](BridgeSession &session) {
        return readQuerySessionState(session, m_db->name(), query, ran);
    });
    QVERIFY2(read.ok(), qPrintable(read.error));

    ExportRequest request = queryRequest(query, {u"r"_s}, format);
    request.session = read.state;
    const Run done = run(request);
    QVERIFY2(done.outcome.isDone(), qPrintable(done.outcome.error));
    QStringList expected;
    for (const QList<QVariant> &row : grid.rows)
        expected.append(row.value(1).toString());
    QStringList written;
    if (format == ExportFormat::Xlsx) {
        const XlsxReadBack book = readXlsx(request.filePath);
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        for (const QString &cell : {u"A2"_s, u"A3"_s, u"A4"_s})
            written.append(book.cell(cell).mid(2)); // after "s:"
    } else if (format == ExportFormat::Json) {
        for (const QJsonValue &row : QJsonDocument::fromJson(done.file).array())
            written.append(row[u"r"_s].toString());
    } else {
        QStringList lines = QString::fromUtf8(done.file).split(u"\r\n"_s);
        for (const QString &line : lines.mid(2, 3))
            written.append(line.mid(1, line.size() - 2)); // inside its quotes
    }
    QCOMPARE(written, expected);
}

void tst_ExportJob::tabSessionWarningsAreSaid_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("seedsRead");
    QTest::addColumn<bool>("leftUnread"); // the query reads what the statement before it left
    QTest::addColumn<QStringList>("said");

    const QString previous =
        u"[WARN] The query reads what the statement before it left (FOUND_ROWS(), ROW_COUNT(), "
        "the warning and error counts or the session's status): the file holds what the "
        "export's own connection gives for it, not what the grid shows."_s;
    const QString drawnAgain = u"[WARN] RAND() draws its values again for the file, so they "
                               "differ from those the grid shows: "_s;
    const QString random = u"SELECT seq, RAND() AS r FROM seq_1_to_3"_s;
    QTest::newRow("seeds_read") << random << true << false << QStringList();
    QTest::newRow("reads_previous_and_rand")
        << u"SELECT seq, RAND() AS r, FOUND_ROWS() AS f FROM seq_1_to_3"_s << false << true
        << QStringList{previous, drawnAgain + u"the query tab sent nothing before such a query, "
                                              "not even a read of where RAND() started from."_s};
    QTest::newRow("seeds_not_shown")
        << random << false << false
        << QStringList{drawnAgain + u"the query tab's session did not show where RAND() started "
                                    "from."_s};
    QTest::newRow("seeded_rand") << u"SELECT seq, RAND(7) AS r FROM seq_1_to_3"_s << false << false
                                 << QStringList();
    QTest::newRow("reads_previous") << u"SELECT seq, FOUND_ROWS() AS f FROM seq_1_to_3"_s << false
                                    << true << QStringList{previous};
}

// Where the file cannot hold what the grid shows, the export says so and why: a query that
// reads what the statement before it left reads it on the export's connection, and one that
// calls RAND() without the seeds the tab's statement started from draws other values.
void tst_ExportJob::tabSessionWarningsAreSaid()
{
    QFETCH(QString, query);
    QFETCH(bool, seedsRead);
    QFETCH(bool, leftUnread);
    QFETCH(QStringList, said);
    DatabaseBridge tab;
    QVERIFY(TestDatabase::connect(tab, m_db->name()));
    QueryTabRun ran = tab.runExclusiveSync([](BridgeSession &session) { return ranIn(session); });
    if (!seedsRead)
        ran.seeds = RandomSeeds{{}, {}, leftUnread};
    const QuerySessionStateResult read = tab.runExclusiveSync([&](BridgeSession &session) {
        return readQuerySessionState(session, m_db->name(), query, ran);
    });
    QVERIFY2(read.ok(), qPrintable(read.error));

    ExportRequest request = queryRequest(query, {u"seq"_s}, ExportFormat::Csv);
    request.session = read.state;
    const Run done = run(request);
    QVERIFY2(done.outcome.isDone(), qPrintable(done.outcome.error));
    QCOMPARE(done.log, said);
}

void tst_ExportJob::failuresLeaveTheOldFile_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<bool>("missingFolder");
    QTest::addColumn<QString>("error");

    for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::Json, ExportFormat::Xlsx}) {
        const QByteArray name = exportFileExtension(format).toLatin1();
        QTest::newRow(QByteArray(name + "_missing_folder").constData())
            << format << true << exportCannotOpenFileText() + u"\n"_s;
        QTest::newRow(QByteArray(name + "_failing_query").constData())
            << format << false << u"Unknown column"_s;
    }
}

void tst_ExportJob::failuresLeaveTheOldFile()
{
    QFETCH(ExportFormat, format);
    QFETCH(bool, missingFolder);
    QFETCH(QString, error);
    QTemporaryDir folder;
    ExportRequest request = tableRequest(u"t"_s, {u"id"_s, u"nope"_s}, format);
    request.filePath = folder.filePath(missingFolder ? u"missing/export"_s : u"export"_s);
    QVERIFY(missingFolder || writeFile(request.filePath, "old"));

    auto status = std::make_shared<ExportStatus>(ExportPhase::Exporting);
    JobContext job;
    const JobOutcome outcome = runExport(job, request, *status);
    QVERIFY(outcome.isFailed());
    QVERIFY2(outcome.error.contains(error), qPrintable(outcome.error));
    // Nothing beside the old file: no partial file, no file written aside.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
             missingFolder ? QStringList() : QStringList{u"export"_s});
    QCOMPARE(readFile(request.filePath), missingFolder ? QByteArray() : "old"_ba);
}

void tst_ExportJob::cancelAndKillLeaveTheOldFile_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<bool>("kill");

    for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::Json, ExportFormat::Xlsx}) {
        const QByteArray name = exportFileExtension(format).toLatin1();
        QTest::newRow(QByteArray(name + "_cancel").constData()) << format << false;
        QTest::newRow(QByteArray(name + "_killed_connection").constData()) << format << true;
    }
}

// Stopped after its first rows, an export leaves the file as it was, whether the user cancelled
// it or its connection was killed.
void tst_ExportJob::cancelAndKillLeaveTheOldFile()
{
    QFETCH(ExportFormat, format);
    QFETCH(bool, kill);
    QTemporaryDir folder;
    ExportRequest request = queryRequest(kStallingQuery, {u"seq"_s, u"pad"_s}, format);
    request.filePath = folder.filePath(u"export"_s);
    QVERIFY(writeFile(request.filePath, "old"));
    DatabaseBridge &bridge = m_bridge;
    // Only this program's export: the test runs in another program (another locale) at once.
    const QString ownExport = u"SELECT ID FROM information_schema.PROCESSLIST WHERE DB = "_s +
                              toSqlLiteral(m_db->name()) +
                              u" AND INFO LIKE '%SLEEP(60)%' AND INFO NOT LIKE '%PROCESSLIST%'"_s;
    bool stopped = false;
    const Run done = run(request, [&](JobHandle *job, qint64 rows) {
        if (rows == 0 || std::exchange(stopped, true))
            return;
        if (!kill) {
            job->cancel();
            return;
        }
        const qulonglong id = bridge.executeScalar(ownExport).toULongLong();
        QVERIFY(id != 0);
        QVERIFY(TestDatabase::endSession(bridge, id));
    });
    QVERIFY(stopped);
    if (kill) {
        QVERIFY(done.outcome.isFailed());
        QVERIFY(!done.outcome.error.isEmpty());
    } else {
        QVERIFY(done.outcome.isCancelled());
    }
    QCOMPARE(done.file, "old"_ba);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"export"_s});
}

void tst_ExportJob::fullDiskSaysSo_data()
{
    QTest::addColumn<ExportFormat>("format");
    for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::Json, ExportFormat::Xlsx})
        QTest::newRow(exportFileExtension(format).toLatin1().constData()) << format;
}

// An export into a full disk fails with what the system said and leaves no file behind; the
// text formats stop reading at the first failed write.
void tst_ExportJob::fullDiskSaysSo()
{
    QFETCH(ExportFormat, format);
    SmallFilesystem disk(512 * 1024);
    if (!disk.isValid())
        QSKIP("cannot mount a small filesystem here (needs root)");
    // About 40 MB of text, far more than the rows on their way to the disk at any time.
    constexpr int kRows = 40000;
    QVERIFY(m_db->exec(
        u"CREATE TABLE IF NOT EXISTS roomy (id INT PRIMARY KEY, v TEXT);"
        "INSERT IGNORE INTO roomy SELECT seq, REPEAT('v', 1000) FROM seq_1_to_%1"_s.arg(kRows)));
    ExportRequest request = tableRequest(u"roomy"_s, {u"id"_s, u"v"_s}, format);
    request.filePath = disk.filePath(u"roomy"_s);
    const Run done = run(request);
    QVERIFY(done.outcome.isFailed());
    QVERIFY2(done.outcome.error.startsWith(u"Cannot write the file."_s) &&
                 done.outcome.error.contains(u"No space left on device"_s),
             qPrintable(done.outcome.error));
    if (format != ExportFormat::Xlsx)
        QVERIFY2(done.outcome.counts.rows < kRows / 2,
                 qPrintable(QString::number(done.outcome.counts.rows)));
    QCOMPARE(disk.files(), QStringList());
}

void tst_ExportJob::fileSizeLimitSaysSo_data()
{
    fullDiskSaysSo_data();
}

// Under a limit on the size of files, every format fails with what the system said and leaves
// the older file as it was.
void tst_ExportJob::fileSizeLimitSaysSo()
{
    QFETCH(ExportFormat, format);
    QTemporaryDir folder;
    ExportRequest request =
        queryRequest(u"SELECT seq, CONCAT('row ', seq) AS label FROM seq_1_to_200000"_s,
                     {u"seq"_s, u"label"_s}, format);
    request.filePath = folder.filePath(u"export"_s);
    QVERIFY(writeFile(request.filePath, "old"));
    Run done;
    {
        const FileSizeLimit limit(256 * 1024);
        QVERIFY(limit.isValid());
        done = run(request);
    }
    QVERIFY(done.outcome.isFailed());
    // "File too large", in the language of the system's messages.
    QVERIFY2(done.outcome.error.startsWith(u"Cannot write the file."_s) &&
                 done.outcome.error.contains(qt_error_string(EFBIG)),
             qPrintable(done.outcome.error));
    QCOMPARE(done.file, "old"_ba);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"export"_s});
}

void tst_ExportJob::fullDiskKeepsTheOlderFile_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<bool>("roomForPart");
    for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::Json, ExportFormat::Xlsx}) {
        const QByteArray name = exportFileExtension(format).toLatin1();
        QTest::newRow(name.constData()) << format << false;
        // The disk takes the first block of a file of a few blocks, then nothing.
        QTest::addRow("%s_room_for_part", name.constData()) << format << true;
    }
}

// A small export onto a disk full to its last block fails and leaves the older file as it was:
// the whole new file is still in the save file's buffer when it would be put in place. With room
// for part of the new file, the failure names the system's reason all the same.
void tst_ExportJob::fullDiskKeepsTheOlderFile()
{
    QFETCH(ExportFormat, format);
    QFETCH(bool, roomForPart);
    SmallFilesystem disk(64 * 1024);
    if (!disk.isValid())
        QSKIP("cannot mount a small filesystem here (needs root)");
    // About 10 KB of text that does not pack small into a workbook.
    ExportRequest request = roomForPart
                                ? queryRequest(u"SELECT seq, MD5(seq) AS h, SHA2(seq, 256) AS s "
                                               "FROM seq_1_to_100"_s,
                                               {u"seq"_s, u"h"_s, u"s"_s}, format)
                                : tableRequest(u"t"_s, {u"id"_s, u"name"_s}, format);
    request.filePath = disk.filePath(u"t"_s);
    const QByteArray older(6000, 'o');
    QVERIFY(writeFile(request.filePath, older));
    QVERIFY(disk.fill(roomForPart ? 4096 : 0));

    const Run done = run(request);
    QVERIFY(done.outcome.isFailed());
    QVERIFY2(done.outcome.error.startsWith(u"Cannot write the file."_s) &&
                 done.outcome.error.contains(u"No space left on device"_s),
             qPrintable(done.outcome.error));
    QCOMPARE(done.file, older);
    QCOMPARE(disk.files(), (QStringList{u"filler"_s, u"t"_s}));
}

// The library copies the sheet once more while it puts the workbook together, and says nothing
// when that copy is cut short: the export must find out itself.
void tst_ExportJob::xlsxSheetCutWhileAssembledFails()
{
    QTemporaryDir folder;
    ExportRequest request = queryRequest(u"SELECT seq, REPEAT('x', 50) AS pad FROM seq_1_to_1000"_s,
                                         {u"seq"_s, u"pad"_s}, ExportFormat::Xlsx);
    const Run whole = run(request);
    QVERIFY2(whole.outcome.isDone(), qPrintable(whole.outcome.error));
    const XlsxReadBack book = readXlsx(request.filePath);
    QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
    QVERIFY(book.sheetBytes > 16 * 1024);

    // Room for the sheet's rows, but not for the end of its XML.
    request.filePath = folder.filePath(u"export"_s);
    QVERIFY(writeFile(request.filePath, "old"));
    Run done;
    {
        const FileSizeLimit limit(book.sheetBytes - 40);
        QVERIFY(limit.isValid());
        done = run(request);
    }
    QVERIFY(done.outcome.isFailed());
    QVERIFY2(done.outcome.error.startsWith(u"Cannot write the file."_s),
             qPrintable(done.outcome.error));
    QCOMPARE(done.file, "old"_ba);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{u"export"_s});
}

QTEST_MAIN(tst_ExportJob)
#include "tst_ExportJob.moc"
