#pragma once

#include <QPointer>
#include <QProgressDialog>

class JobHandle;
class JobStopQuestion;

// Gives the progress dialog a label that shows its texts as they are: a name in them (a table's,
// a file's) is never read as markup, which a label guesses from its text otherwise.
void showLabelTextAsTyped(QProgressDialog *dialog);

// A progress dialog over a long job of JobRunner whose Cancel button stops the job at once while
// Escape and the close control ask first (JobStopQuestion); Yes then does what Cancel does:
// canceled(), which the owner connects to the job's cancel as with any QProgressDialog. Once
// cancelled, the dialog stays until the job has ended, saying "Cancelling..." and whether the
// server answers the stop; Escape and the close control then ask whether to end the job by
// closing its connection. Before a job is set, and once it has ended, Escape and the close
// control cancel at once, as they do in a QProgressDialog. Its label shows its texts as they
// are.
class ConfirmingProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    ConfirmingProgressDialog(const QString &labelText, const QString &cancelButtonText, int minimum,
                             int maximum, QWidget *parent);

    // The job Escape and the close control ask about.
    void setJob(JobHandle *job);

    // Escape.
    void reject() override;
    // A cancel hides a progress dialog; this one stays while the job it stopped still runs.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool asksBeforeStopping() const;
    bool isStoppingJob() const;
    void onCanceled();

    JobStopQuestion *m_question = nullptr;
    QPointer<JobHandle> m_job;
    bool m_cancelled = false;
};
