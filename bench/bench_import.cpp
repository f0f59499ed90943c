// The import of a file into a table (the Import Wizard's job), for bench/run.sh to time against
// the standard tools on the same server.
//   bench_import setup <port> <user> <password> <database> <rows> <folder>
//       the mixed-rows table `source` (BenchSupport), an empty `target` like it, and its rows as
//       <folder>/rows.csv and <folder>/rows.json, written as the exports write them
//   bench_import reset <port> <user> <password> <database>
//       empties `target`
//   bench_import statements <port> <user> <password> <database> <csv> <sql>
//       the statements the import sends for the CSV file, between START TRANSACTION and COMMIT,
//       for the mariadb client to replay
//   bench_import import <port> <user> <password> <database> csv|json|excel <file> [<python>]
//       the import job into `target`, run as the wizard runs it; prints "import_ms <ms>"
//   bench_import wizard <port> <user> <password> <database> <csv>
//       the wizard (offscreen) from Start Import to Done; prints "wizard_ms <ms>" and
//       "stall_ms <ms>", the longest time the GUI thread did not serve a 1 ms timer
#include "BenchSupport.h"

#include "CsvImportReader.h"
#include "ExcelConverter.h"
#include "ImportBatcher.h"
#include "ImportJob.h"
#include "ImportTargetColumns.h"
#include "ImportWizard.h"

#include "DatabaseBridge.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "SqlTextHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// NULL becomes an empty, unquoted field, while an empty string becomes "", which keeps the two
// apart. Bytes are written as upper-case hex, and inner quotes are doubled: a"b becomes "a""b".
QString csvField(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    const QString text = value.typeId() == QMetaType::QByteArray
                             ? QString::fromLatin1(value.toByteArray().toHex().toUpper())
                             : value.toString();
    return u'"' + QString(text).replace(u'"', u"\"\""_s) + u'"';
}

// Integers and doubles are written bare, bytes as quoted upper-case hex, and anything else as a
// quoted string. NULLs never get here, because the caller skips them.
QByteArray jsonValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return '"' + value.toByteArray().toHex().toUpper() + '"';
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::Double)
        return value.toString().toUtf8();
    QByteArray quoted = value.toString().toUtf8();
    // Backslashes are doubled before quotes are escaped; in the other order, the backslash added
    // before each quote would be doubled too. For example, say "hi" becomes "say \"hi\"".
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

// Reads `source` once and writes both files in the same pass. The header callback writes the CSV
// header and keeps the names to use as JSON keys; the row callback adds a CSV line and a JSON
// object.
bool writeFiles(DatabaseBridge &bridge, const QString &database, const QString &folder)
{
    QFile csv(folder + u"/rows.csv"_s);
    QFile json(folder + u"/rows.json"_s);
    if (!csv.open(QIODevice::WriteOnly) || !json.open(QIODevice::WriteOnly))
        return false;
    QList<QByteArray> names;
    json.write("[\n");
    qint64 rows = 0;
    const qint64 read = bridge.executeStreamQuery(
        u"SELECT * FROM %1.`source`"_s.arg(quoteName(database)),
        [&](const QList<QString> &columns) {
            QStringList header;
            for (const QString &column : columns) {
                // The header names go through csvField as well, so each one is quoted.
                header.append(csvField(column));
                names.append(column.toUtf8());
            }
            csv.write(header.join(u',').toUtf8() + "\r\n");
        },
        [&](const QList<QVariant> &values) {
            QStringList fields;
            // The post-increment leaves the first object without a separator; every later one
            // starts with ",\n".
            QByteArray object = rows++ ? ",\n{" : "{";
            bool first = true;
            for (qsizetype i = 0; i < values.size(); ++i) {
                fields.append(csvField(values[i]));
                // A NULL column is left out of the JSON object but still written to the CSV as an
                // empty field.
                if (values[i].isNull())
                    continue;
                object += (first ? "\"" : ",\"") + names[i] + "\":" + jsonValue(values[i]);
                first = false;
            }
            csv.write(fields.join(u',').toUtf8() + "\r\n");
            json.write(object + '}');
            // Returning true keeps the stream going through every row.
            return true;
        });
    // The closing bracket is written even when the query failed; the return value below reports
    // the failure.
    json.write("\n]");
    return read >= 0;
}

// Maps the target columns, in DESCRIBE order, onto file positions 0, 1, 2 and so on, with source
// names equal to target names, so file column i goes into target column i.
ImportColumns allColumns(DatabaseBridge &bridge, const QString &database)
{
    ImportColumns columns;
    const QList<ImportTargetColumn> targets = targetColumnsFromDescribe(
        bridge.executeNativeQuerySync(describeTableStatement(database, u"target"_s)));
    for (const ImportTargetColumn &target : targets) {
        columns.sourcePositions.append(int(columns.targetNames.size()));
        columns.targetNames.append(target.name);
        columns.kinds.append(target.kind());
    }
    columns.sourceNames = columns.targetNames;
    return columns;
}

