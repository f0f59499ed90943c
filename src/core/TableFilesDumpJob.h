#pragma once

#include "ConnectionInfo.h"
#include "JobOutcome.h"

#include <QList>
#include <QString>

class JobContext;

// One table (or view) of a database and the file its dump goes to.
struct TableDumpTarget
{
    QString table;
    QString filePath;
};

// The job that dumps tables one file each, for JobRunner::start. It connects on its own (with
// `profile`, the password included) and writes every target's file in the dump layout: a
// comment header naming `database`, the preamble (SET NAMES utf8mb4), then for a table the
// DROP TABLE IF EXISTS, its CREATE TABLE statement, its rows as multi-row INSERT statements
// with an explicit column list that leaves out generated columns, and its triggers; for a view
// DROP VIEW IF EXISTS and its CREATE VIEW statement, without rows; then the epilogue. The rows
// are read so that they insert back unchanged (StoredColumns.h): TIMESTAMPs in UTC, which the
// file sets for its session and undoes at its end, and FLOATs with all their digits. The job's
// own lines end in CR LF; the shared writers' lines and the server's statements keep theirs.
//
// A file is replaced only once it is complete: a target that fails or is cancelled leaves no
// file (and an older file of that name unchanged). A failed target does not stop the others,
// except a failed write, which says what the system said (a full disk), and a lost connection
// (never reopened): they end the job. The outcome then fails with one "table: reason" line per
// failed target. Items count the
// files written, rows the rows written, failures the failed targets. Progress goes by rows
// against the server's row estimates; each target logs "Dumping table: <name>".
[[nodiscard]] JobOutcome dumpTablesToFiles(JobContext &job, const ConnectionInfo &profile,
                                           const QString &database,
                                           const QList<TableDumpTarget> &targets);
