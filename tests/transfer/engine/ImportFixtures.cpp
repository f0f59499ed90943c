/*
 * Shared helpers for the import tests. They find a python3 that can import openpyxl and run code
 * with it, write plain files, and write workbooks through Python. They build ImportColumns
 * mappings from the target table's DESCRIBE. They also run import and export jobs on the program's
 * JobRunner, blocking on the job's finished signal for up to 120 s before reading its outcome and
 * deleting the handle. columns maps source names to positions and then defers to columnsAt.
 */
#include "ImportFixtures.h"

#include "ExportJob.h"
#include "ImportTargetColumns.h"

#include "DatabaseBridge.h"
#include "JobContext.h"
#include "JobHandle.h"
#include "JobRunner.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace ImportFixtures {

QString pythonWithOpenpyxl()
{
    // The static is initialised once per process, so the probe runs at most once and an empty
    // result is cached as well.
    static const QString found = [] {
        const QString python = u"/usr/bin/python3"_s;
        if (!QFileInfo(python).isExecutable())
            return QString();
        QProcess probe;
        probe.start(python, {u"-c"_s, u"import openpyxl"_s});
        // Exit code 0 within 30 s means `import openpyxl` succeeded.
        return probe.waitForFinished(30000) && probe.exitCode() == 0 ? python : QString();
    }();
    return found;
}

bool runPython(const QString &code)
{
    QProcess python;
    // Standard error is merged into the output, so a Python traceback shows up in the warning
    // below.
    python.setProcessChannelMode(QProcess::MergedChannels);
    // When no suitable Python was found, the program name is empty, the start fails and the
    // function returns false.
    python.start(pythonWithOpenpyxl(), {u"-c"_s, code});
    if (python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit &&
        python.exitCode() == 0)
        return true;
    qWarning() << "python failed:" << python.readAll();
    return false;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A failed open or a short write only warns; the path is still returned, so a bad file shows
    // up where the test reads it.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning() << "cannot write" << path;
    return path;
}

bool writeWorkbook(const QString &path, const QString &rows)
{
    // The multi-argument arg fills %1 and %2 in a single pass, so a % inside `rows` is not
    // substituted again. The path goes inside a Python raw string, so backslashes pass through.
    // ".xls" files are written with xlwt and skip None cells.
    return runPython(uR"(
rows = %2
path = r"%1"
if path.endswith(".xls"):
    import xlwt
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is not None:
                sheet.write(r, c, value)
else:
    import openpyxl
    book = openpyxl.Workbook()
    book.active.title = "Sheet1"
    for row in rows:
        book.active.append(row)
book.save(path)
)"_s.arg(path, rows));
}

ImportColumns columns(DatabaseBridge &bridge, const QString &db, const QString &table,
                      const QList<QString> &sourceNames,
                      const QList<std::pair<QString, QString>> &targetFromSource)
{
    QList<std::pair<QString, int>> targetFromPosition;
    for (const auto &[targetName, sourceName] : targetFromSource)
        targetFromPosition.append({targetName, int(sourceNames.indexOf(sourceName))});
    return columnsAt(bridge, db, table, sourceNames, targetFromPosition);
}

ImportColumns columnsAt(DatabaseBridge &bridge, const QString &db, const QString &table,
                        const QList<QString> &sourceNames,
                        const QList<std::pair<QString, int>> &targetFromPosition)
{
    const QList<ImportTargetColumn> targets =
        targetColumnsFromDescribe(bridge.executeNativeQuerySync(describeTableStatement(db, table)));
    ImportColumns columns;
    columns.sourceNames = sourceNames;
    // The outer loop over DESCRIBE puts targets in table order. Pairs naming no column of the
    // table are dropped, and a target named in two pairs gets two entries.
    for (const ImportTargetColumn &target : targets) {
        for (const auto &[targetName, position] : targetFromPosition) {
            if (targetName != target.name)
                continue;
            columns.targetNames.append(target.name);
            columns.kinds.append(target.kind());
            columns.sourcePositions.append(position);
        }
    }
    return columns;
}

Run runImport(const ImportRequest &request,
              const std::function<void(JobHandle *job, const Run &sofar)> &whileRunning)
{
    Run run;
    JobHandle *job = JobRunner::instance()->start(
        u"Import"_s, [request](JobContext &context) { return importJob(context, request); },
        nullptr);
    // The connection uses `job` as its context, so it ends with the delete below, before `run` is
    // returned.
    QObject::connect(job, &JobHandle::logged, job,
                     [&run](const QStringList &lines) { run.log += lines; });
    QSignalSpy finished(job, &JobHandle::finished);
    // `run` is passed by reference, so whileRunning sees the log that the connection above keeps
    // appending to.
    if (whileRunning)
        whileRunning(job, run);
    // A timeout only warns; the outcome is still read.
    if (!finished.wait(120000))
        qWarning() << "the import did not end";
    run.outcome = job->outcome();
    delete job;
    return run;
}

QString runExportJob(const ExportRequest &request)
{
    // Shared because the job's lambda holds its own copy of the pointer, which keeps the status
    // alive as long as the job needs it.
    auto status = std::make_shared<ExportStatus>(ExportPhase::Exporting);
    JobHandle *job = JobRunner::instance()->start(
        u"Export"_s,
        [request, status](JobContext &context) { return runExport(context, request, *status); },
        nullptr);
    QSignalSpy finished(job, &JobHandle::finished);
    // On a timeout this returns at once, without reading the outcome or deleting the handle.
    if (!finished.wait(120000))
        return u"the export did not end"_s;
    const JobOutcome outcome = job->outcome();
    delete job;
    return outcome.isDone() ? QString() : u"export failed: "_s + outcome.error;
}

} // namespace ImportFixtures
