#pragma once

#include "ConnectionInfo.h"
#include "JobOutcome.h"

#include <QList>
#include <QString>

class JobContext;

// What a copy of tables to the clipboard is to read.
struct TableCopyRequest
{
    ConnectionInfo profile; // of the source connection; the job opens its own connection
    QString database;
    QList<QString> tables;
};

// Where a copy put its document, and what it left out.
struct TableCopyReport
{
    QString filePath; // the document, a file of ClipboardFileStore; removed unless Done
    qint64 bytes = 0;
    // The document itself when it is small enough for the clipboard, read back on the job's
    // thread so that the window does not wait for it.
    QByteArray document;
    int tablesCopied = 0;
    // One sentence per table left out, naming it: one that could not be read, a view, a table
    // whose statement a paste would refuse.
    QList<QString> notCopied;
};

Q_DECLARE_METATYPE(TableCopyReport)

// The copy, as a job of JobRunner: for each table in order its CREATE TABLE statement and all
// its rows, streamed from the server into a document file (TableClipboardWriter), so memory
// holds one row at a time. Its connection reads with an empty sql_mode and in UTC, which the
// paste's connection uses as well, so TIMESTAMP values move unchanged between servers of
// different time zones. Views are left out, and generated columns are left out of the rows.
// A table that fails is left out and named in the report (a TableCopyReport in the outcome); the
// rest go on, unless the connection was lost, which fails the job with the server's text (it is
// never reopened). Progress: the table's index, and its name as a log line. Counts: items are
// tables copied, rows the rows read, failures the tables left out.
JobOutcome copyTablesJob(JobContext &job, const TableCopyRequest &request);
