#pragma once

#include <QMetaType>
#include <QString>

// What a long job got through. Each job says in its own documentation what its items are.
struct JobCounts
{
    qint64 items = 0;    // units of the job's own kind finished: tables, statements, files...
    qint64 rows = 0;     // rows read, written or imported
    qint64 failures = 0; // items that failed while the job went on past them
};

// How a long job ended: it did all its work, it failed (with the reason), or it was cancelled.
// The counts say how far it got in every case.
struct JobOutcome
{
    enum class Status { Done, Failed, Cancelled };

    Status status = Status::Done;
    QString error; // Failed: what went wrong; a server's message is passed through untouched
    JobCounts counts;

    bool isDone() const { return status == Status::Done; }
    bool isFailed() const { return status == Status::Failed; }
    bool isCancelled() const { return status == Status::Cancelled; }
};

Q_DECLARE_METATYPE(JobOutcome)
