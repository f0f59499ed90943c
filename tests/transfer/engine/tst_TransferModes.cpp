#include "ImportFixtures.h"

#include "BackupJob.h"
#include "CsvImportReader.h"
#include "DatabaseBridge.h"
#include "DatabaseDumpJob.h"
#include "ExportJob.h"
#include "JobContext.h"
#include "JsonImportReader.h"
#include "ScriptRunJob.h"
#include "ServerQueryLog.h"
#include "SqlTextHelpers.h"
#include "TableDumpJob.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

// The program's own transfers on a server whose global sql_mode quotes names as strings, leaves
// options out of SHOW CREATE, reads backslashes otherwise or '' as NULL. Dumps, backups and
// single-table dumps, replayed by the program and by the mariadb client on that server, give
// back the same tables, options, rows, views and triggers; the program's exports import back
// unchanged. An import on a lax server says which values the server changed.
class tst_TransferModes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dumpsReplayExactlyUnderEveryMode_data();
    void dumpsReplayExactlyUnderEveryMode();
    void exportsImportBackUnderEveryMode_data();
    void exportsImportBackUnderEveryMode();
    void importNamesTheValuesTheServerChanged_data();
    void importNamesTheValuesTheServerChanged();
    void strictImportNamesTheFilesRow_data();
    void strictImportNamesTheFilesRow();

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

using CsvCells = QMap<int, QByteArray>; // data row (from 1) to its "qty,d" cells

void tst_TransferModes::importNamesTheValuesTheServerChanged_data()
{
    QTest::addColumn<bool>("lax"); // the server's sql_mode is '', else its strict default
    QTest::addColumn<int>("rows");
    QTest::addColumn<CsvCells>("cells");   // the others are i,2026-01-01 in row i
    QTest::addColumn<QString>("summary");  // its start, to the time; %1 the database
    QTest::addColumn<QString>("stored");   // qty|d of the rows named in `cells`
    QTest::addColumn<int>("warningsRead"); // SHOW WARNINGS sent by the job

    const CsvCells wrong{{2, "abc,2026-01-01"}, {3, "3,2026-02-30"}};
    QTest::newRow("lax_values_changed")
        << true << 4 << wrong
        << u"\nImport complete, but the server changed values (2 warnings): row 2, column qty: "
           "Incorrect integer value: 'abc' for column `%1`.`people`.`qty`; row 3, column d: Data "
           "truncated for column 'd'.\nTotal Processed: 4\nSuccess: 4\nErrors: 0\n"_s
        << u"0|2026-01-01,3|0000-00-00"_s << 1;
    // The server counts a statement's rows from 1; the second statement's start after the first's
    // 5000.
    QTest::newRow("lax_second_statement")
        << true << 5003 << CsvCells{{5002, "abc,2026-01-01"}}
        << u"\nImport complete, but the server changed a value (1 warning): row 5002, column qty: "
           "Incorrect integer value: 'abc' for column `%1`.`people`.`qty`.\nTotal Processed: "
           "5003\nSuccess: 5003\nErrors: 0\n"_s
        << u"0|2026-01-01"_s << 1;
    QTest::newRow("lax_clean") << true << 4 << CsvCells{{2, "2,2026-02-28"}}
                               << u"\nImport complete.\nTotal Processed: 4\nSuccess: 4\n"
                                  "Errors: 0\n"_s
                               << u"2|2026-02-28"_s << 0;
    QTest::newRow("strict_refused")
        << false << 4 << wrong
        << u"\nImport rolled back due to errors.\nTotal Processed: 4\nSuccess: 0\nErrors: "
           "4\n"_s
        << QString() << 0;
}

// A lax server stores a value that does not fit as another and only warns: the import still
// commits, and its summary names the warnings with the rows of the file and the columns, while
// its counts stay as they are. A clean import reads no warnings; a strict server refuses the
// file and nothing stays.
void tst_TransferModes::importNamesTheValuesTheServerChanged()
{
    QFETCH(bool, lax);
    QFETCH(int, rows);
    QFETCH(CsvCells, cells);
    QFETCH(QString, summary);
    QFETCH(QString, stored);
    QFETCH(int, warningsRead);
    ScratchDatabase db(u"import_warnings"_s);
    QVERIFY(db.exec(u"CREATE TABLE people (id INT PRIMARY KEY, qty INT, d DATE, name "
                    "VARCHAR(20))"_s));
    QByteArray csv = "id,qty,d,name\n";
    for (int row = 1; row <= rows; ++row)
        csv += QByteArray::number(row) + ',' +
               cells.value(row, QByteArray::number(row) + ",2026-01-01") + ",p" +
               QByteArray::number(row) + '\n';
    const QString path = ImportFixtures::writeFile(
        m_files.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".csv"_s), csv);
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    const QList<QString> names{u"id"_s, u"qty"_s, u"d"_s, u"name"_s};
    QList<std::pair<QString, QString>> sameNames;
    for (const QString &name : names)
        sameNames.append({name, name});
    ImportRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = db.name();
    request.table = u"people"_s;
    request.path = path;
    request.columns = ImportFixtures::columns(bridge, db.name(), request.table, names, sameNames);
    auto connectionId = std::make_shared<std::atomic<qulonglong>>(0);
    request.afterBatch = [connectionId](int, DatabaseBridge *connection) {
        *connectionId = connection->serverConnectionId();
    };
    ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    ImportFixtures::Run run;
    {
        ServerSqlMode mode(QString(),
                           lax ? ServerSqlMode::Setting::Exactly : ServerSqlMode::Setting::Added);
        QVERIFY(mode.isValid());
        run = ImportFixtures::runImport(request);
    }
    const QString told = importSummary(run.outcome, 0.25);
    QVERIFY2(told.startsWith(summary.replace(u"%1"_s, db.name())), qPrintable(told));
    if (connectionId->load() != 0) {
        QCOMPARE(queryLog.statementsOf(connectionId->load()).filter(u"SHOW WARNINGS"_s).size(),
                 warningsRead);
    }
    QStringList found;
    for (auto row = cells.cbegin(); row != cells.cend() && !stored.isEmpty(); ++row)
        found.append(cell(
            bridge, u"SELECT CONCAT(qty, '|', d) FROM people WHERE id = %1"_s.arg(row.key()), 0));
    QCOMPARE(found.join(u','), stored);
    QCOMPARE(cell(bridge, u"SELECT COUNT(*) FROM people"_s, 0),
             QString::number(stored.isEmpty() ? 0 : rows));
}

