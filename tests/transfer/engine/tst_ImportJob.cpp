// The import job against the test server: batches and progress, all-or-nothing on every kind
// of failure, values that arrive as they are, and Excel workbooks through the converter.
#include "ImportFixtures.h"

#include "ExcelConverter.h"
#include "ImportJob.h"

#include "DatabaseBridge.h"
#include "JobHandle.h"
#include "TestDatabase.h"

#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace ImportFixtures;

namespace {

// Batches the server accepted, as the job's afterBatch hook sees them on its sending thread.
class BatchLog
{
public:
    // Called from the job's sending thread through the afterBatch hook, while the test thread may
    // read the log, so every append happens under the mutex.
    void add(int rows)
    {
        QMutexLocker locker(&m_mutex);
        m_rows.append(rows);
    }
    // Returns a copy taken under the lock, so the caller can compare or count the batches without
    // holding the mutex while the job keeps appending.
    QList<int> rows() const
    {
        QMutexLocker locker(&m_mutex);
        return m_rows;
    }

private:
    // Mutable so that the const rows() can still lock it.
    mutable QMutex m_mutex;
    QList<int> m_rows;
};

// Keeps the matching lines in log order. An empty start matches every line, which is why
// sourcesThatCannotBeRead only calls it when a log line is expected.
QStringList linesStartingWith(const QStringList &log, const QString &start)
{
    QStringList found;
    for (const QString &line : log) {
        if (line.startsWith(start))
            found.append(line);
    }
    return found;
}

// Builds a CSV with a header and count rows, ids 1 to count and names "row N". At duplicateAt, the
// id written is 1 while the name keeps the real number, so that row clashes with row 1 on the
// primary key. Example: count 3 and duplicateAt 2 give "1,row 1", "1,row 2" and "3,row 3". The
// default of 0 never matches, because ids start at 1.
QByteArray numberedRows(int count, int duplicateAt = 0)
{
    QByteArray csv = "id,name\n";
    for (int id = 1; id <= count; ++id)
        csv += QByteArray::number(id == duplicateAt ? 1 : id) + ",row " + QByteArray::number(id) +
               '\n';
    return csv;
}

} // namespace

// Each test runs against a new scratch database holding table t and a new temporary directory,
// both made in init. The connection to the test server is opened once, in initTestCase.
class tst_ImportJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void csvGoesInBatches();
    void failedBatchRollsBackAndStops();
    void lostConnectionRollsBack();
    void cancelRollsBack();
    void csvValuesArriveAsTheyAre();
    void jsonValuesArriveAsTheyAre();
    void sourcesThatCannotBeRead_data();
    void sourcesThatCannotBeRead();
    void awkwardNamesAreEscaped();
    void excelWorkbookImports_data();
    void excelWorkbookImports();
    void excelColumnsOfOneName_data();
    void excelColumnsOfOneName();
    void converterFailuresRollBack_data();
    void converterFailuresRollBack();
    void hungConverterCanBeCancelled();

private:
    // Pairs in targetFromSource are {target column, source name}. For example, the Excel test maps
    // {"day", "Order Date"}.
    ImportRequest request(const QString &table, ImportFormat format, const QString &path,
                          const QList<QString> &sourceNames,
                          const QList<std::pair<QString, QString>> &targetFromSource);
    // Every source column into the target column of its name.
    ImportRequest sameNamesImport(const QString &table, ImportFormat format, const QString &path,
                                  const QList<QString> &names);
    // An import of numberedRows(count, duplicateAt) into t.
    ImportRequest numberedImport(int count, int duplicateAt = 0);
    // Reads the first value through the test's own connection, not the job's, so it sees only what
    // the job committed.
    QString scalar(const QString &sql) { return m_bridge.executeScalar(sql).toString(); }
    QString fakeConverter(const QByteArray &body);

    // Connected once in initTestCase. It checks results, feeds columns() and columnsAt(), and in
    // lostConnectionRollsBack it ends the job's server session.
    DatabaseBridge m_bridge;
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Requires a reachable test database before anything else runs; the connect must succeed for any
// test to make sense.
void tst_ImportJob::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
}

void tst_ImportJob::init()
{
    m_db = std::make_unique<ScratchDatabase>(u"imp"_s);
    QVERIFY(m_db->isValid());
    // id is the primary key, so a repeated id makes the insert of a whole batch fail, as
    // failedBatchRollsBackAndStops needs.
    QVERIFY(m_db->exec(u"CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40))"_s));
    m_dir = std::make_unique<QTemporaryDir>();
}

// Releases the scratch database and the temporary directory after every test, including the data
// rows of a data-driven test, so the next init starts from new ones.
void tst_ImportJob::cleanup()
{
    m_db.reset();
    m_dir.reset();
}

ImportRequest tst_ImportJob::request(const QString &table, ImportFormat format, const QString &path,
                                     const QList<QString> &sourceNames,
                                     const QList<std::pair<QString, QString>> &targetFromSource)
{
    ImportRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = m_db->name();
    request.table = table;
    request.format = format;
    request.path = path;
    // The column mapping is derived from the table as the server describes it, through the
    // fixture's columns() and the test's own connection.
    request.columns = columns(m_bridge, m_db->name(), table, sourceNames, targetFromSource);
    return request;
}

