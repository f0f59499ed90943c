#pragma once

#include <QString>

#include <functional>
#include <optional>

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
    // A design's save goes on in the background after save() returned: this runs `then` once
    // the save running now has succeeded, while `context` lives; nothing when none runs.
    std::function<void(QObject *context, std::function<void()> then)> whenSaved;
};

// A tab's title without the mark ("* " or "*" in front) that says its page has unsaved work.
QString withoutUnsavedMark(const QString &tabTitle);

// What a tab's page could lose: a table design, a query text or grid edits; nothing for other
// pages. `tabTitle` names the design's table ("* " or "*" in front is left out).
std::optional<UnsavedWork> unsavedWorkOf(QWidget *page, const QString &tabTitle);

enum class CloseDecision { Close, Keep };

// Asks the user about unsaved work before its tab closes. A design or a query offers Save,
// Discard and Cancel; a save that leaves the work unsaved (failed, or cancelled in its file
// chooser) keeps the tab. A save that goes on in the background keeps the tab too, and then
// calls `closeWhenSaved` (while `context` lives) once it has succeeded. Grid edits are discarded
// only when the user says so. Work that is saved closes without a question.
CloseDecision askBeforeClosing(const UnsavedWork &work, QWidget *parent, QObject *context = nullptr,
                               const std::function<void()> &closeWhenSaved = {});
