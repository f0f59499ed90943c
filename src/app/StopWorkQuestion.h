#pragma once

#include <QString>
#include <QStringList>

class QuestionText;
class QWidget;

// How the question before an action that stops running work names the action: "quitting stops
// it", and "Quit anyway?" to go on.
struct StopWorkAction
{
    QString stopsOne;  // what stops one job: "closing its tab"
    QString stopsMany; // what stops several: "closing their tabs"
    QString goOn;      // "Close anyway?"
    // Said when a failed save keeps it from going on, for the actions that wait for a save:
    // "Not closed".
    QString notDone = {};

    static StopWorkAction quitting();
    static StopWorkAction closingTabs();
    static StopWorkAction disconnecting();
    static StopWorkAction deletingConnection();
    static StopWorkAction deletingGroup();
    static StopWorkAction refreshing();
    static StopWorkAction droppingDatabase();
};

// The question before `action` stops the running work that `titles` name: the jobs in the order
// they started, then the query tabs by their tab's title, one per line, a title that runs several
// times once with its count ("Export (2)"), and whether to go on.
QString stopWorkQuestion(const QStringList &titles, const StopWorkAction &action);

enum class StopWorkAnswer { Stop, Keep, NothingRuns };
// Asks it ("Running Jobs", Yes or No, No by default) over a text that follows the work while the
// box is open: the caller names anew what still runs as work ends, and withdraws the question
// once none does (NothingRuns).
[[nodiscard]] StopWorkAnswer askBeforeStoppingWork(QWidget *parent, QuestionText &question);