ImportRequest tst_ImportJob::sameNamesImport(const QString &table, ImportFormat format,
                                             const QString &path, const QList<QString> &names)
{
    QList<std::pair<QString, QString>> pairs;
    for (const QString &name : names)
        pairs.append({name, name});
    return request(table, format, path, names, pairs);
}

ImportRequest tst_ImportJob::numberedImport(int count, int duplicateAt)
{
    // Every call writes the same file name in the test's own directory; no test calls it twice.
    const QString path =
        writeFile(m_dir->filePath(u"rows.csv"_s), numberedRows(count, duplicateAt));
    return sameNamesImport(u"t"_s, ImportFormat::Csv, path, {u"id"_s, u"name"_s});
}

QString tst_ImportJob::fakeConverter(const QByteArray &body)
{
    return writeFile(m_dir->filePath(u"fake_converter.py"_s),
                     "import os, sys, time\n"
                     "def out(line):\n"
                     "    sys.stdout.write(line + '\\n'); sys.stdout.flush()\n"
                     "def err(line):\n"
                     "    sys.stderr.write(line + '\\n'); sys.stderr.flush()\n" +
                         body);
}

// 12000 rows arrive as batches of 5000, 5000 and 2000. A single progress line is expected, at
// 10000 rows, and none at 12000.
void tst_ImportJob::csvGoesInBatches()
{
    ImportRequest job = numberedImport(12000);
    auto batches = std::make_shared<BatchLog>();
    // The log is held by a shared_ptr that the hook copies, so the hook never points at a stack
    // object, whichever thread calls it.
    job.afterBatch = [batches](int rows, DatabaseBridge *) {
        batches->add(rows);
    };

    const Run run = runImport(job);
    QVERIFY2(run.outcome.isDone(), qPrintable(run.outcome.error));
    QCOMPARE(batches->rows(), (QList<int>{5000, 5000, 2000}));
    QCOMPARE(linesStartingWith(run.log, u"Progress:"_s),
             QStringList{u"Progress: 10000 rows processed..."_s});
    QCOMPARE(run.outcome.counts.items, 12000);
    QCOMPARE(run.outcome.counts.rows, 12000);
    // An elapsed time of 1.5 is expected to print with two decimals, as "1.50 s".
    QVERIFY(importSummary(run.outcome, 1.5)
                .startsWith(u"\nImport complete.\nTotal Processed: 12000\nSuccess: 12000\n"
                            "Errors: 0\nTime Elapsed: 1.50 s"_s));
    // The count, plus a row from the last, short batch, shows that all three batches ended up
    // committed.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(m_db->quotedName())), u"12000"_s);
    QCOMPARE(scalar(u"SELECT name FROM %1.t WHERE id = 11999"_s.arg(m_db->quotedName())),
             u"row 11999"_s);
}

void tst_ImportJob::failedBatchRollsBackAndStops()
{
    // Row 7000 repeats key 1, so the second batch fails; the third would go through.
    ImportRequest job = numberedImport(12000, 7000);
    // The failing row 7000 lies in the second batch (rows 5001 to 10000). So afterBatch fires only
    // for the first batch, and the third batch is never sent.
    auto batches = std::make_shared<BatchLog>();
    job.afterBatch = [batches](int rows, DatabaseBridge *) {
        batches->add(rows);
    };

    const Run run = runImport(job);
    QVERIFY(run.outcome.isFailed());
    QCOMPARE(batches->rows(), QList<int>{5000});
    const QStringList errors = linesStartingWith(run.log, u"Batch Error: "_s);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().contains(u"Duplicate entry '1'"_s), qPrintable(errors.first()));
    // The 5000 rows of the failed batch count as failures. The rows count is 0, because the first
    // batch's 5000 are undone too.
    QCOMPARE(run.outcome.counts.failures, 5000);
    QCOMPARE(run.outcome.counts.rows, 0);
    QVERIFY(importSummary(run.outcome, 0).startsWith(u"\nImport rolled back due to errors.\n"_s));
    QVERIFY(importSummary(run.outcome, 0).contains(u"\nSuccess: 0\nErrors: 5000\n"_s));
    // The first batch had been accepted, yet the table ends up empty: the whole import is one
    // unit.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(m_db->quotedName())), u"0"_s);
}

// Kills the job's own server session after its first batch. The test's connection does the
// killing, using the id the job's connection reports.
void tst_ImportJob::lostConnectionRollsBack()
{
    ImportRequest job = numberedImport(12000);
    DatabaseBridge *killer = &m_bridge;
    auto batches = std::make_shared<BatchLog>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    job.afterBatch = [killer, batches, ended](int rows, DatabaseBridge *connection) {
        batches->add(rows);
        // The log holds exactly one entry only after the first batch, so the session is ended
        // once.
        if (batches->rows().size() == 1)
            ended->store(TestDatabase::endSession(*killer, connection->serverConnectionId()));
    };

    const Run run = runImport(job);
    QVERIFY(ended->load());
    // Only one batch and one error line are expected, and the table must be empty: the rollback
    // holds even though the session that held the transaction is gone.
    QVERIFY(run.outcome.isFailed());
    // The connection is not opened again behind the job's back: nothing after the loss arrives.
    QCOMPARE(batches->rows(), QList<int>{5000});
    QCOMPARE(linesStartingWith(run.log, u"Batch Error: "_s).size(), 1);
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(m_db->quotedName())), u"0"_s);
    QVERIFY(importSummary(run.outcome, 0).startsWith(u"\nImport rolled back due to errors."_s));
}

