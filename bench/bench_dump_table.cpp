// The dump core: one table streamed from the server through the raw stream and the INSERT
// batcher into a file. bench/run.sh times it against mariadb-dump on the same server.
//   bench_dump_table setup <port> <user> <password> <database> <rows>
//   bench_dump_table dump  <port> <user> <password> <database> <table> <file>
//   bench_dump_table fetch <port> <user> <password> <database> <table>
//   bench_dump_table warm  <port> <user> <password> <database> <table>
// "fetch" reads the rows and drops them: the time the server needs to send the table. "warm"
// reads the table into the server's buffer pool and says whether it stays there: the pages
// that a second whole read still has to take from disk.
#include "BenchSupport.h"
#include "DatabaseBridge.h"
#include "DumpDdlBuilder.h"
#include "DumpInsertBatcher.h"
#include "SqlTextHelpers.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QString kTable = u"bench_rows"_s;

int setup(DatabaseBridge &bridge, const QString &database, qint64 rows)
{
    return createMixedRowsTable(bridge, database, u"bench_rows"_s, rows) ? 0 : 1;
}

int dump(DatabaseBridge &bridge, const QString &database, const QString &table, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    QTextStream out(&file);
    const CreateTableDdl ddl = resolveCreateTableDdl(&bridge, database, table);
    if (!ddl.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(ddl.error));
        return 1;
    }
    writeDumpPreamble(out, u"utf8mb4"_s);
    out << ddl.statement << ";\n\n";
    qint64 rows = 0;
    {
        DumpInsertBatcher batcher(out, quoteName(table), 200);
        rows = bridge.executeRawStreamQuery(
            u"SELECT * FROM `%1`.`%2`"_s.arg(sqlEscapeIdentifier(database),
                                             sqlEscapeIdentifier(table)),
            {},
            [&batcher](int columnCount, const char *const *values, const unsigned long *lengths,
                       const DatabaseBridge::RawFieldKind *kinds) {
                batcher.appendRawRow(columnCount, values, lengths, kinds);
                return true;
            });
    }
    writeDumpEpilogue(out);
    out.flush();
    file.close();
    if (rows < 0 || out.status() != QTextStream::Ok || file.error() != QFile::NoError) {
        std::fprintf(stderr, "dump failed: %s %s\n", qPrintable(bridge.lastError()),
                     qPrintable(file.errorString()));
        return 1;
    }
    std::printf("dumped %lld rows\n", static_cast<long long>(rows));
    return 0;
}

int fetch(DatabaseBridge &bridge, const QString &database, const QString &table)
{
    const qint64 rows = bridge.executeRawStreamQuery(
        u"SELECT * FROM `%1`.`%2`"_s.arg(sqlEscapeIdentifier(database), sqlEscapeIdentifier(table)),
        {}, {});
    if (rows < 0) {
        std::fprintf(stderr, "fetch failed: %s\n", qPrintable(bridge.lastError()));
        return 1;
    }
    std::printf("fetched %lld rows\n", static_cast<long long>(rows));
    return 0;
}

qlonglong bufferPoolDiskReads(DatabaseBridge &bridge)
{
    const QueryResult result =
        bridge.executeNativeQuerySync(u"SHOW GLOBAL STATUS LIKE 'Innodb_buffer_pool_reads'"_s);
    return result.rows.isEmpty() ? -1 : result.rows.first().value(1).toLongLong();
}

int warm(DatabaseBridge &bridge, const QString &database, const QString &table)
{
    if (fetch(bridge, database, table) != 0)
        return 1;
    const qlonglong before = bufferPoolDiskReads(bridge);
    if (fetch(bridge, database, table) != 0)
        return 1;
    const qlonglong diskReads = bufferPoolDiskReads(bridge) - before;
    std::printf("warm: a second whole read took %lld pages from disk%s\n",
                static_cast<long long>(diskReads),
                diskReads == 0 ? " (the table is in the buffer pool)" : "");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    const QStringList rest = args.mid(1);
    const bool valid = (mode == "setup"_L1 && rest.size() == 5) ||
                       (mode == "dump"_L1 && rest.size() == 6) ||
                       ((mode == "fetch"_L1 || mode == "warm"_L1) && rest.size() == 5);
    if (!valid) {
        std::fprintf(stderr, "usage: bench_dump_table setup PORT USER PASSWORD DATABASE ROWS\n"
                             "       bench_dump_table dump PORT USER PASSWORD DATABASE TABLE "
                             "FILE\n"
                             "       bench_dump_table fetch PORT USER PASSWORD DATABASE TABLE\n"
                             "       bench_dump_table warm PORT USER PASSWORD DATABASE TABLE\n");
        return 2;
    }
    DatabaseBridge bridge;
    if (!connectBridge(bridge, rest))
        return 1;
    if (mode == "setup"_L1)
        return setup(bridge, rest[3], rest[4].toLongLong());
    if (mode == "fetch"_L1)
        return fetch(bridge, rest[3], rest[4]);
    if (mode == "warm"_L1)
        return warm(bridge, rest[3], rest[4]);
    return dump(bridge, rest[3], rest[4], rest[5]);
}
