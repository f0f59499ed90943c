#include "JobProgressDialog.h"

#include "JobContext.h"
#include "JobRunnerBlockade.h"
#include "ScriptedPrompts.h"
#include "StopGestures.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"Duplicate Tables"_s;

JobOutcome doNothing(JobContext &context)
{
    return context.done();
}

} // namespace

// The progress window of the table copies, its job held on the job runner (JobRunnerBlockade)
// so that it runs, still waiting for a thread, until it is cancelled or let go.
class tst_JobProgressDialog : public QObject
{
    Q_OBJECT

private slots:
    void escapeAndCloseAskBeforeStopping_data();
    void escapeAndCloseAskBeforeStopping();
    void asksOnceUntilTheJobHasEnded();
    void jobEndedWhileAskingIsLeftAsItEnded_data();
    void jobEndedWhileAskingIsLeftAsItEnded();

private:
    // Starts the window's job; its reports go to m_reports.
    QPointer<JobProgressDialog> start(QWidget *owner);

    QList<JobOutcome> m_reports;
};

QPointer<JobProgressDialog> tst_JobProgressDialog::start(QWidget *owner)
{
    m_reports.clear();
    auto *window = new JobProgressDialog(owner, kTitle);
    window->start(doNothing, [this](const JobOutcome &outcome) { m_reports.append(outcome); });
    return window;
}

void tst_JobProgressDialog::escapeAndCloseAskBeforeStopping_data()
{
    addStopGestureRows();
}

void tst_JobProgressDialog::escapeAndCloseAskBeforeStopping()
{
    QFETCH(StopGesture, gesture);
    QFETCH(bool, stops);
    JobRunnerBlockade blockade;
    QWidget owner;
    const QPointer<JobProgressDialog> window = start(&owner);
    checkStopGesture(gesture, stops, window, window->job(), window->findChild<QPushButton *>());
    if (QTest::currentTestFailed())
        return;
    if (stops) {
        QCOMPARE(m_reports.size(), 1);
        QVERIFY(m_reports.first().isCancelled());
        QTRY_VERIFY(!window);
    } else {
        QVERIFY(m_reports.isEmpty());
        QCOMPARE(window->labelText(), u"Connecting..."_s);
    }
}

// A second Escape or close while the question is open asks nothing more. Once the job is being
// cancelled the window stays, saying so, and they ask whether to end the job by closing its
// connection instead; No (here: the box closed) keeps waiting.
void tst_JobProgressDialog::asksOnceUntilTheJobHasEnded()
{
    // Runs until it is cancelled, and then until it is let go.
    const auto started = std::make_shared<std::atomic<bool>>(false);
    const auto letGo = std::make_shared<std::atomic<bool>>(false);
    m_reports.clear();
    QWidget owner;
    const QPointer<JobProgressDialog> window = new JobProgressDialog(&owner, kTitle);
    window->start(
        [started, letGo](JobContext &context) {
            started->store(true);
            while (!context.isCancelled())
                QThread::msleep(2);
            while (!letGo->load())
                QThread::msleep(2);
            return context.cancelled();
        },
        [this](const JobOutcome &outcome) { m_reports.append(outcome); });
    ScriptedPrompts prompts;
    prompts.questionAnswers = {QMessageBox::Yes};
    const auto bothGestures = [&window] {
        performStopGesture(StopGesture::Escape, window, nullptr);
        performStopGesture(StopGesture::CloseControl, window, nullptr);
        QCoreApplication::sendPostedEvents();
    };
    prompts.whileAsking = bothGestures;
    // A job cancelled before a thread took it ends at once, never run: this one has to run.
    QTRY_VERIFY(started->load());
    bothGestures();
    QVERIFY(window->wasCanceled());
    QVERIFY(window->job()->isRunning());
    QVERIFY(window->isVisible());
    QCOMPARE(window->labelText(), u"Cancelling..."_s);
    QVERIFY(!window->findChild<QPushButton *>()->isEnabled());
    bothGestures();

    QCOMPARE(prompts.entries(u"warningQuestion"_s),
             (QStringList{stopQuestionEntry(kTitle), abandonQuestionEntry(kTitle, false)}));
    QVERIFY(window->job()->isRunning());
    letGo->store(true);
    QTRY_COMPARE(m_reports.size(), 1);
    QVERIFY(m_reports.first().isCancelled());
}

void tst_JobProgressDialog::jobEndedWhileAskingIsLeftAsItEnded_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("yes") << QMessageBox::Yes;
    QTest::newRow("no") << QMessageBox::No;
}

// The job ends while the question is open: the window reports it and deletes itself under the
// question, and the answer changes nothing.
void tst_JobProgressDialog::jobEndedWhileAskingIsLeftAsItEnded()
{
    QFETCH(QMessageBox::StandardButton, answer);
    std::optional<JobRunnerBlockade> blockade(std::in_place);
    QWidget owner;
    const QPointer<JobProgressDialog> window = start(&owner);
    ScriptedPrompts prompts;
    prompts.questionAnswers = {answer};
    prompts.whileAsking = [&] {
        blockade.reset();
        QTRY_VERIFY(!window);
    };
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!window);

    QCOMPARE(prompts.entries(u"warningQuestion"_s), QStringList{stopQuestionEntry(kTitle)});
    QCOMPARE(m_reports.size(), 1);
    QVERIFY(m_reports.first().isDone());
}

QTEST_MAIN(tst_JobProgressDialog)
#include "tst_JobProgressDialog.moc"
