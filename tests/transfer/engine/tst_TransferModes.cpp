#include "ImportFixtures.h"

#include "BackupJob.h"
#include "CsvImportReader.h"
#include "DatabaseBridge.h"
#include "DatabaseDumpJob.h"
#include "ExportJob.h"
#include "JobContext.h"
#include "JsonImportReader.h"
#include "ScriptRunJob.h"
#include "SqlTextHelpers.h"
#include "TableDumpJob.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The program's own transfers on a server whose global sql_mode quotes names as strings, leaves
// options out of SHOW CREATE, reads backslashes otherwise or '' as NULL. Dumps, backups and
// single-table dumps, replayed by the program and by the mariadb client on that server, give
// back the same tables, options, rows, views and triggers; the program's exports import back
// unchanged.
class tst_TransferModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dumpsReplayExactlyUnderEveryMode_data();
    void dumpsReplayExactlyUnderEveryMode();
    void exportsImportBackUnderEveryMode_data();
    void exportsImportBackUnderEveryMode();

private:
    enum class Kind { Database, Backup, Table };
    JobOutcome write(Kind kind, const QString &path) const;
    QList<QString> definitions(const QString &database, Kind kind) const;

    std::unique_ptr<ScratchDatabase> m_source;
    QTemporaryDir m_files;
};

namespace {

const QString kTable = u"odd \"name"_s;

QString quoted(const QString &name)
{
    return u'`' + sqlEscapeIdentifier(name) + u'`';
}

QString cell(DatabaseBridge &bridge, const QString &sql, int column = 1)
{
    const QueryResult result = bridge.executeNativeQuerySync(sql);
    return result.error.isEmpty() ? result.rows.value(0).value(column).toString() : result.error;
}

} // namespace

void tst_TransferModes::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(m_files.isValid());
    m_source = std::make_unique<ScratchDatabase>(u"modes"_s);
    QVERIFY(m_source->isValid());
    QVERIFY(ValueTable::create(*m_source));
    // Made under the server's own mode: table options, an AUTO_INCREMENT 0, a DATE, a comment and
    // a value with a backslash and a quote, a name that needs quoting, a view and a trigger.
    QVERIFY(m_source->exec(
        u"CREATE TABLE %1 (id INT AUTO_INCREMENT PRIMARY KEY, d DATE DEFAULT '2020-01-02', "
        "s VARCHAR(20) NOT NULL DEFAULT '' COMMENT 'C:\\\\dir\\\\ it''s', "
        "n VARCHAR(10) CHARACTER SET utf8mb4) ENGINE=MyISAM DEFAULT CHARSET=latin1 "
        "AUTO_INCREMENT=17 ROW_FORMAT=FIXED COMMENT='kept \\\\ options';"
        "SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_AUTO_VALUE_ON_ZERO');"
        "INSERT INTO %1 VALUES (0, '2021-03-04', 'a\\\\b''c', NULL), (5, '1999-12-31', '', 'ü'),"
        " (6, NULL, 'x', '');"
        "CREATE TABLE log (id INT AUTO_INCREMENT PRIMARY KEY, what VARCHAR(40)) ENGINE=InnoDB;"
        "CREATE TRIGGER %2 AFTER INSERT ON %1 FOR EACH ROW "
        "INSERT INTO log (what) VALUES (CONCAT('row\\\\', NEW.id, \"|\"));"
        "CREATE VIEW v AS SELECT id, d, CONCAT(s, '|') AS s2 FROM %1"_s.arg(
            quoted(kTable), quoted(u"after \"insert"_s))));
}

JobOutcome tst_TransferModes::write(Kind kind, const QString &path) const
{
    JobContext job;
    switch (kind) {
    case Kind::Database: {
        DatabaseDumpRequest request;
        request.profile = TestDatabase::connectionInfo();
        request.database = m_source->name();
        request.filePath = path;
        request.date = u"2026-12-15 12:00:00"_s;
        return dumpDatabaseToFile(job, request);
    }
    case Kind::Backup: {
        BackupRequest request;
        request.profile = TestDatabase::connectionInfo();
        request.database = m_source->name();
        request.filePath = path;
        return backupDatabase(job, request);
    }
    case Kind::Table: {
        TableDumpRequest request;
        request.profile = TestDatabase::connectionInfo();
        request.database = m_source->name();
        request.table = kTable;
        request.filePath = path;
        return dumpTableToFile(job, request);
    }
    }
    return job.failed(u"unknown kind"_s);
}

// What the tables, the view and the trigger are, read under the server's own mode in their
// database: the server's statements, their rows' checksums, the trigger's mode and body.
QList<QString> tst_TransferModes::definitions(const QString &database, Kind kind) const
{
    DatabaseBridge bridge;
    if (!TestDatabase::connect(bridge, database))
        return {u"no connection"_s};
    QList<QString> tables{kTable};
    if (kind != Kind::Table)
        tables.append(u"log"_s);
    QList<QString> found;
    for (const QString &table : tables) {
        found.append(cell(bridge, u"SHOW CREATE TABLE "_s + quoted(table)));
        found.append(cell(bridge, u"CHECKSUM TABLE "_s + quoted(table)));
    }
    found.append(cell(bridge, u"SELECT GROUP_CONCAT(id ORDER BY id) FROM "_s + quoted(kTable), 0));
    if (kind != Kind::Table)
        found.append(cell(bridge, u"SHOW CREATE VIEW v"_s));
    const QueryResult trigger = bridge.executeNativeQuerySync(
        u"SELECT TRIGGER_NAME, SQL_MODE, ACTION_STATEMENT FROM information_schema.TRIGGERS WHERE "
        "TRIGGER_SCHEMA = DATABASE()"_s);
    found.append(trigger.error);
    for (const QList<QVariant> &row : trigger.rows) {
        for (const QVariant &value : row)
            found.append(value.toString());
    }
    return found;
}

