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
// canceled(), which the owner connects to the job's cancel as with any QProgressDialog. Before a
// job is set, and once it has ended or is being cancelled, Escape and the close control cancel at
// once, as they do in a QProgressDialog. Its label shows its texts as they are.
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

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool asksBeforeStopping() const;

    JobStopQuestion *m_question = nullptr;
    QPointer<JobHandle> m_job;
};
