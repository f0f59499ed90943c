#pragma once

#include "TableOperations.h"

#include "ConnectionInfo.h"
#include "JobOutcome.h"

#include <QList>
#include <QString>

class JobContext;

// What a duplicate of tables within their database is to do.
struct TableDuplicateRequest
{
    ConnectionInfo profile; // of the user's connection; the job opens its own connection
    QString database;
    QList<QString> tables;
    // With one table: the name the user chose for the copy. Otherwise each table's copy gets
    // the first free name of duplicateNameCandidates.
    QString copyName;
    bool withData = true;
};

// What a duplicate made: the report of duplicateTablesJob's outcome.
struct TableDuplicateReport
{
    QList<TableCopyResult> results; // one per table it got through, in order
    // The table whose copy a lost connection cut short, and how far that copy got: with a
    // copyName its structure was made and dataError says why its rows stopped; that copy was
    // then dropped (else leftover says why not). Empty when no copy was cut.
    QString cutTable;
    TableCopyResult cut;
    // After a cancel or a lost connection: the unfinished copy that could not be dropped, and
    // why, for the user; empty when nothing was left.
    QString leftover;
};

Q_DECLARE_METATYPE(TableDuplicateReport)

// The duplicate, as a job of JobRunner, on a connection of its own, so that a long copy of rows
// neither holds up the user's tabs nor the window, and Cancel stops it on the server. For each
// table in order: its structure (CREATE TABLE ... LIKE), then with `withData` its rows
// (INSERT ... SELECT of the columns that are not generated), reported as duplicateTable does;
// a table that fails does not stop the others. The statements run under the program's sql_mode
// with NO_AUTO_VALUE_ON_ZERO, so that a copy holds exactly the source's rows, an AUTO_INCREMENT
// 0 included, whatever mode the server has.
//
// A cancel drops the copy being made when it came (its rows may be missing), and so does a
// lost connection, which also ends the job; copies finished before stay. Progress (of several
// tables): the tables done; each logs "Duplicating <name>...". Counts: items are copies made.
JobOutcome duplicateTablesJob(JobContext &job, const TableDuplicateRequest &request);