// The hook blocks the job after its first batch until the test thread has called cancel, so the
// cancel lands between the first and second batch every time.
void tst_ImportJob::cancelRollsBack()
{
    ImportRequest job = numberedImport(12000);
    auto firstBatch = std::make_shared<std::atomic<bool>>(false);
    auto cancelled = std::make_shared<QSemaphore>();
    job.afterBatch = [firstBatch, cancelled](int, DatabaseBridge *) {
        // exchange returns the previous value, so only the first call blocks on the semaphore; any
        // later batch passes straight through.
        if (!firstBatch->exchange(true))
            cancelled->acquire();
    };

    // The callback runs while the job is in flight. QTRY_VERIFY keeps polling until the first
    // batch is done and the job is waiting.
    const Run run = runImport(job, [&](JobHandle *handle, const Run &) {
        QTRY_VERIFY(firstBatch->load());
        handle->cancel();
        // Released only after cancel, so the job resumes with the cancel already requested.
        cancelled->release();
    });
    QVERIFY(run.outcome.isCancelled());
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(m_db->quotedName())), u"0"_s);
    QVERIFY(importSummary(run.outcome, 0).startsWith(u"\nImport cancelled and rolled back."_s));
}

// An unquoted empty field is expected to become NULL, and so is the unquoted word NULL. A quoted
// empty field stays an empty string, and a quoted "NULL" stays the word.
void tst_ImportJob::csvValuesArriveAsTheyAre()
{
    QVERIFY(m_db->exec(u"CREATE TABLE v (id INT PRIMARY KEY, txt TEXT, bin VARBINARY(8), "
                       "big BIGINT UNSIGNED, num DECIMAL(65,30), ts TIMESTAMP(6) NULL, "
                       "d DATE, bits BIT(16), yr YEAR)"_s));
    // Rows use CR LF. Row 3's text field holds doubled quotes, backslashes, an embedded CR LF, a
    // tab and a 4-byte UTF-8 character; all of it must come back byte for byte.
    const QByteArray csv =
        "id,txt,bin,big,num,ts,d,bits,yr\r\n"
        "1,,,,,,,,\r\n"
        "2,\"\",\"\",NULL,0,\"1970-01-01 00:00:01\",2024-02-29,\"0102\",\"0\"\r\n"
        "3,\"it's \"\"q\"\" \\ back\\slash; -- x\r\nline 2 \xF0\x9F\x98\x80\t\",00fF,"
        "18446744073709551615,-99999999999999999999999999999999999.999999999999999999999999999999,"
        "2038-01-18 12:00:00.999999,1000-01-01,FFFF,99\r\n"
        "4,\"NULL\",zz,,,,,\r\n";
    const QString path = writeFile(m_dir->filePath(u"values.csv"_s), csv);
    const Run run = runImport(sameNamesImport(
        u"v"_s, ImportFormat::Csv, path,
        {u"id"_s, u"txt"_s, u"bin"_s, u"big"_s, u"num"_s, u"ts"_s, u"d"_s, u"bits"_s, u"yr"_s}));
    QVERIFY2(run.outcome.isDone(), qPrintable(run.log.join(u'\n')));

    // Text and binary come back as HEX so that empty strings, NULLs and raw bytes can be compared
    // exactly.
    const QueryResult rows = m_bridge.executeNativeQuerySync(
        u"SELECT id, txt IS NULL, HEX(txt), HEX(bin), big, num, "
        "UNIX_TIMESTAMP(ts), d, HEX(bits), yr FROM %1.v ORDER BY id"_s.arg(m_db->quotedName()));
    QCOMPARE(rows.error, QString());
    QCOMPARE(rows.rows.size(), 4);
    const auto cell = [&](int row, int column) {
        return rows.rows[row][column];
    };
    // NULL and '' stay apart.
    QCOMPARE(cell(0, 1).toString(), u"1"_s);
    QVERIFY(cell(0, 3).isNull() && cell(0, 4).isNull() && cell(0, 7).isNull());
    QCOMPARE(cell(1, 1).toString(), u"0"_s);
    QCOMPARE(cell(1, 2).toString(), QString());
    QCOMPARE(cell(1, 3).toString(), QString());
    QVERIFY(cell(1, 4).isNull());
    // "1970-01-01 00:00:01" reads back as 1 second after the epoch, with the six fraction digits
    // of TIMESTAMP(6).
    QCOMPARE(cell(1, 6).toString(), u"1.000000"_s);
    // The quoted "0102" in the BIT(16) column is stored as the bytes 0x01 0x02. HEX drops the
    // leading zero, giving "102".
    QCOMPARE(cell(1, 8).toString(), u"102"_s);
    QCOMPARE(cell(1, 9).toString(), u"0"_s); // the year 0000, not 2000
    // The two-digit year 99 becomes 1999, while the quoted "0" stays year 0000.
    QCOMPARE(cell(2, 9).toString(), u"1999"_s);
    // Text exactly, with its quotes, backslashes, CR LF, tab and 4-byte character.
    const QString expected = u"it's \"q\" \\ back\\slash; -- x\r\nline 2 😀\t"_s;
    QCOMPARE(QString::fromUtf8(QByteArray::fromHex(cell(2, 2).toString().toLatin1())), expected);
    // Hex text, in either letter case, goes into a binary column as the bytes it spells, so "00fF"
    // reads back as 00FF.
    QCOMPARE(cell(2, 3).toString(), u"00FF"_s);
    QCOMPARE(cell(2, 4).toString(), u"18446744073709551615"_s);
    // A negative DECIMAL(65,30) value of many digits must come back digit for digit, without
    // passing through a double.
    QCOMPARE(cell(2, 5).toString(),
             u"-99999999999999999999999999999999999.999999999999999999999999999999"_s);
    // 2038-01-18 12:00:00.999999 is 2147428800.999999 seconds after the epoch; the fraction
    // survives.
    QCOMPARE(cell(2, 6).toString(), u"2147428800.999999"_s);
    QCOMPARE(cell(2, 7).toString(), u"1000-01-01"_s);
    QCOMPARE(cell(2, 8).toString(), u"FFFF"_s);
    // Quoted NULL is the word; text that is no hex goes into a binary column as its bytes.
    QCOMPARE(QByteArray::fromHex(cell(3, 2).toString().toLatin1()), QByteArray("NULL"));
    QCOMPARE(QByteArray::fromHex(cell(3, 3).toString().toLatin1()), QByteArray("zz"));
}

