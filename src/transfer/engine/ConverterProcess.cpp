#include "ConverterProcess.h"

QString ConverterRun::diagnostics() const
{
    const QString shown = QString::fromUtf8(errors).trimmed();
    return shown.isEmpty() ? QString::fromUtf8(output).trimmed() : shown;
}

ConverterProcess::ConverterProcess(QObject *parent)
    : QObject(parent)
{
    m_startLimit.setSingleShot(true);
    m_finishLimit.setSingleShot(true);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    connect(&m_process, &QProcess::started, this, [this] {
        m_started = true;
        m_startLimit.stop();
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(ConverterRun::Status::NotStarted);
    });
    connect(&m_process, &QProcess::finished, this, [this] { end(ConverterRun::Status::Finished); });
    connect(&m_startLimit, &QTimer::timeout, this, [this] {
        if (!m_started)
            end(ConverterRun::Status::NotStarted);
    });
    connect(&m_finishLimit, &QTimer::timeout, this,
            [this] { end(ConverterRun::Status::TimedOut); });
}

ConverterProcess::~ConverterProcess()
{
    // Nothing is reported from here on, also not the end of the run stopped below.
    m_process.disconnect(this);
    stopProcess();
}

void ConverterProcess::stopProcess()
{
    // A kill takes effect at once; waiting for it frees the process for the next run.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void ConverterProcess::cancel()
{
    m_running = false;
    m_startLimit.stop();
    m_finishLimit.stop();
    stopProcess();
}

void ConverterProcess::start(const QString &program, const QStringList &arguments, int startLimitMs,
                             int finishLimitMs)
{
    m_running = true;
    m_started = false;
    m_process.start(program, arguments, QIODevice::ReadOnly);
    m_startLimit.start(startLimitMs);
    m_finishLimit.start(finishLimitMs);
}

void ConverterProcess::end(ConverterRun::Status status)
{
    if (!m_running)
        return;
    m_running = false;
    m_startLimit.stop();
    m_finishLimit.stop();
    ConverterRun run;
    run.status = status;
    if (status == ConverterRun::Status::Finished) {
        run.exitCode = m_process.exitCode();
        run.crashed = m_process.exitStatus() == QProcess::CrashExit;
    } else {
        stopProcess();
    }
    run.output = m_process.readAllStandardOutput();
    run.errors = m_process.readAllStandardError();
    // Reported from the event loop: QProcess is still inside its own signal here, and a run
    // started from the receiver must not begin before it has finished with the last one.
    QMetaObject::invokeMethod(
        this, [this, run] { emit finished(run); }, Qt::QueuedConnection);
}
