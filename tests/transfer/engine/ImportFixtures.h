#pragma once

#include "ImportJob.h"

#include "JobOutcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <utility>

class DatabaseBridge;
class JobHandle;
struct ExportRequest;

// Shared pieces of the import tests: source files, requests against the test server, and runs
// of the import job as the wizard runs it.
namespace ImportFixtures {

// The Python that has openpyxl on this system (the one the converter is run with), or empty.
QString pythonWithOpenpyxl();
// Runs `code` with that Python; false (and a warning) when it fails.
bool runPython(const QString &code);

QString writeFile(const QString &path, const QByteArray &bytes);
// Writes a workbook of one sheet, "Sheet1", as spreadsheet programs do: of Excel 97-2003 when the
// path ends in ".xls", else of today's format. `rows` is a Python list of rows, each a list of
// cells (None an empty one). False (and a warning) when it cannot be written.
bool writeWorkbook(const QString &path, const QString &rows);

// The columns of an import into `db`.`table`: for each (target, source) pair the target column
// takes the source column of that name; targets in table order, kinds from DESCRIBE.
ImportColumns columns(DatabaseBridge &bridge, const QString &db, const QString &table,
                      const QList<QString> &sourceNames,
                      const QList<std::pair<QString, QString>> &targetFromSource);
// The same with each target column taking the source column at a position (from 0), for
// sources in which two columns bear one name.
ImportColumns columnsAt(DatabaseBridge &bridge, const QString &db, const QString &table,
                        const QList<QString> &sourceNames,
                        const QList<std::pair<QString, int>> &targetFromPosition);

struct Run
{
    JobOutcome outcome;
    QStringList log;
};

// Runs the import as a job of the program's runner and waits for it; `whileRunning` is called
// once it has started, with the log so far as it grows (to cancel it, for instance).
Run runImport(const ImportRequest &request,
              const std::function<void(JobHandle *job, const Run &sofar)> &whileRunning = {});

// Runs the export job as the export wizard does and waits for it: the failure text, empty when
// the file was written.
QString runExportJob(const ExportRequest &request);

} // namespace ImportFixtures