// JSON values keep their type. A string "NULL" stays text. true and false become 1 and 0. A large
// unsigned integer and the smallest normal double keep every digit. A hex string fills a BLOB with
// its bytes. A nested object goes into a JSON column.
void tst_ImportJob::jsonValuesArriveAsTheyAre()
{
    QVERIFY(m_db->exec(u"CREATE TABLE j (id INT PRIMARY KEY, txt TEXT, doc JSON, "
                       "big BIGINT UNSIGNED, dbl DOUBLE, flag TINYINT, bin BLOB)"_s));
    // Row 3 leaves out txt, so txt is NULL; its "extra" key is in no mapping and is ignored. Row 4
    // puts id after txt: key order does not matter. The mapping lists names alphabetically, not in
    // file order.
    const QByteArray json = R"([
  {"id": 1, "txt": "NULL", "doc": {"a": [1, 2.50, "x\"y"], "b": null}, "flag": true},
  {"id": 2, "txt": "", "big": 18446744073709551615, "dbl": -2.2250738585072014e-308,
   "flag": false, "bin": "00ff10"},
  {"id": 3, "doc": "[1]", "extra": 5},
  {"txt": "no id", "id": 4, "doc": [ ]}
])";
    const QString path = writeFile(m_dir->filePath(u"values.json"_s), json);
    const Run run = runImport(
        sameNamesImport(u"j"_s, ImportFormat::Json, path,
                        {u"big"_s, u"bin"_s, u"dbl"_s, u"doc"_s, u"flag"_s, u"id"_s, u"txt"_s}));
    QVERIFY2(run.outcome.isDone(), qPrintable(run.log.join(u'\n')));

    const QueryResult rows = m_bridge.executeNativeQuerySync(
        u"SELECT id, txt, txt IS NULL, doc, big, dbl, flag, HEX(bin) FROM %1.j ORDER BY id"_s.arg(
            m_db->quotedName()));
    QCOMPARE(rows.error, QString());
    QCOMPARE(rows.rows.size(), 4);
    const auto cell = [&](int row, int column) {
        return rows.rows[row][column];
    };
    QCOMPARE(cell(0, 1).toString(), u"NULL"_s);
    QCOMPARE(cell(0, 3).toString(), u"{\"a\":[1,2.50,\"x\\\"y\"],\"b\":null}"_s);
    QCOMPARE(cell(0, 6).toString(), u"1"_s);
    QCOMPARE(cell(1, 1).toString(), QString());
    QCOMPARE(cell(1, 2).toString(), u"0"_s);
    QCOMPARE(cell(1, 4).toString(), u"18446744073709551615"_s);
    QCOMPARE(cell(1, 5).toDouble(), -2.2250738585072014e-308);
    QCOMPARE(cell(1, 6).toString(), u"0"_s);
    QCOMPARE(cell(1, 7).toString(), u"00FF10"_s);
    // A missing key gives NULL, and a JSON string holding "[1]" is stored in the JSON column as
    // the array it spells.
    QCOMPARE(cell(2, 2).toString(), u"1"_s);
    QCOMPARE(cell(2, 3).toString(), u"[1]"_s);
    QCOMPARE(cell(3, 3).toString(), u"[]"_s);
}

