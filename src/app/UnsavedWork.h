#pragma once

#include <QString>

#include <functional>
#include <optional>

class DatabaseBridge;
class QObject;
class QWidget;

// Work in a tab that closing the tab would lose, and how to keep it.
struct UnsavedWork
{
    enum class Kind { Design, Query, GridEdits };

    Kind kind = Kind::Query;
    QString tableName; // of a design
    std::function<bool()> isUnsaved;
    std::function<void()> save; // designs and queries; it reports its own failures
    // Designs and grid edits are saved in the background: true while such a save runs (the
    // work it sends counts as unsaved until it has succeeded). Empty for queries.
    std::function<bool()> isSaving;
    // Runs `then` once the save running now has ended, once its outcome was shown, while
    // `context` lives: `saved` when it succeeded.
    std::function<void(QObject *context, std::function<void(bool saved)> then)> whenSaved;
    // Stops the save running now, as the Stop of its tab does (it ends with whenSaved), and
    // whether the latest save that ended was stopped so.
    std::function<void()> stopSave;
    std::function<bool()> saveWasStopped;
    // Designs: what the tab says of the save running now beyond that it runs (what it waits for
    // while no stop may end it), empty when nothing; whether it can be stopped now; and running
    // `changed`, while `context` lives, whenever either changes. Empty for other pages, whose
    // saves can be stopped while they run.
    std::function<QString()> saveNotice;
    std::function<bool()> canStopSave;
    std::function<void(QObject *context, std::function<void()> changed)> whenSaveNoticeChanges;
    // Queries: true while a statement of the tab runs or waits for its connection. When tabs
    // close, `withholdWork` of each keeps what waits for a connection from being sent, and then
    // `endWork` ends what runs, as the tab's Stop does: one tab's end of a count would free the
    // connection for another tab's waiting work. Empty for other pages.
    std::function<bool()> isRunning;
    std::function<void()> withholdWork;
    std::function<void()> endWork;
    // Queries: stops what the tab runs or waits to send, as its Stop does; the tab stays.
    std::function<void()> stopWork;
    // Queries: runs `changed`, while `context` lives, whenever a statement of the tab starts or
    // ends.
    std::function<void(QObject *context, std::function<void()> changed)> whenRunningChanges;
    // Queries, while the user is asked about the tab's work: nothing it asked for that has not
    // left yet is sent until `releaseWork` (counted).
    std::function<void()> holdWork;
    std::function<void()> releaseWork;
    // Queries, when a connection ends: whether a statement of the tab runs or waits there (the
    // tab may have chosen that connection after it was opened on another), and keeping what
    // waits there from being sent.
    std::function<bool(const DatabaseBridge *bridge)> isRunningOn;
    std::function<void(const DatabaseBridge *bridge)> withholdWorkOn;

    bool saving() const { return isSaving && isSaving(); }
    bool running() const { return isRunning && isRunning(); }
    bool runningOn(const DatabaseBridge *bridge) const
    {
        return isRunningOn && isRunningOn(bridge);
    }
};

// A tab's title without the mark ("* " or "*" in front) that says its page has unsaved work.
QString withoutUnsavedMark(const QString &tabTitle);

// What a tab's page could lose: a table design, a query text or grid edits; nothing for other
// pages. `tabTitle` names the design's table ("* " or "*" in front is left out).
std::optional<UnsavedWork> unsavedWorkOf(QWidget *page, const QString &tabTitle);

enum class CloseDecision { Close, Keep };

// Asks the user about unsaved work before its tab closes. A design or a query offers Save,
// Discard and Cancel; a save that leaves the work unsaved (failed, cancelled in its file chooser,
// or going on in the background) keeps the tab. Grid edits are discarded only when the user says
// so. Work that is saved closes without a question.
CloseDecision askBeforeClosing(const UnsavedWork &work, QWidget *parent);