// Runs the import's CSV reader and batcher, but each batched statement is written to the file
// followed by ";\n" instead of being sent to the server.
int writeStatements(DatabaseBridge &bridge, const QString &database, const QString &csv,
                    const QString &sql)
{
    QFile out(sql);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    const ImportColumns columns = allColumns(bridge, database);
    out.write("START TRANSACTION;\n");
    ImportBatcher batcher(
        importStatementPrefix(database, u"target"_s, columns.targetNames),
        [&out](QByteArray statement, int) { return out.write(statement + ";\n") > 0; });
    // No progress or log output, and the read is never cancelled.
    ImportRowTarget target;
    target.append = [&batcher](QByteArrayView tuple) {
        return batcher.append(tuple);
    };
    target.progress = [](qint64, qint64) {
    };
    target.log = [](const QString &) {
    };
    target.isCancelled = [] {
        return false;
    };
    const StatusResult read = importCsvStreaming(csv, u',', columns, target);
    // The flush writes the last, partly filled batch. COMMIT is written even when the read failed;
    // the exit code reports the failure.
    batcher.flush();
    out.write("COMMIT;\n");
    if (!read.ok())
        std::fprintf(stderr, "%s\n", qPrintable(read.error));
    return read.ok() ? 0 : 1;
}

int runImport(DatabaseBridge &bridge, const QStringList &args)
{
    const QString database = args.at(3);
    ImportRequest request;
    request.profile = benchProfile(args);
    request.database = database;
    request.table = u"target"_s;
    const QString format = args.at(4);
    // Any format other than "json" or "excel" is treated as CSV.
    request.format = format == "json"_L1    ? ImportFormat::Json
                     : format == "excel"_L1 ? ImportFormat::Excel
                                            : ImportFormat::Csv;
    request.path = args.at(5);
    request.columns = allColumns(bridge, database);
    // The interpreter and script are only used for Excel files; the seventh argument is optional.
    request.excel.interpreter = args.value(6, u"/usr/bin/python3"_s);
    request.excel.scriptPath = ExcelConverter::installed().scriptPath;
    QElapsedTimer clock;
    // The clock starts after DESCRIBE has run, so import_ms covers only the job.
    clock.start();
    JobContext job;
    // The job runs to its end on this thread before timing stops.
    const JobOutcome outcome = importJob(job, request);
    if (!outcome.isDone()) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(outcome.error));
        return 1;
    }
    std::printf("import_ms %.1f\nrows %lld\n", clock.nsecsElapsed() / 1e6,
                static_cast<long long>(outcome.counts.rows));
    return 0;
}

int runWizard(DatabaseBridge &bridge, const QStringList &args)
{
    ImportWizard wizard(args.at(3), u"target"_s, &bridge);
    wizard.show();
    // Using the enum value as the combo index relies on the combo's items being in ImportFormat
    // order.
    wizard.formatCombo()->setCurrentIndex(int(ImportFormat::Csv));
    wizard.pathField()->setText(args.at(4));
    // Each click must bring the wizard to page 1, 2 and then 3 within 60 s, or the run exits with
    // 1.
    for (int step = 1; step <= 3; ++step) {
        wizard.mainButton()->click();
        if (!QTest::qWaitFor([&] { return wizard.pages()->currentIndex() == step; }, 60000))
            return 1;
    }
    // The meter starts only after the page changes, so only the import itself is measured for
    // stalls.
    GuiStallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    wizard.mainButton()->click();
    // The import counts as finished when the main button reads "Done", with a limit of 10 minutes.
    if (!QTest::qWaitFor([&] { return wizard.mainButton()->text() == "Done"_L1; }, 600000))
        return 1;
    std::printf("wizard_ms %.1f\nstall_ms %.1f\n", clock.nsecsElapsed() / 1e6, stalls.longestMs());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList all = app.arguments().mid(1);
    const QString mode = all.value(0);
    const QStringList args = all.mid(1);
    DatabaseBridge bridge;
    // Every mode connects first, so every mode needs a reachable server.
    if (args.size() < 4 || !connectBridge(bridge, args)) {
        std::fprintf(stderr, "usage: see the head of bench_import.cpp\n");
        return 2;
    }
    const QString database = args.at(3);
    const QString target = quoteName(database) + u".`target`"_s;
    // Setup needs exactly the row count and folder. `target` is dropped and recreated LIKE
    // `source`, so it has the same columns and starts out empty.
    if (mode == "setup"_L1 && args.size() == 6) {
        if (!createMixedRowsTable(bridge, database, u"source"_s, args.at(4).toLongLong()) ||
            !run(bridge, u"DROP TABLE IF EXISTS "_s + target) ||
            !run(bridge,
                 u"CREATE TABLE "_s + target + u" LIKE "_s + quoteName(database) + u".`source`"_s))
            return 1;
        return writeFiles(bridge, database, args.at(5)) ? 0 : 1;
    }
    // Reset takes no arguments beyond the connection and database.
    if (mode == "reset"_L1)
        return run(bridge, u"TRUNCATE TABLE "_s + target) ? 0 : 1;
    if (mode == "statements"_L1 && args.size() == 6)
        return writeStatements(bridge, database, args.at(4), args.at(5));
    // Six arguments are the minimum; the seventh, the Python interpreter, is optional.
    if (mode == "import"_L1 && args.size() >= 6)
        return runImport(bridge, args);
    if (mode == "wizard"_L1 && args.size() == 5)
        return runWizard(bridge, args);
    // An unknown mode, or a known one with the wrong number of arguments, ends here with exit code
    // 2.
    std::fprintf(stderr, "usage: see the head of bench_import.cpp\n");
    return 2;
}
