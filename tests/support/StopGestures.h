#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

class JobHandle;
class QAbstractButton;
class QWidget;

// The ways a user stops the long job of a window: Escape and the window's close control, which
// ask first, and the window's own Cancel button, which does not.
enum class StopGesture { Escape, CloseControl, CancelButton };
Q_DECLARE_METATYPE(StopGesture)

// The rows every job window's test runs, in the columns "gesture" (StopGesture) and "stops"
// (the question answered Yes): Escape and the close control answered No and Yes, and Cancel.
void addStopGestureRows();
// The same rows for each of the windows a job shows one after the other, named in a first column
// "window": tags such as "check_escape_no".
void addStopGestureRows(const QStringList &windows);

// Makes `gesture` on the shown `window`: Escape pressed on it, a close event sent to its native
// window as the window manager sends it, or a click of its `cancelButton`.
void performStopGesture(StopGesture gesture, QWidget *window, QAbstractButton *cancelButton);

// The question's entry in ScriptedPrompts::entries("warningQuestion") for the job `jobName`.
QString stopQuestionEntry(const QString &jobName);
// The same for the question Escape and the close control ask once the job is being cancelled:
// whether to end it by closing its connection, asked while the server does not answer the stop
// (`waitsForServer`) or while it has not stopped the job yet.
QString abandonQuestionEntry(const QString &jobName, bool waitsForServer);

// Makes `gesture` on the shown `window` while its `job` runs but still waits for a thread of a
// held job runner (JobRunnerBlockade), so that a cancel ends it at once; `cancelButton` is the
// window's own. Checks that Escape and the close control asked once and Cancel did not ask, and
// then that the job ended Cancelled when `stops`, or else still runs in the window still shown,
// its Cancel button as it was.
// A failure is the current test's (QTest::currentTestFailed()).
void checkStopGesture(StopGesture gesture, bool stops, QWidget *window, JobHandle *job,
                      QAbstractButton *cancelButton);
