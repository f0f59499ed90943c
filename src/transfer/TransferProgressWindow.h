#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>

class JobHandle;
class JobStopQuestion;
class QGridLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;
class TransferLog;

// The frame the dump and script windows share: the title "<percent>% - <job>", a grid of
// captions and bold values (the last one the elapsed time), a read-only log, a progress bar,
// and a row with "Open..." (the written or run file, or its folder) and "Close".
//
// While its job runs the window stays: "Close" reads "Cancel" and stops the job instead of
// closing; the window's close control and Escape ask first (JobStopQuestion), and while the
// cancel waits for the server they offer to end the job by closing its connection. So nothing
// the job reports ever reaches a window that is gone, and destroying the window (with its
// parent) cancels the job, which the job runner then waits for.
class TransferProgressWindow : public QDialog
{
    Q_OBJECT

public:
    // Appends `line` as a new paragraph of the log, as plain text.
    void appendLog(const QString &line);
    bool isRunning() const;

public slots:
    // Shows the elapsed time as minutes (modulo 60), seconds and hundredths.
    void updateTimer();

protected:
    enum class BarStyle {
        Dialog, // the bar as the window's style sheet draws it
        Own,    // a sheet of its own: a thicker bar on the panel colour
    };

    // `captions`: the grid's rows, their values starting as `values`; the last row is the time.
    TransferProgressWindow(const QString &jobName, const QList<QString> &captions,
                           const QList<QString> &values, BarStyle barStyle, QWidget *parent);

    QLabel *valueLabel(int row) const { return m_values.at(row); }
    QProgressBar *progressBar() const { return m_progress; }
    QVBoxLayout *frameLayout() const { return m_layout; }
    // The file "Open File" opens and whose folder "Open Folder" opens.
    void setFilePath(const QString &path);
    // The title's percentage, truncated towards zero.
    void setPercent(double percent);
    // The bar and the title's percentage at `value` of `maximum`.
    void showProgress(qint64 value, qint64 maximum);
    qint64 elapsedMs() const;
    // Starts the clock and follows the job: its log lines go to the log, and its cancel is what
    // "Close" does until it ends.
    void startClock(JobHandle *job);
    // Stops the clock and lets the window close; with `openable`, "Open..." too.
    void stopClock(bool openable);
    void applyTheme();

    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void setupUI(const QList<QString> &captions, const QList<QString> &values);
    void onCloseClicked();
    void cancelJob();

    QString m_jobName;
    QString m_filePath;
    BarStyle m_barStyle;
    QVBoxLayout *m_layout = nullptr;
    QList<QLabel *> m_values;
    TransferLog *m_log = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_openButton = nullptr;
    QElapsedTimer m_clock;
    QTimer *m_timer = nullptr;
    JobStopQuestion *m_stopQuestion = nullptr;
    QPointer<JobHandle> m_job;
    bool m_running = false;
};
