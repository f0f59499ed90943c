// The single-table dump of a data tab (Dump SQL File), run as the tab runs it: a job that opens
// a connection of its own, reads the structure and writes the file in place only when complete.
// bench/run.sh times it against mariadb-dump of the same table on the same server and compares
// peak memory over tables of different sizes.
//   bench_table_dump_job <port> <user> <password> <database> <table> <file>
// Prints the rows written; the tables come from bench_dump_table setup.
#include "TableDumpJob.h"

#include "JobContext.h"

#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: bench_table_dump_job <port> <user> <password> <database> "
                             "<table> <file>\n");
        return 2;
    }
    TableDumpRequest request;
    request.profile.host = u"127.0.0.1"_s;
    request.profile.port = args.at(0).toInt();
    request.profile.username = args.at(1);
    request.profile.password = args.at(2);
    request.database = args.at(3);
    request.table = args.at(4);
    request.filePath = args.at(5);
    JobContext job;
    const JobOutcome outcome = dumpTableToFile(job, request);
    if (!outcome.isDone()) {
        std::fprintf(stderr, "dump failed: %s\n", qPrintable(outcome.error));
        return 1;
    }
    std::printf("rows %lld\n", static_cast<long long>(outcome.counts.rows));
    return 0;
}
