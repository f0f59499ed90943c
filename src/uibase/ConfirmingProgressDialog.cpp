#include "ConfirmingProgressDialog.h"

#include "JobStopQuestion.h"

#include "JobHandle.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

using namespace Qt::StringLiterals;

void showLabelTextAsTyped(QProgressDialog *dialog)
{
    auto *label = new QLabel(dialog->labelText());
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::Alignment(
        dialog->style()->styleHint(QStyle::SH_ProgressDialog_TextLabelAlignment, nullptr, dialog)));
    dialog->setLabel(label);
}

// The question's box shows over the parent: the owner deletes this dialog once its job has ended,
// which may be while the box is open.
ConfirmingProgressDialog::ConfirmingProgressDialog(const QString &labelText,
                                                   const QString &cancelButtonText, int minimum,
                                                   int maximum, QWidget *parent)
    : QProgressDialog(labelText, cancelButtonText, minimum, maximum, parent)
    , m_question(new JobStopQuestion(this, parent, [this] { emit canceled(); }))
{
    showLabelTextAsTyped(this);
    // Along with its cancel button QProgressDialog makes an Escape shortcut that emits canceled()
    // at once, before the key reaches the dialog. Switched off, Escape goes the way of any
    // dialog's: QDialog::keyPressEvent calls reject(). (Taking the cancel button away and giving
    // it back would make a new shortcut; nothing here does.)
    for (QShortcut *shortcut : findChildren<QShortcut *>(Qt::FindDirectChildrenOnly)) {
        if (shortcut->key() == QKeySequence(QKeySequence::Cancel))
            shortcut->setEnabled(false);
    }
    // QProgressDialog answers its own canceled() with cancel(), which hides it. The dialog
    // notes the cancel first, so that it stays while the job it stops runs on. (Qt made that
    // connection by name, and only a disconnect by name undoes it.)
    disconnect(this, SIGNAL(canceled()), this, SLOT(cancel()));
    connect(this, &QProgressDialog::canceled, this, &ConfirmingProgressDialog::onCanceled);
    connect(this, &QProgressDialog::canceled, this, &QProgressDialog::cancel);
}

void ConfirmingProgressDialog::setJob(JobHandle *job)
{
    m_job = job;
    m_question->follow(job, [this](const QString &text) { setLabelText(text); });
}

bool ConfirmingProgressDialog::asksBeforeStopping() const
{
    return m_job && m_job->isRunning();
}

bool ConfirmingProgressDialog::isStoppingJob() const
{
    return m_cancelled && m_job && m_job->isRunning();
}

void ConfirmingProgressDialog::onCanceled()
{
    if (!m_job || !m_job->isRunning())
        return;
    m_cancelled = true;
    setLabelText(u"Cancelling..."_s);
    // Once is enough: the cancel goes on trying until the server has stopped the job's statement.
    for (QPushButton *button : findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
        button->setEnabled(false);
}

void ConfirmingProgressDialog::setVisible(bool visible)
{
    if (!visible && isStoppingJob())
        return;
    QProgressDialog::setVisible(visible);
}

void ConfirmingProgressDialog::reject()
{
    if (asksBeforeStopping()) {
        m_question->ask(m_job);
        return;
    }
    // What the Escape shortcut did: canceled() also runs cancel(), which hides the dialog.
    emit canceled();
}

void ConfirmingProgressDialog::closeEvent(QCloseEvent *event)
{
    if (!asksBeforeStopping()) {
        // Emits canceled(), whose cancel() hides the dialog before QDialog's handling, which
        // then accepts the close without a reject().
        QProgressDialog::closeEvent(event);
        return;
    }
    event->ignore();
    m_question->ask(m_job);
}
