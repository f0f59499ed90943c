#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

struct ConnectionInfo;
class QProcess;
class QTemporaryDir;

// The external ssh client running a local port forward to a database server, as the SSH server
// of a profile sees it. Opened on the connecting thread; close() may come from any thread at any
// time, which is how a running connect is cancelled.
class SshTunnel final
{
public:
    enum class Outcome { Up, Failed, Cancelled };
    struct [[nodiscard]] OpenResult
    {
        Outcome outcome = Outcome::Failed;
        QString error; // why a Failed open failed

        bool ok() const { return outcome == Outcome::Up; }
    };

    SshTunnel();
    ~SshTunnel();
    SshTunnel(const SshTunnel &) = delete;
    SshTunnel &operator=(const SshTunnel &) = delete;

    // Ends any earlier tunnel, starts ssh for `info` and waits until the forward accepts
    // connections on localPort(). Cancelled means that `cancelRequested` was set or close() ran
    // meanwhile.
    OpenResult open(const ConnectionInfo &info, const std::atomic<bool> &cancelRequested);
    // Kills the ssh process, if any, and removes its files.
    void close();

    // The local end of the forward of the latest open().
    int localPort() const;
    // The ssh process's id while it runs, else 0.
    qint64 processId() const;

    // Empty when the profile's SSH user and host can be handed to ssh, else why not: a value
    // that starts with "-" would be taken for an option, and blanks or control characters
    // could change what the argument means.
    static QString checkTarget(const ConnectionInfo &info);
    static QStringList arguments(const ConnectionInfo &info, int localPort,
                                 const QString &knownHostsFile);

private:
    static void endProcess(QProcess *process);
    QString errorOutputLocked() const;
    void removeAskpassLocked();

    mutable QMutex m_mutex;
    QProcess *m_process = nullptr;          // guarded by m_mutex
    std::unique_ptr<QTemporaryDir> m_files; // guarded by m_mutex: askpass script, ssh's log
    std::atomic<int> m_localPort{0};
};