// Each row gives a format, a file body, whether the job should end done, a log line that must
// start one of the log's lines, and how the summary must begin. A null body means no file is
// written at all.
void tst_ImportJob::sourcesThatCannotBeRead_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("file"); // none: no file at all
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("summary");

    const int csv = int(ImportFormat::Csv);
    const int json = int(ImportFormat::Json);
    QTest::newRow("missing_csv") << csv << QByteArray() << false
                                 << u"Error: Cannot open CSV file."_s
                                 << u"\nImport rolled back: input file could not be read."_s;
    QTest::newRow("missing_json") << json << QByteArray() << false
                                  << u"Error: Cannot open input file."_s
                                  << u"\nImport rolled back: input file could not be read."_s;
    QTest::newRow("json_object") << json << QByteArray(R"({"id": 1})") << false
                                 << u"Error: The JSON document is not an array of row objects."_s
                                 << u"\nImport rolled back due to errors."_s;
    // The first object is sound and the error only comes later in the file, yet nothing may be
    // written.
    QTest::newRow("json_broken_late")
        << json << QByteArray(R"([{"id": 1}, {"id": 2,}])") << false
        << u"Error: JSON parse error at offset 21"_s << u"\nImport rolled back due to errors."_s;
    QTest::newRow("csv_open_quote_at_end") << csv << QByteArray("id,name\n1,a\n2,\"b\n") << false
                                           << u"Error: The file ends inside a quoted field"_s
                                           << u"\nImport rolled back due to errors."_s;
    // A file that holds only a header, or an empty array, ends done, with a summary saying nothing
    // was imported.
    QTest::newRow("csv_header_only") << csv << QByteArray("id,name\r\n") << true << QString()
                                     << u"\nNothing was imported: the file holds no rows."_s;
    QTest::newRow("json_empty_array") << json << QByteArray("[]") << true << QString()
                                      << u"\nNothing was imported: the file holds no rows."_s;
}

void tst_ImportJob::sourcesThatCannotBeRead()
{
    QFETCH(int, format);
    QFETCH(QByteArray, file);
    QFETCH(bool, done);
    QFETCH(QString, logLine);
    QFETCH(QString, summary);

    const QString path = m_dir->filePath(u"source"_s);
    // QByteArray() is null, so the "missing" rows leave the path absent. A non-null empty array
    // would still create an empty file.
    if (!file.isNull())
        writeFile(path, file);
    const Run run =
        runImport(sameNamesImport(u"t"_s, ImportFormat(format), path, {u"id"_s, u"name"_s}));
    QCOMPARE(run.outcome.isDone(), done);
    // Rows with no expected log line skip the log check. An empty prefix would match any line, and
    // the check would prove nothing.
    if (!logLine.isEmpty())
        QVERIFY2(!linesStartingWith(run.log, logLine).isEmpty(), qPrintable(run.log.join(u'\n')));
    QVERIFY2(importSummary(run.outcome, 0).startsWith(summary),
             qPrintable(importSummary(run.outcome, 0)));
    // t is empty in every case, including those that end done.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(m_db->quotedName())), u"0"_s);
}

// The table and column names carry backticks and SQL-looking text. The job must quote them as
// identifiers, with backticks doubled, or the insert would fail or run the text.
void tst_ImportJob::awkwardNamesAreEscaped()
{
    // In SQL, a doubled backtick inside a quoted name stands for one backtick, so the table is
    // named we`ird t.
    QVERIFY(m_db->exec(u"CREATE TABLE `we``ird t` (`c``1` INT, `x; DROP TABLE t; --` TEXT)"_s));
    const QString path =
        writeFile(m_dir->filePath(u"rows.csv"_s), "\"c`1\",\"x; DROP TABLE t; --\"\n7,seven\n");
    const Run run = runImport(
        request(u"we`ird t"_s, ImportFormat::Csv, path, {u"c`1"_s, u"x; DROP TABLE t; --"_s},
                {{u"c`1"_s, u"c`1"_s}, {u"x; DROP TABLE t; --"_s, u"x; DROP TABLE t; --"_s}}));
    QVERIFY2(run.outcome.isDone(), qPrintable(run.log.join(u'\n')));
    QCOMPARE(scalar(u"SELECT `x; DROP TABLE t; --` FROM %1.`we``ird t` WHERE `c``1` = 7"_s.arg(
                 m_db->quotedName())),
             u"seven"_s);
    // Table t, created in init, must still exist afterward: the column name's text was never run
    // as a statement.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1' "
                    "AND TABLE_NAME = 't'"_s.arg(m_db->name())),
             u"1"_s);
}

// The same rows, in a workbook of today's format and in one of Excel 97-2003. Only the first
// holds text escapes: "_x000D_" there is a carriage return, as spreadsheet programs show it.
void tst_ImportJob::excelWorkbookImports_data()
{
    // Both writers put the data on a second sheet named "Orders 2024", after an empty sheet
    // "First", and each leaves a fully empty fourth row that must be skipped.
    QTest::addColumn<QString>("fileName");
    // Python source with %1 in place of the workbook path, inside a raw string so Windows
    // backslashes survive.
    QTest::addColumn<QString>("writer");
    // The note of the third data row as it should arrive: with _x000D_ turned into CR for xlsx,
    // and kept literally for xls.
    QTest::addColumn<QString>("escapedNote");
    // In the xls writer, the "At" cell of the first data row is the day's serial plus the time of
    // day as a fraction of 86400 seconds. Its number format shows milliseconds, so 13:45:06.250
    // can come through.
    QTest::newRow("xlsx") << u"book.xlsx"_s << uR"(
import datetime, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "First"
other = book.create_sheet("Orders 2024")
other.append(["id", "Order Date", "Amount", "Note", "At", "Done", "Ratio"])
other.append([1, datetime.date(2024, 2, 29), 12.5, "héllo", datetime.datetime(2024, 3, 1, 13, 45, 6, 250000), True, 0.1])
other.append([2, None, 1234567890.99, None, None, False, None])
other.append([None, None, None, None, None, None, None])
other.append([3, datetime.date(1999, 12, 31), -0.5, "x\ny_x000D_", datetime.datetime(2000, 1, 1), None, 1e-300])
book.save(r"%1")
)"_s << u"x\ny\r"_s;
    // xlwt drops the fraction of a second of a datetime, so that one is written as its serial.
    QTest::newRow("xls") << u"book.xls"_s << uR"(
