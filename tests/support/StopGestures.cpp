/*
 * Gives tests one check of how a job window responds to the three ways of asking to stop a running
 * job, plus data-driven rows that feed it. performStopGesture sends the key, the close event or
 * the click. checkStopGesture installs scripted prompts that answer the stop question, performs
 * the gesture, then checks the logged question and whether the job ended cancelled. The entry
 * helpers build the expected "title|text" log lines.
 */
#include "StopGestures.h"

#include "ScriptedPrompts.h"

#include "JobHandle.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 60000; // generous for sanitizer builds; never a measure of speed

struct GestureRow
{
    const char *tag;
    StopGesture gesture;
    bool stops;
};

// Escape and closing each appear answered No and Yes; the cancel button stops without asking, so
// it has only a stopping row.
constexpr GestureRow kRows[] = {
    {"escape_no", StopGesture::Escape, false},
    {"escape_yes", StopGesture::Escape, true},
    {"close_no", StopGesture::CloseControl, false},
    {"close_yes", StopGesture::CloseControl, true},
    {"cancel_button", StopGesture::CancelButton, true},
};

} // namespace

void performStopGesture(StopGesture gesture, QWidget *window, QAbstractButton *cancelButton)
{
    switch (gesture) {
    case StopGesture::Escape:
        QTest::keyClick(window, Qt::Key_Escape);
        return;
    case StopGesture::CloseControl: {
        // As the window manager sends it: to the native window, which hands it to the widget.
        QCloseEvent event;
        // Sent to the QWindow rather than the widget, which needs windowHandle(); checkStopGesture
        // verifies that it exists.
        QCoreApplication::sendEvent(window->windowHandle(), &event);
        return;
    }
    case StopGesture::CancelButton:
        cancelButton->click();
        return;
    }
}

void addStopGestureRows()
{
    QTest::addColumn<StopGesture>("gesture");
    QTest::addColumn<bool>("stops");
    for (const GestureRow &row : kRows)
        QTest::newRow(row.tag) << row.gesture << row.stops;
}

void addStopGestureRows(const QStringList &windows)
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<StopGesture>("gesture");
    QTest::addColumn<bool>("stops");
    for (const QString &window : windows) {
        for (const GestureRow &row : kRows) {
            // Tags join the window name and the row tag, such as "main_escape_no", giving five
            // rows per window.
            QTest::addRow("%s_%s", qPrintable(window), row.tag)
                << window << row.gesture << row.stops;
        }
    }
}

QString stopQuestionEntry(const QString &jobName)
{
    // Matches what entries("warningQuestion") returns: the title, a bar, then the text.
    return u"Stop Job|%1 is still running.\n\nStop it?"_s.arg(jobName);
}

QString abandonQuestionEntry(const QString &jobName, bool waitsForServer)
{
    return u"Stop Job|%1 is being cancelled, but %2.\n\nEnd it now by closing its connection? The "
           "server may still finish what it was running on its own."_s.arg(
               jobName,
               waitsForServer ? u"the server does not answer"_s : u"it has not ended yet"_s);
}

void checkStopGesture(StopGesture gesture, bool stops, QWidget *window, JobHandle *job,
                      QAbstractButton *cancelButton)
{
    QVERIFY(job && job->isRunning());
    QVERIFY(window->isVisible() && window->windowHandle());
    ScriptedPrompts prompts;
    // One answer for the single expected question, Yes only when the row expects the job to stop.
    prompts.questionAnswers = {stops ? QMessageBox::Yes : QMessageBox::No};
    // A QPointer, because the job may be deleted once it finishes.
    const QPointer<JobHandle> watched(job);
    QSignalSpy finished(job, &JobHandle::finished);
    const QString title = job->title();
    performStopGesture(gesture, window, cancelButton);
    // The question comes from the event loop, right after the key or the close.
    QCoreApplication::sendPostedEvents();

    // Only Escape and closing raise the question; the cancel button must leave no warningQuestion
    // entry.
    const bool asks = gesture != StopGesture::CancelButton;
    QCOMPARE(prompts.entries(u"warningQuestion"_s),
             asks ? QStringList{stopQuestionEntry(title)} : QStringList());
    if (!stops) {
        // A cancel would have ended the waiting job on the spot.
        QVERIFY(!job->future().isFinished());
        QVERIFY(job->isRunning());
        QVERIFY(window->isVisible());
        QVERIFY(cancelButton->isEnabled());
        return;
    }
    // finished may already have been emitted during sendPostedEvents, hence the size check before
    // waiting.
    QVERIFY(finished.size() > 0 || finished.wait(kWaitMs));
    QVERIFY(finished.first().first().value<JobOutcome>().isCancelled());
    QVERIFY(!watched || !watched->isRunning());
}
