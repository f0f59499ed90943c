/*
 * Confirms and runs table drops. confirm shows the DropTableDialog and then asks mayDrop; only
 * then is the bridge looked up, and dropTables runs as one exclusive unit on it. whenFinished
 * hands that unit's Result back to the GUI side. The single-table form reports a failure in an
 * error box. The list form shows a window-modal progress dialog, which a timer refreshes from
 * atomic state the unit writes; Abort sets a flag that the unit reads before each table.
 */
#include "TableDrop.h"

#include "BridgeSession.h"
#include "ConfirmingProgressDialog.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"
#include "UserPrompts.h"
#include "WhenFinished.h"

#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace TableDrop {

namespace {

using Mode = DropTableDialog::ForeignKeyChecks;

QString dropStatement(const QString &database, const QString &table)
{
    // quoteTable escapes both names, so the statement reads like DROP TABLE `db`.`t` whatever
    // characters the names hold.
    return u"DROP TABLE "_s + quoteTable(database, table);
}

// The choice of the dialog, or nothing when the user did not confirm or `mayDrop` called the
// drop off.
std::optional<Mode> confirm(QWidget *window, const QList<QString> &tables, const MayDrop &mayDrop)
{
    // The dialog gets the whole list, so several tables are confirmed by a single dialog.
    DropTableDialog dialog(tables, window);
    if (UserPrompts::instance().execDialog(&dialog) != QDialog::Accepted)
        return std::nullopt;
    // The mode is read while the dialog still exists, before mayDrop can run anything else.
    const Mode mode = dialog.foreignKeyChecks();
    // mayDrop is asked only after Accepted, so a cancelled dialog never calls it; an empty mayDrop
    // counts as agreement.
    if (mayDrop && !mayDrop())
        return std::nullopt;
    return mode;
}

// What the several-table drop shares between its unit on the pool and the GUI thread.
struct Progress
{
    // Index of the table the unit is about to drop; the unit writes it and the ticker reads it on
    // the GUI thread.
    std::atomic<int> index{0};
    // Set from the GUI thread by Abort; the unit reads it before each table.
    std::atomic<bool> aborted{false};
};

} // namespace

QString foreignKeyStatementBefore(Mode mode)
{
    // On sends 1 and Off sends 0; Default sends nothing and leaves the session's setting
    // untouched.
    switch (mode) {
    case Mode::On:
        return u"SET FOREIGN_KEY_CHECKS = 1"_s;
    case Mode::Off:
        return u"SET FOREIGN_KEY_CHECKS = 0"_s;
    case Mode::Default:
        break;
    }
    return QString();
}

QString foreignKeyStatementAfter(Mode mode)
{
    // Only Off is undone: On leaves checks at 1 afterwards, and Default never changed them.
    return mode == Mode::Off ? u"SET FOREIGN_KEY_CHECKS = 1"_s : QString();
}

Result dropTables(BridgeSession &session, const QString &database, const QList<QString> &tables,
                  Mode mode, const std::function<bool(int index)> &beforeTable)
{
    Result result;
    // The foreign-key checks of a session whose transaction keeps the drops from going stay as
    // they are.
    if (const StatusResult free = session.programMayWrite(); !free.ok()) {
        // Nothing was sent, so every table counts as failed and attempted stays 0.
        result.failed = tables;
        result.error = free.error;
        return result;
    }
    // Their outcome is not reported: a failed SET leaves the server's own setting, which the
    // DROP's error then shows where it matters.
    if (const QString before = foreignKeyStatementBefore(mode); !before.isEmpty())
        (void)session.update(before);
    // Trace for three tables with Abort pressed while table 1 drops: beforeTable(2) returns false,
    // so attempted is 2, table 2 is in neither list, and ok() can still be true.
    for (int i = 0; i < tables.size(); ++i) {
        if (beforeTable && !beforeTable(i))
            break;
        // Counted only after beforeTable agreed, so attempted equals the number of DROPs sent.
        ++result.attempted;
        if (const StatusResult dropped = session.update(dropStatement(database, tables[i]));
            dropped.ok()) {
            result.dropped.append(tables[i]);
        } else {
            result.failed.append(tables[i]);
            // The loop goes on after a failure; each failure overwrites error, so the last one is
            // kept.
            result.error = dropped.error;
        }
    }
    // Reached after a break or failures as well, so checks switched off are always switched back
    // on.
    if (const QString after = foreignKeyStatementAfter(mode); !after.isEmpty())
        (void)session.update(after);
    return result;
}

