#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

// What a long job got through. Each job says in its own documentation what its items are.
struct JobCounts
{
    qint64 items = 0;    // units of the job's own kind finished: tables, statements, files...
    qint64 rows = 0;     // rows read, written or imported
    qint64 failures = 0; // items that failed while the job went on past them
};

// How a long job ended: it did all its work, it failed (with the reason), or it was cancelled.
// The counts say how far it got in every case.
struct [[nodiscard]] JobOutcome
{
    enum class Status { Done, Failed, Cancelled };

    Status status = Status::Done;
    QString error; // Failed: what went wrong; a server's message is passed through untouched
    JobCounts counts;
    // What a job tells beyond its counts, in a type of its own that its documentation names
    // (a metatype); read with reportAs. Empty when the job never ran.
    QVariant report;

    bool isDone() const { return status == Status::Done; }
    bool isFailed() const { return status == Status::Failed; }
    bool isCancelled() const { return status == Status::Cancelled; }

    // The job's report, or a default one when it has none.
    template <typename Report> Report reportAs() const { return report.value<Report>(); }
    template <typename Report> JobOutcome withReport(const Report &jobReport) &&
    {
        report = QVariant::fromValue(jobReport);
        return std::move(*this);
    }
};

Q_DECLARE_METATYPE(JobOutcome)
