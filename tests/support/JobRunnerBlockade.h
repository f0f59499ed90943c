#pragma once

#include <QObject>

#include <memory>

// Holds every thread of the program's job runner (JobRunner::instance()) with jobs that do
// nothing but wait for their cancel, so that the jobs started meanwhile wait for a thread.
// Letting go cancels the holders.
class JobRunnerBlockade final
{
public:
    JobRunnerBlockade();
    ~JobRunnerBlockade();
    JobRunnerBlockade(const JobRunnerBlockade &) = delete;
    JobRunnerBlockade &operator=(const JobRunnerBlockade &) = delete;

    void release();

private:
    std::unique_ptr<QObject> m_holders; // owns the holders' handles, whose end cancels them
};
