#pragma once

#include "ConnectionInfo.h"
#include "JobOutcome.h"

#include <QList>
#include <QString>

#include <atomic>
#include <memory>

class JobContext;

// A script file to run against one database.
struct ScriptRunRequest
{
    ConnectionInfo profile; // of the user's connection; the job opens a connection of its own
    QString database;
    QString filePath;
    // Leave out the SET statements of max_allowed_packet, which a session cannot change.
    bool skipTuningStatements = false;
    // Log "[SQL] Error at statement %1: %2" for every statement that fails.
    bool logErrors = false;
    // Read at every failure: when set, the run goes on with the next statement; null or unset,
    // it stops there. May change while the job runs.
    std::shared_ptr<const std::atomic<bool>> continueAfterErrors;
};

// Places of statements among those a run sent, from `first` to `last` (from 1).
struct StatementSpan
{
    qint64 first = 0;
    qint64 last = 0;
};

// How a run went, beyond its outcome: the report of runSqlScript's outcome.
struct ScriptRunReport
{
    bool fileOpened = false;
    bool transactionStarted = false;
    bool readToEnd = false; // every statement of the file was read (and run or skipped)
    bool committed = false;
    bool commitFailed = false;
    qint64 succeeded = 0;           // statements that ran
    qint64 failed = 0;              // statements that failed, or at which the run failed
    qint64 skippedTuning = 0;       // SET statements of max_allowed_packet left out
    qint64 skippedSwitches = 0;     // USE and CREATE DATABASE statements left out
    qint64 skippedDrops = 0;        // DROP DATABASE statements left out
    QString error;                  // of the last that failed: "Query failed: " and the reason
    qint64 lastFailedStatement = 0; // its place among the statements run (from 1); 0: none
    qint64 lastRanStatement = 0;    // the place of the last statement that ran; 0: none
    // What the server had committed of what the statements did (the file's own COMMIT,
    // autocommit, a statement that commits implicitly, such as CREATE): it stays, whatever the
    // end of the run. In order; what the file's own ROLLBACK undid is in none of them.
    QList<StatementSpan> kept;
    // Statements whose work a transaction that ended inside a statement the run does not read
    // (a CALL, a chunk, a prepared or immediate statement) committed or rolled back: the run
    // cannot tell which. In order; in none of `kept`.
    QList<StatementSpan> unclear;

    // Whether the server had committed everything the statements that ran did, so that the
    // end of the run rolled nothing back, and the file's own ROLLBACK undid nothing either.
    bool keptAll() const
    {
        return unclear.isEmpty() && kept.size() == 1 && kept.first().first == 1 &&
               kept.first().last >= lastRanStatement;
    }
    // The statements in `kept`, in words: "statements 1 to 4", "statement 3", "statements 1 to
    // 2 and 5".
    QString keptStatements() const;
    // The statements in `unclear`, in the same words; whether that is one statement.
    QString unclearStatements() const;
    bool unclearIsOne() const
    {
        return unclear.size() == 1 && unclear.first().first == unclear.first().last;
    }
};

Q_DECLARE_METATYPE(ScriptRunReport)

// Runs the statements of a script file, read and sent as the file goes, on a connection of the
// job's own in `request.database`, inside one transaction, with foreign-key checks off. Every
// statement runs under the sql_mode the file's own statements gave the session, as with the
// standard client, so each stored program it makes keeps that mode; only its INSERT and REPLACE
// statements get NO_AUTO_VALUE_ON_ZERO added to that mode (whose strict checks stay), until the
// file has set a mode of its own. Each statement is read from the file as that session reads
// it: a backslash in a string escapes only while the session's sql_mode lacks
// NO_BACKSLASH_ESCAPES, and "..." is a name under ANSI_QUOTES, whether the server's own mode or
// the file's statements set them; the bytes are read in the session's client character set, so
// that in Shift-JIS, CP932, Big5 or GBK (SET NAMES sjis, ...) a character's second byte is never
// a backslash, a quote or a delimiter. After a statement that may change them, the statements
// after it wait for what the server reports; where that report may not be the session's mode
// (after SET STATEMENT ... FOR, a CALL, EXECUTE, a chunk, or a trigger that set the mode), the
// run reads the mode from the session itself. USE, CREATE DATABASE and DROP DATABASE
// statements are left out, wherever their first words stand, so the script stays in the chosen
// database and drops no database; a statement that is nothing but a comment for a newer server
// is skipped, as the server finds nothing to run in it, and is sent alone, with nothing of the
// run's own. A LOAD DATA LOCAL INFILE, wherever it stands (after other statements of a chunk,
// in a version comment), reads the one file it names (a relative name from the script's folder),
// and no other: the server's request for another fails that statement (the server gets an empty
// file, and the connection stays in step); in a chunk of several statements, a file that cannot
// be read fails the chunk before it is sent. Statements travel in batches of up to 150
// statements and 1 MiB, and never more than the server's max_allowed_packet takes; a statement
// larger than that fails, unsent, since the server would end the session on it. None is ever
// sent twice: the server stops a batch at its failing statement, and the run goes on after that
// statement (when continuing) with the statements that did not run. A batch whose results do not
// match its statements (the server read them otherwise than the run did) fails the run.
//
// Done when every statement ran and the transaction was committed. A failed statement stops
// the run unless `continueAfterErrors` says to go on; with any failure the transaction is
// rolled back and the outcome fails (what the server had committed by then stays: see the
// report, a ScriptRunReport in the outcome); a rollback the server refuses is logged. A lost
// connection, a refusal of one of the run's own statements, or a file that cannot be read, fails
// the run at once; every failure at a statement is counted and, with `logErrors`, logged with
// the file's statement where it happened. A cancel rolls back. Progress
// goes by the bytes of the file, reported as each batch has run: where its last statement ends,
// out of the file's size plus one for the commit, so it reaches its maximum only once the run is
// committed. Counts: items the statements that ran, failures the ones that failed.
JobOutcome runSqlScript(JobContext &job, const ScriptRunRequest &request);
