#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QTimer>

// How one run of the converter ended.
struct ConverterRun
{
    enum class Status {
        Finished,   // it ran to its end (exitCode and crashed say how)
        NotStarted, // the interpreter could not be started in time
        TimedOut,   // it started but did not end in time, and was stopped
    };

    Status status = Status::NotStarted;
    int exitCode = 0;
    bool crashed = false;
    QByteArray output; // standard output
    QByteArray errors; // standard error

    bool succeeded() const { return status == Status::Finished && !crashed && exitCode == 0; }
    // What to show of a run that failed: its diagnostics, else its output.
    QString diagnostics() const;
};

// Runs the converter once on the GUI thread without blocking it: the result comes with
// finished(). A run that has not started within its start limit, or not ended within its
// finish limit, is stopped. Destroying the object stops a run still going, and then nothing
// is reported.
class ConverterProcess final : public QObject
{
    Q_OBJECT

public:
    explicit ConverterProcess(QObject *parent = nullptr);
    ~ConverterProcess() override;

    // Starts a run; one at a time.
    void start(const QString &program, const QStringList &arguments, int startLimitMs,
               int finishLimitMs);
    bool isRunning() const { return m_running; }
    // Stops a run still going; it reports nothing.
    void cancel();

signals:
    void finished(const ConverterRun &run);

private:
    void end(ConverterRun::Status status);
    void stopProcess();

    QProcess m_process;
    QTimer m_startLimit;
    QTimer m_finishLimit;
    bool m_running = false;
    bool m_started = false;
};