void tst_TransferModes::strictImportNamesTheFilesRow_data()
{
    QTest::addColumn<bool>("json");
    QTest::addColumn<int>("badRow");      // of 6,000 data rows, from 1
    QTest::addColumn<QByteArray>("bad");  // the qty it holds there, as the file writes it
    QTest::addColumn<QString>("error");   // the log's line; %1 the database
    QTest::addColumn<qint64>("failures"); // the rows of the statement refused

    // The server counts the rows of its statement: file row 5,500 is row 500 of the second.
    const QString incorrect = u"Batch Error: row 5500, column qty: Query failed: Incorrect integer "
                              "value: 'xyz' for column `%1`.`imp`.`qty`"_s;
    QTest::newRow("csv_second_statement") << false << 5500 << "xyz"_ba << incorrect << qint64(1000);
    QTest::newRow("json_second_statement")
        << true << 5500 << "\"xyz\""_ba << incorrect << qint64(1000);
    // The server names no row of a repeated key: its text stays as it is.
    QTest::newRow("csv_key_repeated")
        << false << 5500 << "1,1"_ba
        << u"Batch Error: Query failed: Duplicate entry '1' for key 'PRIMARY'"_s << qint64(1000);
}

// A strict server refuses a statement of an import for a value of one row, and names that row
// as the row of its statement. The log names the row of the file instead, as a lax import's
// warnings do, with the server's text; nothing is imported and the counts stay as they are.
void tst_TransferModes::strictImportNamesTheFilesRow()
{
    QFETCH(bool, json);
    QFETCH(int, badRow);
    QFETCH(QByteArray, bad);
    QFETCH(QString, error);
    QFETCH(qint64, failures);
    ScratchDatabase db(u"strict_import"_s);
    QVERIFY(db.exec(u"CREATE TABLE imp (id INT PRIMARY KEY, qty INT, name VARCHAR(20))"_s));
    constexpr int kRows = 6000;
    QByteArray text = json ? "[" : "id,qty,name\n";
    for (int row = 1; row <= kRows; ++row) {
        const QByteArray id = QByteArray::number(row);
        // A repeated key is written in place of the row's id and qty.
        const bool repeated = row == badRow && bad.contains(',');
        const QByteArray qty = row == badRow && !repeated ? bad : id;
        if (json)
            text += (row > 1 ? "," : "") + "{\"id\":"_ba + (repeated ? "1"_ba : id) +
                    ",\"qty\":" + qty + ",\"name\":\"p" + id + "\"}\n";
        else
            text += (repeated ? bad : id + ',' + qty) + ",p" + id + '\n';
    }
    if (json)
        text += "]";
    const QString path =
        ImportFixtures::writeFile(m_files.filePath(QString::fromLatin1(QTest::currentDataTag()) +
                                                   (json ? u".json"_s : u".csv"_s)),
                                  text);
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    const QList<QString> names{u"id"_s, u"qty"_s, u"name"_s};
    QList<std::pair<QString, QString>> sameNames;
    for (const QString &name : names)
        sameNames.append({name, name});
    ImportRequest request;
    request.profile = TestDatabase::connectionInfo();
    request.database = db.name();
    request.table = u"imp"_s;
    request.format = json ? ImportFormat::Json : ImportFormat::Csv;
    request.path = path;
    request.columns = ImportFixtures::columns(bridge, db.name(), request.table, names, sameNames);
    ImportFixtures::Run run;
    {
        ServerSqlMode mode(QString(), ServerSqlMode::Setting::Added);
        QVERIFY(mode.isValid());
        run = ImportFixtures::runImport(request);
    }
    QVERIFY(run.outcome.isFailed());
    QCOMPARE(run.log.filter(u"Batch Error: "_s), QStringList{error.replace(u"%1"_s, db.name())});
    QCOMPARE(run.outcome.counts.failures, failures);
    QVERIFY2(importSummary(run.outcome, 0.25)
                 .startsWith(u"\nImport rolled back due to errors.\nTotal Processed: %1\n"
                             "Success: 0\nErrors: %2\n"_s.arg(run.outcome.counts.items)
                                 .arg(failures)),
             qPrintable(importSummary(run.outcome, 0.25)));
    QCOMPARE(cell(bridge, u"SELECT COUNT(*) FROM imp"_s, 0), u"0"_s);
}

QTEST_GUILESS_MAIN(tst_TransferModes)
#include "tst_TransferModes.moc"