import datetime, xlwt
book = xlwt.Workbook(encoding="utf-8")
book.add_sheet("First")
other = book.add_sheet("Orders 2024")
day = xlwt.easyxf(num_format_str="YYYY-MM-DD")
moment = xlwt.easyxf(num_format_str="YYYY-MM-DD HH:MM:SS.000")
rows = [["id", "Order Date", "Amount", "Note", "At", "Done", "Ratio"],
        [1, datetime.date(2024, 2, 29), 12.5, "héllo", 45352 + (13 * 3600 + 45 * 60 + 6.25) / 86400, True, 0.1],
        [2, None, 1234567890.99, None, None, False, None],
        [],
        [3, datetime.date(1999, 12, 31), -0.5, "x\ny_x000D_", datetime.datetime(2000, 1, 1), None, 1e-300]]
for r, row in enumerate(rows):
    for c, value in enumerate(row):
        if value is not None:
            other.write(r, c, value, day if c == 1 else moment if c == 4 else xlwt.Style.default_style)
book.save(r"%1")
)"_s << u"x\ny_x000D_"_s;
}

void tst_ImportJob::excelWorkbookImports()
{
    QFETCH(QString, fileName);
    QFETCH(QString, writer);
    QFETCH(QString, escapedNote);
    // Both rows are skipped when no Python with openpyxl is found. The xls writer also needs xlwt,
    // and runPython fails the test without it.
    if (pythonWithOpenpyxl().isEmpty())
        QSKIP("no Python with openpyxl");
    QVERIFY(m_db->exec(u"DROP TABLE IF EXISTS x"_s));
    QVERIFY(m_db->exec(u"CREATE TABLE x (id INT PRIMARY KEY, day DATE, amount DECIMAL(12,2), "
                       "note VARCHAR(20), at DATETIME(3), done TINYINT, ratio DOUBLE)"_s));
    const QString book = m_dir->filePath(fileName);
    // The writer's %1 becomes the workbook path before the script runs.
    QVERIFY(runPython(writer.arg(book)));

    // Targets come first and the sheet's header names second; the header names differ from the
    // table's column names here.
    ImportRequest job =
        request(u"x"_s, ImportFormat::Excel, book,
                {u"id"_s, u"Order Date"_s, u"Amount"_s, u"Note"_s, u"At"_s, u"Done"_s, u"Ratio"_s},
                {{u"id"_s, u"id"_s},
                 {u"day"_s, u"Order Date"_s},
                 {u"amount"_s, u"Amount"_s},
                 {u"note"_s, u"Note"_s},
                 {u"at"_s, u"At"_s},
                 {u"done"_s, u"Done"_s},
                 {u"ratio"_s, u"Ratio"_s}});
    job.excel.interpreter = pythonWithOpenpyxl();
    job.excel.scriptPath = ExcelConverter::installed().scriptPath;
    // Names the second sheet; the first, "First", holds no rows.
    job.excel.sheet = u"Orders 2024"_s;
    const Run run = runImport(job);
    QVERIFY2(run.outcome.isDone(), qPrintable(run.log.join(u'\n') + run.outcome.error));
    // Five sheet rows make three imported rows: the header and the empty row do not count.
    QCOMPARE(run.outcome.counts.rows, 3);

    const QueryResult rows = m_bridge.executeNativeQuerySync(
        u"SELECT id, day, amount, note, at, done, ratio FROM %1.x ORDER BY id"_s.arg(
            m_db->quotedName()));
    QCOMPARE(rows.error, QString());
    QCOMPARE(rows.rows.size(), 3);
    // Shows SQL NULL as the word NULL, so that it stays apart from an empty string in the compared
    // lists.
    const auto text = [&](int row, int column) {
        const QVariant value = rows.rows[row][column];
        return value.isNull() ? u"NULL"_s : value.toString();
    };
    // 12.5 becomes 12.50 in DECIMAL(12,2), and a datetime with 0.25 s keeps it as .250 in
    // DATETIME(3); True becomes 1.
    QCOMPARE(QStringList({text(0, 1), text(0, 2), text(0, 3), text(0, 4), text(0, 5)}),
             QStringList(
                 {u"2024-02-29"_s, u"12.50"_s, u"héllo"_s, u"2024-03-01 13:45:06.250"_s, u"1"_s}));
    // DOUBLE columns are compared as numbers, so 0.1 and 1e-300 must survive exactly as doubles.
    QCOMPARE(rows.rows[0][6].toDouble(), 0.1);
    QCOMPARE(QStringList({text(1, 1), text(1, 2), text(1, 3), text(1, 4), text(1, 5), text(1, 6)}),
             QStringList({u"NULL"_s, u"1234567890.99"_s, u"NULL"_s, u"NULL"_s, u"0"_s, u"NULL"_s}));
    QCOMPARE(QStringList({text(2, 1), text(2, 2), text(2, 3), text(2, 4), text(2, 5)}),
             QStringList({u"1999-12-31"_s, u"-0.50"_s, escapedNote, u"2000-01-01 00:00:00.000"_s,
                          u"NULL"_s}));
    QCOMPARE(rows.rows[2][6].toDouble(), 1e-300);
}

