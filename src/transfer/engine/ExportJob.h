#pragma once

#include "ConnectionInfo.h"
#include "ExportStatements.h"
#include "JobOutcome.h"
#include "QuerySessionState.h"

#include <QChar>
#include <QList>
#include <QString>

#include <atomic>
#include <optional>

class DatabaseBridge;
class JobContext;

// What one export writes, and where: the choices of the export wizard, copied when Start is
// pressed.
struct ExportRequest
{
    ConnectionInfo profile; // of the wizard's connection; the job opens a connection of its own
    QString database;       // the table's; for a query, the one it runs in (may be empty)
    QString table;          // "Custom Query" for a query
    bool customQuery = false;
    QString query;
    // The session of the query's tab, which the job's connection takes over before it reads.
    std::optional<QuerySessionState> session;
    QList<QString> columns; // the chosen columns, in the wizard's order
    ExportFormat format = ExportFormat::Xlsx;
    bool includeTitles = true;
    QString filePath;
    QChar csvSeparator = QLatin1Char(',');
};

// What a running export is doing, for its window: the job sets it, the window reads it whenever
// the job's handle reports.
enum class ExportPhase { Counting, Exporting, Closing };
using ExportStatus = std::atomic<ExportPhase>;

// The start of the failure text when the file cannot be created; nothing was sent to the server
// then.
QString exportCannotOpenFileText();

// The export job: reads the chosen columns of the table, or the query's result with its rows in
// the query's order, on a connection of its own and writes them into a CSV, JSON or XLSX file.
// The file appears only when the export is complete: a failed or cancelled export leaves no
// file, and an older file of that name stays as it was. Progress: rows written against the
// expected total (0 when there is none; XLSX reads the table's estimate and nothing for a
// query). Log: "Closing file..." while an XLSX file is assembled, a warning line when text
// cells were cut at the cell limit, and one more when binary values were among them. Counts: rows
// written. A failure's text is ready to be shown.
JobOutcome runExport(JobContext &job, const ExportRequest &request, ExportStatus &status);

// The server's estimate of a table's rows from information_schema, or -1 when it has none.
int fetchTableRowEstimate(DatabaseBridge &server, const QString &database, const QString &table);
