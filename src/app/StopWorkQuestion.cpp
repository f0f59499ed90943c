/*
 * Builds the text of the stop-work question from a StopWorkAction's phrases, and turns the warning
 * box's result into a StopWorkAnswer.
 */
#include "StopWorkQuestion.h"

#include "QuestionText.h"
#include "UserPrompts.h"

using namespace Qt::StringLiterals;

namespace {

// Lists each title once, in the order it first appears, with its count when it repeats: "Export",
// "Import", "Export" gives "Export (2)" and "Import" on two lines.
QString workList(const QStringList &titles)
{
    QStringList distinct;
    for (const QString &title : titles) {
        if (!distinct.contains(title))
            distinct.append(title);
    }
    QStringList lines;
    for (const QString &title : std::as_const(distinct)) {
        const qsizetype count = titles.count(title);
        lines.append(count > 1 ? u"%1 (%2)"_s.arg(title).arg(count) : title);
    }
    return lines.join(u'\n');
}

} // namespace

QString stopWorkQuestion(const QStringList &titles, const StopWorkAction &action)
{
    // The count in the lead is of all titles, repeats included: three titles, two of them the
    // same, give "3 jobs are still running; quitting stops them:".
    const QString lead = titles.size() == 1
                             ? u"A job is still running; %1 stops it:"_s.arg(action.stopsOne)
                             : u"%1 jobs are still running; %2 stops them:"_s.arg(titles.size())
                                   .arg(action.stopsMany);
    return lead + u"\n\n"_s + workList(titles) + u"\n\n"_s + action.goOn;
}

// Quitting is named the same way for one job and for several.
StopWorkAction StopWorkAction::quitting()
{
    return {u"quitting"_s, u"quitting"_s, u"Quit anyway?"_s, u"Not quitting"_s};
}

StopWorkAction StopWorkAction::closingTabs()
{
    return {u"closing its tab"_s, u"closing their tabs"_s, u"Close anyway?"_s, u"Not closed"_s};
}

StopWorkAction StopWorkAction::disconnecting()
{
    return {u"disconnecting"_s, u"disconnecting"_s, u"Disconnect anyway?"_s, u"Not disconnected"_s};
}

// The deleting, refreshing and dropping actions leave notDone empty.
StopWorkAction StopWorkAction::deletingConnection()
{
    return {u"deleting the connection"_s, u"deleting the connection"_s, u"Delete anyway?"_s};
}

StopWorkAction StopWorkAction::deletingGroup()
{
    return {u"deleting the group"_s, u"deleting the group"_s, u"Delete anyway?"_s};
}

StopWorkAction StopWorkAction::refreshing()
{
    return {u"refreshing"_s, u"refreshing"_s, u"Refresh anyway?"_s};
}

StopWorkAction StopWorkAction::droppingDatabase()
{
    return {u"dropping the database"_s, u"dropping the database"_s, u"Drop anyway?"_s};
}

StopWorkAnswer askBeforeStoppingWork(QWidget *parent, QuestionText &question)
{
    switch (UserPrompts::instance().followingWarningQuestion(
        parent, u"Running Jobs"_s, question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)) {
    case QMessageBox::Yes:
        return StopWorkAnswer::Stop;
    // A NoButton result is NothingRuns only when the question was withdrawn; every other result
    // except Yes keeps the work.
    case QMessageBox::NoButton:
        return question.isWithdrawn() ? StopWorkAnswer::NothingRuns : StopWorkAnswer::Keep;
    default:
        return StopWorkAnswer::Keep;
    }
}