// Sheets whose first row names two columns alike, or leaves some unnamed: each target takes
// the sheet column it was mapped to, in either format. A workbook whose first row no longer
// bears the mapped name at that column (saved again since) is refused before a row is written.
void tst_ImportJob::excelColumnsOfOneName_data()
{
    // Rows are built for both xlsx and xls. The same sheet text and expectations must hold in
    // either format.
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("sheet"); // Python rows, the first row the sheet's header
    QTest::addColumn<QList<QString>>("sourceNames"); // as the mapping showed them
    // Zero-based sheet columns for id, a and b. For example, {0, 3, 2} on the header "id, a, a, a"
    // takes a from the third "a" and b from the second.
    QTest::addColumn<QList<int>>("positions");       // the columns of id, a and b
    QTest::addColumn<QString>("rows");               // "id|a|b" per row
    // Empty when the import must succeed. Otherwise, text the outcome's error must contain.
    QTest::addColumn<QString>("error");

    const QString dup = uR"([["id", "a", "a", "b"], [1, "first", "second", "b1"],
        [2, "third", "fourth", "b2"]])"_s;
    const QList<QString> dupNames = {u"id"_s, u"a"_s, u"a"_s, u"b"_s};
    for (const QString &format : {u"xlsx"_s, u"xls"_s}) {
        const QString file = u"dup."_s + format;
        // The format prefixes each row tag, so the xlsx and xls rows keep distinct names.
        const auto row = [&format](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(format + u'_' + QLatin1String(name)));
        };
        // b takes the second of the two "a" columns: 1|first|second.
        row("second_a_into_b") << file << dup << dupNames << QList<int>{0, 1, 2}
                               << u"1|first|second,2|third|fourth"_s << QString();
        // Both a columns mapped to a, as the mapping page starts: the later one counts.
        row("later_a_into_a") << file << dup << dupNames << QList<int>{0, 2, 3}
                              << u"1|second|b1,2|fourth|b2"_s << QString();
        row("three_of_one_name") << file << uR"([["id", "a", "a", "a"], [1, "x", "y", "z"]])"_s
                                 << QList<QString>{u"id"_s, u"a"_s, u"a"_s, u"a"_s}
                                 << QList<int>{0, 3, 2} << u"1|z|y"_s << QString();
        // Columns without a header name count by position too: b is mapped to column 3, which has
        // no name, and takes "u2".
        row("unnamed_columns") << file << uR"([["id", None, "a", None, "b"],
                                   [1, "u1", "first", "u2", "b1"]])"_s
                               << QList<QString>{u"id"_s, QString(), u"a"_s, QString(), u"b"_s}
                               << QList<int>{0, 2, 3} << u"1|first|u2"_s << QString();
        // The mapping still believes column 2 is named 'a', but the sheet now says 'c'. The
        // message counts from one, so position 2 is "Column 3". No row may be written.
        row("renamed_since_mapped")
            << file << uR"([["id", "a", "c", "b"], [1, "first", "second", "b1"]])"_s << dupNames
            << QList<int>{0, 1, 2} << QString()
            << u"Column 3 of the sheet is named 'c' in its first row, not 'a'."_s;
    }
}

void tst_ImportJob::excelColumnsOfOneName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, sheet);
    QFETCH(QList<QString>, sourceNames);
    QFETCH(QList<int>, positions);
    QFETCH(QString, rows);
    QFETCH(QString, error);
    if (pythonWithOpenpyxl().isEmpty())
        QSKIP("no Python with openpyxl");
    QVERIFY(m_db->exec(u"CREATE TABLE dup (id INT PRIMARY KEY, a VARCHAR(20), b VARCHAR(20))"_s));
    const QString book = m_dir->filePath(fileName);
    // Writes the sheet's Python rows into a workbook of the row's format.
    QVERIFY(writeWorkbook(book, sheet));

    ImportRequest job;
    job.profile = TestDatabase::connectionInfo();
    job.database = m_db->name();
    job.table = u"dup"_s;
    job.format = ImportFormat::Excel;
    job.path = book;
    // Maps by position, not by name, because names repeat or are missing in these headers.
    job.columns =
        columnsAt(m_bridge, m_db->name(), u"dup"_s, sourceNames,
                  {{u"id"_s, positions[0]}, {u"a"_s, positions[1]}, {u"b"_s, positions[2]}});
    job.excel.interpreter = pythonWithOpenpyxl();
    job.excel.scriptPath = ExcelConverter::installed().scriptPath;
    const Run run = runImport(job);
    // When no error is expected, the empty string is contained in any error, so only isDone
    // decides.
    QCOMPARE(run.outcome.isDone(), error.isEmpty());
    QVERIFY2(run.outcome.error.contains(error), qPrintable(run.outcome.error));
    // Each row becomes id|a|b, with N for NULL, and rows join with commas in id order. An empty
    // table gives no value and compares equal to an empty string.
    QCOMPARE(scalar(u"SELECT GROUP_CONCAT(CONCAT_WS('|', id, IFNULL(a, 'N'), IFNULL(b, 'N')) "
                    "ORDER BY id) FROM %1.dup"_s.arg(m_db->quotedName())),
             rows);
}