void showDropTableDialog(QWidget *window, const QString &database, const QString &table,
                         const BridgeLookup &bridge, const MayDrop &mayDrop, const Done &done)
{
    const std::optional<Mode> mode = confirm(window, {table}, mayDrop);
    // Looked up after the dialog, which let the event loop run: the connection may be gone.
    DatabaseBridge *target = mode ? bridge() : nullptr;
    if (!target || !window)
        return;
    // The result callback is tied to window, so no box appears once the window is gone.
    whenFinished(window,
                 target->runExclusive([database, table, mode = *mode](BridgeSession &session) {
                     return dropTables(session, database, {table}, mode);
                 }),
                 [window, done](const Result &result) {
                     // With one table a failure means nothing was dropped, so done is skipped.
                     if (!result.ok()) {
                         UserPrompts::instance().critical(
                             window, u"Error"_s, u"Failed to drop table: "_s + result.error);
                         return;
                     }
                     if (done)
                         done(result.dropped);
                 });
}

void showDropTableDialog(QWidget *window, const QString &database, const QList<QString> &tables,
                         const BridgeLookup &bridge, const MayDrop &mayDrop, const Done &done)
{
    if (tables.isEmpty())
        return;
    // One table takes the single form, which has no progress dialog and has its own error text.
    if (tables.size() == 1) {
        showDropTableDialog(window, database, tables.first(), bridge, mayDrop, done);
        return;
    }
    const std::optional<Mode> mode = confirm(window, tables, mayDrop);
    DatabaseBridge *target = mode ? bridge() : nullptr;
    if (!target || !window)
        return;

    // The progress dialog carries the drops: they report to it, and it goes when they are done.
    const int count = static_cast<int>(tables.size());
    // The range runs from 0 to the table count, and Abort is the cancel button; the dialog is a
    // child of window.
    auto *progress = new QProgressDialog(u"Deleting tables..."_s, u"Abort"_s, 0, count, window);
    showLabelTextAsTyped(progress);
    progress->setWindowModality(Qt::WindowModal);
    // Shared by the cancel handler, the ticker and the unit, so it outlives whichever of them ends
    // last.
    auto shared = std::make_shared<Progress>();
    QObject::connect(progress, &QProgressDialog::canceled, progress,
                     [shared] { shared->aborted.store(true); });
    // A child of the dialog, so it goes with it; polling every 100 ms avoids signals from the pool
    // thread.
    auto *ticker = new QTimer(progress);
    ticker->setInterval(100);
    QObject::connect(ticker, &QTimer::timeout, progress, [progress, shared, tables] {
        const int index = shared->index.load();
        // Once Abort was pressed, the label and the value are no longer changed.
        if (index < tables.size() && !progress->wasCanceled()) {
            progress->setLabelText(u"Deleting "_s + tables[index] + u"..."_s);
            // The value counts the tables done before this one; for example, index 2 of 5 shows
            // two done.
            progress->setValue(index);
        }
    });
    ticker->start();
    whenFinished(
        progress,
        target->runExclusive([database, tables, mode = *mode, shared](BridgeSession &session) {
            // The reference is to the copy held by the unit's lambda, which lives for the whole
            // call.
            return dropTables(session, database, tables, mode, [&shared](int index) {
                // Stored before the flag is read, so the ticker names the table about to go, even
                // on the last check.
                shared->index.store(index);
                return !shared->aborted.load();
            });
        }),
        [progress, ticker, count, done](const Result &result) {
            ticker->stop();
            // Fills the bar, because the ticker can lag behind the end of the unit.
            progress->setValue(count);
            // Deferred deletion: this callback runs in the dialog's context, and parentWidget() is
            // read below.
            progress->deleteLater();
            if (!result.ok()) {
                UserPrompts::instance().warning(progress->parentWidget(), u"Warning"_s,
                                                u"Some tables could not be deleted. Last "
                                                "error: "_s +
                                                    result.error);
            }
            // Called after failures and Abort as well, with only the tables that really went.
            if (done)
                done(result.dropped);
        });
}

} // namespace TableDrop
