// CSV, JSON and XLSX files carry no time zone, so they hold TIMESTAMPs as the data grid shows
// them, in the server's default zone; SQL dumps say their zone inside and keep UTC. Run against
// a server two hours ahead of UTC (ctest fixture "db_zoned"), where the difference shows.
#include "ImportFixtures.h"
#include "XlsxReadBack.h"

#include "ExportJob.h"
#include "ImportJob.h"
#include "TableDumpJob.h"

#include "DatabaseBridge.h"
#include "JobContext.h"
#include "TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ImportFixtures;

// Checks that the export and import jobs read and write TIMESTAMP values in the same zone as the
// data grid's session, while a single-table dump stays in UTC. initTestCase must run first: it
// connects m_bridge the way the grid does, insists that the session zone is +02:00, and builds a
// scratch database with one row in tz and an empty target table of the same shape. Each test then
// runs a job against that database and checks the result, either in the file it wrote or through
// m_bridge, so all the values it reads are shown in +02:00.
Q_DECLARE_METATYPE(ExportFormat)
Q_DECLARE_METATYPE(ImportFormat)

namespace {

// 10:00 UTC, which the grid shows as 12:00.
constexpr qint64 kStoredInstant = 1717236000;
// Compared as text with what the server returns, so the layout must match the server's exactly:
// space separator and no fraction.
const QString kGridText = u"2024-06-01 12:00:00"_s;

// Returns an empty array when the file cannot be opened, so the contains() checks that follow fail
// instead of crashing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_TransferTimeZone : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exportWritesWhatTheGridShows_data();
    void exportWritesWhatTheGridShows();
    void importReadsWhatTheGridShows_data();
    void importReadsWhatTheGridShows();
    void dumpKeepsUtc();

private:
    // Runs the query on the grid-like session, so TIMESTAMPs come back already shifted to +02:00.
    QString scalar(const QString &sql) { return m_bridge.executeScalar(sql).toString(); }

    DatabaseBridge m_bridge; // as the data grid's connection: the server's default session
    // Created only in initTestCase, so every other test depends on that having succeeded.
    std::unique_ptr<ScratchDatabase> m_db;
    QTemporaryDir m_dir;
};

void tst_TransferTimeZone::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
    // Without a zone offset from UTC, UTC and the grid's view would be the same, and every test
    // below would pass whichever zone a job used.
    QCOMPARE(scalar(u"SELECT @@SESSION.time_zone"_s), u"+02:00"_s);
    m_db = std::make_unique<ScratchDatabase>(u"zone"_s);
    QVERIFY(m_db->isValid());
    // target copies tz's columns, so the import can map id and ts one to one.
    QVERIFY(m_db->exec(u"CREATE TABLE tz (id INT PRIMARY KEY, ts TIMESTAMP NULL);"
                       "INSERT INTO tz VALUES (1, FROM_UNIXTIME(%1));"
                       "CREATE TABLE target LIKE tz"_s.arg(kStoredInstant)));
    // Confirms the starting point before any job runs: 10:00 UTC is shown as 12:00.
    QCOMPARE(scalar(u"SELECT ts FROM %1.tz"_s.arg(m_db->quotedName())), kGridText);
}

void tst_TransferTimeZone::exportWritesWhatTheGridShows_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QString>("cell"); // as the file holds it

    QTest::newRow("csv") << ExportFormat::Csv << u"\"1\",\"%1\""_s.arg(kGridText);
    QTest::newRow("json") << ExportFormat::Json << u"\"ts\":\"%1\""_s.arg(kGridText);
    // B2 is the ts cell of the first data row, below the header row.
    QTest::newRow("xlsx") << ExportFormat::Xlsx << u"d:2024-06-01T12:00:00"_s;
}

void tst_TransferTimeZone::exportWritesWhatTheGridShows()
{
    QFETCH(ExportFormat, format);
    QFETCH(QString, cell);

    ExportRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = m_db->name();
    request.table = u"tz"_s;
    request.columns = {u"id"_s, u"ts"_s};
    request.format = format;
    request.filePath = m_dir.filePath(u"tz."_s + exportFileExtension(format));
    JobContext context;
    ExportStatus status(ExportPhase::Exporting);
    const JobOutcome outcome = runExport(context, request, status);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));

    // An XLSX file is a zip archive, so its bytes cannot be searched; the cell is read back
    // instead.
    if (format == ExportFormat::Xlsx) {
        const XlsxReadBack book = readXlsx(request.filePath);
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.cell(u"B2"_s), cell);
    } else {
        const QByteArray file = readFile(request.filePath);
        QVERIFY2(file.contains(cell.toUtf8()), file.constData());
    }
}

void tst_TransferTimeZone::importReadsWhatTheGridShows_data()
{
    QTest::addColumn<ImportFormat>("format");
    QTest::addColumn<QByteArray>("file"); // id 2 at 12:00, as another program wrote it

    // The file says 12:00 with no zone; reading it in the +02:00 session should store 10:00 UTC.
    QTest::newRow("csv") << ImportFormat::Csv << "id,ts\n2," + kGridText.toUtf8() + "\n";
    QTest::newRow("json") << ImportFormat::Json
                          << R"([{"id": 2, "ts": ")" + kGridText.toUtf8() + "\"}]";
}

void tst_TransferTimeZone::importReadsWhatTheGridShows()
{
    QFETCH(ImportFormat, format);
    QFETCH(QByteArray, file);

    // id is the primary key, so rows left by the previous data row would make this insert of id 2
    // collide.
    QVERIFY(m_db->exec(u"DELETE FROM target"_s));
    ImportRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = m_db->name();
    request.table = u"target"_s;
    request.format = format;
    request.path = writeFile(m_dir.filePath(u"source"_s), file);
    request.columns = columns(m_bridge, m_db->name(), u"target"_s, {u"id"_s, u"ts"_s},
                              {{u"id"_s, u"id"_s}, {u"ts"_s, u"ts"_s}});
    JobContext context;
    const JobOutcome outcome = importJob(context, request);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));

    const QString target = m_db->quotedName() + u".target"_s;
    // Both checks are needed. If the job had read 12:00 as UTC, the stored instant would be 12:00
    // UTC, shown as 14:00, and the first check would fail. The second check pins the instant
    // itself to 1717236000.
    QCOMPARE(scalar(u"SELECT ts FROM %1 WHERE id = 2"_s.arg(target)), kGridText);
    QCOMPARE(scalar(u"SELECT UNIX_TIMESTAMP(ts) FROM %1 WHERE id = 2"_s.arg(target)),
             QString::number(kStoredInstant));
}

void tst_TransferTimeZone::dumpKeepsUtc()
{
    TableDumpRequest request;
    request.profile = TestDatabase::connectionInfo(m_db->name());
    request.database = m_db->name();
    request.table = u"tz"_s;
    request.filePath = m_dir.filePath(u"tz.sql"_s);
    JobContext context;
    const JobOutcome outcome = dumpTableToFile(context, request);
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    const QByteArray dump = readFile(request.filePath);
    // With the session set to UTC, the dump writes 10:00 rather than the grid's 12:00. Replaying
    // the file on a server in any zone then restores the same instant.
    QVERIFY2(dump.contains("SET SESSION time_zone = '+00:00';"), dump.constData());
    QVERIFY2(dump.contains("'2024-06-01 10:00:00'"), dump.constData());
}

QTEST_MAIN(tst_TransferTimeZone)
#include "tst_TransferTimeZone.moc"