void tst_ImportJob::converterFailuresRollBack_data()
{
    // Each row gives a fake converter body, an interpreter, whether the job should end done, text
    // the error must contain, and a line the log must hold.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("interpreter"); // empty: the system's python3
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("logged");

    // A batch line is @@BATCH@@ followed by a JSON array of rows; here two rows for id and name,
    // with name NULL in the second.
    const QByteArray twoRows = "out('@@BATCH@@[[1,\"a\"],[2,null]]')\n";
    // Two rows have already been sent when the script exits with code 3. The error names the code
    // and the converter's last stderr line, and the log gets that line with a "Converter: "
    // prefix.
    QTest::newRow("fails_after_a_batch")
        << QByteArray(twoRows + "err('boom: the sheet is broken')\nsys.exit(3)\n") << QString()
        << false << u"The converter failed with exit code 3: boom: the sheet is broken"_s
        << u"Converter: boom: the sheet is broken"_s;
    // The converter kills itself after one batch; the import still rolls back.
    QTest::newRow("crashes") << QByteArray(twoRows + "os.kill(os.getpid(), 9)\n") << QString()
                             << false << u"The converter stopped unexpectedly"_s << QString();
    // A line shaped like a SQL values list, not a batch, is refused outright.
    QTest::newRow("raw_sql_line") << QByteArray("out(\"(1, 'x'); DROP TABLE t; SELECT (1)\")\n")
                                  << QString() << false << u"The converter sent a row as SQL text"_s
                                  << QString();
    QTest::newRow("broken_batch") << QByteArray("out('@@BATCH@@[[1,\"a\"]')\n") << QString()
                                  << false << u"The converter's output could not be read"_s
                                  << QString();
    // A row with one value for a two-column mapping is refused, and the count appears in the
    // error.
    QTest::newRow("wrong_cell_count") << QByteArray("out('@@BATCH@@[[1]]')\n") << QString() << false
                                      << u"holds 1 values for 2 columns"_s << QString();
    QTest::newRow("cannot_start") << QByteArray() << u"/nonexistent/python3"_s << false
                                  << u"Could not start Python: /nonexistent/python3"_s
                                  << u"Error: Could not start Python."_s;
    // stderr warnings, blank lines and lines that are no batch sit around one batch line. That
    // line has a leading space and a trailing CR LF, and it still imports both rows.
    QTest::newRow("noisy_but_sound")
        << QByteArray("err('warning 1')\nout('SQL_MODE_START')\nout('')\nout('progress 50%')\n"
                      "out('TOTAL_ROWS:x')\nsys.stdout.write(' @@BATCH@@[[1,\"a\"],[2,null]] "
                      "\\r\\n')\nerr('warning 2')\n")
        << QString() << true << QString() << u"Converter: warning 2"_s;
}

void tst_ImportJob::converterFailuresRollBack()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, interpreter);
    QFETCH(bool, done);
    QFETCH(QString, error);
    QFETCH(QString, logged);

    // No workbook exists at this path; the fake converter never reads it.
    ImportRequest job = sameNamesImport(u"t"_s, ImportFormat::Excel,
                                        m_dir->filePath(u"book.xlsx"_s), {u"id"_s, u"name"_s});
    // An empty interpreter in the data stands for /usr/bin/python3.
    job.excel.interpreter = interpreter.isEmpty() ? u"/usr/bin/python3"_s : interpreter;
    job.excel.scriptPath = fakeConverter(script);
    const Run run = runImport(job);
    QCOMPARE(run.outcome.isDone(), done);
    QVERIFY2(run.outcome.error.contains(error), qPrintable(run.outcome.error));
    if (!logged.isEmpty())
        QVERIFY2(run.log.contains(logged), qPrintable(run.log.join(u'\n')));
    // A done run leaves both rows. Every failure leaves none, even where a batch of two had
    // already arrived.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(m_db->quotedName())),
             done ? u"2"_s : u"0"_s);
}

// The converter sends one row, writes "stuck" to stderr and sleeps for 600 seconds. The cancel
// must end the job long before the sleep would.
void tst_ImportJob::hungConverterCanBeCancelled()
{
    ImportRequest job = sameNamesImport(u"t"_s, ImportFormat::Excel,
                                        m_dir->filePath(u"book.xlsx"_s), {u"id"_s, u"name"_s});
    job.excel.interpreter = u"/usr/bin/python3"_s;
    job.excel.scriptPath = fakeConverter("out('@@BATCH@@[[1,\"a\"]]')\nerr('stuck')\n"
                                         "time.sleep(600)\n");
    // sofar is the run as seen so far, so its log grows while the wait polls. The wait allows up
    // to 20 s for the converter to start and speak.
    const Run run = runImport(job, [](JobHandle *handle, const Run &sofar) {
        // The converter has started and said so; it will not end by itself.
        QTRY_VERIFY_WITH_TIMEOUT(sofar.log.contains(u"Converter: stuck"_s), 20000);
        handle->cancel();
    });
    QVERIFY(run.outcome.isCancelled());
    QVERIFY2(run.log.contains(u"Converter: stuck"_s), qPrintable(run.log.join(u'\n')));
    // The one row the converter sent before hanging must not remain.
    QCOMPARE(scalar(u"SELECT COUNT(*) FROM %1.t"_s.arg(m_db->quotedName())), u"0"_s);
}

// QTEST_MAIN provides the application object and event loop that the QTRY waits in these tests
// poll.
QTEST_MAIN(tst_ImportJob)
#include "tst_ImportJob.moc"