void tst_TransferModes::dumpsReplayExactlyUnderEveryMode_data()
{
    QTest::addColumn<QString>("serverMode");
    QTest::addColumn<int>("kind");
    const QList<std::pair<const char *, QString>> modes = ServerSqlMode::usualModes();
    const QList<std::pair<const char *, Kind>> kinds{
        {"dump", Kind::Database}, {"backup", Kind::Backup}, {"table_dump", Kind::Table}};
    for (const auto &[modeTag, mode] : modes) {
        for (const auto &[kindTag, kind] : kinds) {
            QTest::addRow("%s_%s", kindTag, modeTag) << mode << int(kind);
        }
    }
}

void tst_TransferModes::dumpsReplayExactlyUnderEveryMode()
{
    QFETCH(QString, serverMode);
    QFETCH(int, kind);
    const Kind dumpKind = Kind(kind);
    const QString path = m_files.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".sql"_s);
    const QList<QString> source = definitions(m_source->name(), dumpKind);
    // A backup is restored into its own database, as Restore does; the other files into a new one.
    ScratchDatabase replayDatabase(u"replay"_s);
    ScratchDatabase byClient(u"client"_s);
    QVERIFY(replayDatabase.isValid() && byClient.isValid());
    const QString byProgram = dumpKind == Kind::Backup ? m_source->name() : replayDatabase.name();
    {
        ServerSqlMode mode(serverMode);
        QVERIFY(mode.isValid());
        const JobOutcome written = write(dumpKind, path);
        QVERIFY2(written.isDone(), qPrintable(written.error));

        ScriptRunRequest request;
        request.profile = TestDatabase::connectionInfo();
        request.database = byProgram;
        request.filePath = path;
        JobContext job;
        const JobOutcome replayed = runSqlScript(job, request);
        QVERIFY2(replayed.isDone(), qPrintable(replayed.error));

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString output;
        QVERIFY2(TestDatabase::runClient(byClient.name(), file.readAll(), &output),
                 qPrintable(output));
    }
    QCOMPARE(definitions(byProgram, dumpKind), source);
    QCOMPARE(definitions(byClient.name(), dumpKind), source);
}

void tst_TransferModes::exportsImportBackUnderEveryMode_data()
{
    QTest::addColumn<QString>("serverMode");
    QTest::addColumn<bool>("json");
    const QList<std::pair<const char *, QString>> modes = ServerSqlMode::usualModes();
    for (const auto &[tag, mode] : modes) {
        QTest::addRow("csv_%s", tag) << mode << false;
        QTest::addRow("json_%s", tag) << mode << true;
    }
}

// NULL beside '' and every other kind of value, through the program's CSV or JSON export and
// its import into an empty copy.
void tst_TransferModes::exportsImportBackUnderEveryMode()
{
    QFETCH(QString, serverMode);
    QFETCH(bool, json);
    const QString table = ValueTable::name();
    const QString copy = u"copy "_s + QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(m_source->exec(u"CREATE TABLE %1 LIKE %2"_s.arg(quoted(copy), quoted(table))));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    const QueryResult listed = bridge.executeNativeQuerySync(
        u"SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = %1 AND "
        "TABLE_NAME = %2 ORDER BY ORDINAL_POSITION"_s.arg(toSqlLiteral(m_source->name()),
                                                          toSqlLiteral(table)));
    QList<QString> names;
    QList<std::pair<QString, QString>> sameNames;
    for (const QList<QVariant> &row : listed.rows) {
        names.append(row.first().toString());
        sameNames.append({names.last(), names.last()});
    }
    const QString path = m_files.filePath(QString::fromLatin1(QTest::currentDataTag()) +
                                          (json ? u".json"_s : u".csv"_s));
    ImportRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = m_source->name();
    request.table = copy;
    request.format = json ? ImportFormat::Json : ImportFormat::Csv;
    request.path = path;
    {
        ServerSqlMode mode(serverMode);
        QVERIFY(mode.isValid());
        ExportRequest exported;
        exported.profile = TestDatabase::connectionInfo();
        exported.database = m_source->name();
        exported.table = table;
        exported.columns = names;
        exported.format = json ? ExportFormat::Json : ExportFormat::Csv;
        exported.filePath = path;
        const QString written = ImportFixtures::runExportJob(exported);
        QVERIFY2(written.isEmpty(), qPrintable(written));

        const SourceColumnsResult header =
            json ? readJsonHeader(path) : readCsvHeader(path, request.delimiter);
        QVERIFY2(header.ok(), qPrintable(header.error));
        request.columns =
            ImportFixtures::columns(bridge, m_source->name(), copy, header.names, sameNames);
        const ImportFixtures::Run run = ImportFixtures::runImport(request);
        QVERIFY2(run.outcome.isDone(), qPrintable(run.log.join(u'\n')));
    }
    QCOMPARE(ValueTable::compare(bridge, m_source->name(), table, m_source->name(), copy),
             QString());
}

QTEST_GUILESS_MAIN(tst_TransferModes)
#include "tst_TransferModes.moc"
