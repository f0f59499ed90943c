// The SQL file jobs as the windows run them, each on a connection of its own: a database dump
// (Dump SQL File... on a database), and a script run (Execute SQL File..., and the restore of a
// backup, which runs its file the same way). bench/run.sh times them against mariadb-dump and
// the mariadb client on the same server.
//   bench_sql_files setup  <port> <user> <password> <database> <rows>
//   bench_sql_files dump   <port> <user> <password> <database> <file>
//   bench_sql_files run    <port> <user> <password> <database> <file>
//   bench_sql_files reset  <port> <user> <password> <database>
//   bench_sql_files script <file> <megabytes>
// "setup" makes a database of one table of <rows> mixed rows and 50 small tables, with views
// and triggers. "reset" makes <database> anew and empty. "script" writes a script of small
// statements (inserts and updates into a few tables) of about that size.
#include "BenchSupport.h"
#include "DatabaseBridge.h"
#include "DatabaseDumpJob.h"
#include "JobContext.h"
#include "ScriptRunJob.h"
#include "SqlTextHelpers.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSmallTables = 50;

int setup(const QStringList &args)
{
    DatabaseBridge bridge;
    if (!connectBridge(bridge, args))
        return 1;
    const QString database = args.value(3);
    if (!createMixedRowsTable(bridge, database, u"big_rows"_s, args.value(4).toLongLong()))
        return 1;
    const QString db = quoteName(database);
    for (int i = 1; i <= kSmallTables; ++i) {
        const QString table = db + u".small_%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        if (!run(bridge,
                 u"DROP TABLE IF EXISTS %1; CREATE TABLE %1 (id INT PRIMARY KEY, name "
                 "VARCHAR(40), amount DECIMAL(10,2), seen DATETIME); INSERT INTO %1 "
                 "SELECT seq, CONCAT('name ', seq), seq * 1.25, TIMESTAMP '2024-01-01 00:00:00' + "
                 "INTERVAL seq HOUR FROM %2.seq_1_to_100"_s.arg(table, db)))
            return 1;
    }
    // Made in the database itself, so that each dump names no database in them.
    DatabaseBridge inDatabase;
    ConnectionInfo profile = benchProfile(args);
    profile.database = database;
    if (!inDatabase.connectSync(profile).ok())
        return 1;
    for (int i = 1; i <= 5; ++i) {
        if (!run(inDatabase, u"CREATE OR REPLACE VIEW view_%1 AS SELECT id, name FROM small_%2 "
                             "WHERE id > 50; CREATE OR REPLACE TRIGGER trigger_%1 BEFORE INSERT ON "
                             "small_%2 FOR EACH ROW SET NEW.name = UPPER(NEW.name)"_s.arg(i)
                                 .arg(i, 2, 10, QLatin1Char('0'))))
            return 1;
    }
    return run(bridge, u"ANALYZE TABLE "_s + db + u".big_rows"_s) ? 0 : 1;
}

int dump(const QStringList &args)
{
    DatabaseDumpRequest request{benchProfile(args), args.value(3), QString(), args.value(4),
                                u"2024-01-01 00:00:00"_s};
    JobContext job;
    const JobOutcome outcome = dumpDatabaseToFile(job, request);
    if (!outcome.isDone()) {
        std::fprintf(stderr, "dump failed: %s\n", qPrintable(outcome.error));
        return 1;
    }
    std::printf("rows %lld\n", static_cast<long long>(outcome.counts.rows));
    return 0;
}

int runScript(const QStringList &args)
{
    ScriptRunRequest request;
    request.profile = benchProfile(args);
    request.database = args.value(3);
    request.filePath = args.value(4);
    JobContext job;
    const JobOutcome outcome = runSqlScript(job, request);
    if (!outcome.isDone()) {
        std::fprintf(stderr, "run failed: %s\n", qPrintable(outcome.error));
        return 1;
    }
    std::printf("statements %lld\n",
                static_cast<long long>(outcome.reportAs<ScriptRunReport>().succeeded));
    return 0;
}

int reset(const QStringList &args)
{
    DatabaseBridge bridge;
    if (!connectBridge(bridge, args))
        return 1;
    const QString db = quoteName(args.value(3));
    return run(bridge, u"DROP DATABASE IF EXISTS %1; CREATE DATABASE %1"_s.arg(db)) ? 0 : 1;
}

// Statements of the kinds a hand-written or generated script holds, one per line.
int script(const QString &path, qint64 megabytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    file.write("CREATE TABLE events (id INT PRIMARY KEY, kind VARCHAR(20), note TEXT, at "
               "DATETIME, amount DECIMAL(12,2));\n"
               "CREATE TABLE totals (kind VARCHAR(20) PRIMARY KEY, n INT, amount "
               "DECIMAL(14,2));\n");
    const qint64 limit = megabytes << 20;
    for (qint64 id = 1; file.size() < limit; ++id) {
        const QByteArray kind = "kind" + QByteArray::number(id % 17);
        QByteArray line = "INSERT INTO events VALUES (" + QByteArray::number(id) + ", '" + kind +
                          "', 'event number " + QByteArray::number(id) +
                          " with a note that says \\'hello\\'; and more', '2024-01-01 "
                          "00:00:00' + INTERVAL " +
                          QByteArray::number(id % 100000) + " SECOND, " +
                          QByteArray::number(id % 9973) + ".25);\n";
        if (id % 10 == 0)
            line += "INSERT INTO totals VALUES ('" + kind +
                    "', 1, 2.50) ON DUPLICATE KEY "
                    "UPDATE n = n + 1, amount = amount + 2.50;\n";
        if (file.write(line) != line.size())
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    const QStringList rest = args.mid(1);
    if (mode == "setup"_L1 && rest.size() == 5)
        return setup(rest);
    if (mode == "dump"_L1 && rest.size() == 5)
        return dump(rest);
    if (mode == "run"_L1 && rest.size() == 5)
        return runScript(rest);
    if (mode == "reset"_L1 && rest.size() == 4)
        return reset(rest);
    if (mode == "script"_L1 && rest.size() == 2)
        return script(rest.value(0), rest.value(1).toLongLong());
    std::fprintf(stderr, "usage: see the comment at the top of bench_sql_files.cpp\n");
    return 2;
}
