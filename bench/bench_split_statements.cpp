// Throughput of splitSqlStatements on a generated dump text of about 64 MB.
#include "SqlTextHelpers.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Long multi-row INSERTs whose strings hold escaped quotes, semicolons and comment markers,
// with comments, versioned comments and a routine between DELIMITER lines in between.
QString generateDump(qsizetype targetBytes)
{
    // The size is only checked between tables, so the dump can end up larger than the target by
    // one table's block.
    QString dump;
    dump.reserve(targetBytes + 65536);
    dump += u"SET NAMES utf8mb4;\n/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE */;\n"_s;
    int table = 0;
    qint64 id = 0;
    // Each table adds comments, a CREATE TABLE and 20 INSERTs of 200 rows each.
    while (dump.size() < targetBytes) {
        ++table;
        dump +=
            u"\n--\n-- Table `t%1`; structure and data\n--\n/* a block comment; with a "
            "semicolon */\nCREATE TABLE `t%1` (id BIGINT, name VARCHAR(80), note TEXT);\n"_s.arg(
                table);
        for (int statement = 0; statement < 20; ++statement) {
            dump += u"INSERT INTO `t%1` VALUES "_s.arg(table);
            for (int row = 0; row < 200; ++row) {
                // id keeps counting across all tables; the fourth value of each row is id * 0.5.
                ++id;
                if (row > 0)
                    dump += u", "_s;
                dump += u"(%1, 'it''s \\'quoted\\'; -- not a comment', 'row %1 # still text "
                        "/* and this */ \\\\ end', %2, NULL, X'DEADBEEF')"_s.arg(id)
                            .arg(id * 0.5);
            }
            dump += u";\n"_s;
        }
        // Every tenth table adds a procedure whose body holds semicolons, between DELIMITER lines.
        if (table % 10 == 0) {
            dump += u"DELIMITER ;;\nCREATE PROCEDURE p%1() BEGIN SELECT 1; SELECT 'a;b'; "
                    "END;;\nDELIMITER ;\n"_s.arg(table);
        }
    }
    return dump;
}

} // namespace

int main()
{
    const QString dump = generateDump(64 * 1024 * 1024);
    // Throughput is based on the UTF-8 size, not on the QString length.
    const double megabytes = double(dump.toUtf8().size()) / (1024 * 1024);
    double best = 0;
    qsizetype statements = 0;
    // Five rounds over the same text; the best rate is kept, and the statement count is the one
    // from the last round.
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        statements = splitSqlStatements(dump).size();
        const double seconds = timer.nsecsElapsed() / 1e9;
        std::printf("split round %d: %.3f s, %.0f MB/s\n", round + 1, seconds, megabytes / seconds);
        if (megabytes / seconds > best)
            best = megabytes / seconds;
    }
    std::printf("splitSqlStatements: %.1f MB script, %lld statements, best %.0f MB/s\n", megabytes,
                static_cast<long long>(statements), best);
    return 0;
}
