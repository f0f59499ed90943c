/*
 * Describes, for each kind of tab page, the work that closing the tab would lose as an UnsavedWork
 * of callbacks, and asks the user before the tab closes. unsavedWorkOf picks the page's type by
 * qobject_cast and wraps the page's methods in lambdas holding a QPointer, so a callback made
 * after the page is deleted returns false or an empty string, or does nothing. askBeforeClosing
 * first asks isUnsaved and then, by kind, shows a Save, Discard and Cancel question or a Yes and
 * No discard question through UserPrompts.
 */
#include "UnsavedWork.h"

#include "DataTableViewer.h"
#include "QueryWidget.h"
#include "TableDesigner.h"
#include "UserPrompts.h"

#include <QPointer>

QString withoutUnsavedMark(const QString &tabTitle)
{
    // "* Orders" and "*Orders" both give "Orders"; "* " is tested first so the space is not left
    // behind.
    if (tabTitle.startsWith(QLatin1String("* ")))
        return tabTitle.mid(2);
    if (tabTitle.startsWith(QLatin1Char('*')))
        return tabTitle.mid(1);
    return tabTitle;
}

namespace {

CloseDecision askSaveDiscardCancel(const UnsavedWork &work, QWidget *parent, const QString &title,
                                   const QString &text)
{
    // With NoButton as the default, QMessageBox picks the default button itself.
    const QMessageBox::StandardButton answer = UserPrompts::instance().question(
        parent, title, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
        QMessageBox::NoButton);
    switch (answer) {
    case QMessageBox::Discard:
        return CloseDecision::Close;
    case QMessageBox::Save:
        work.save();
        // isUnsaved is asked again after save returns: a save that failed, was cancelled or still
        // runs in the background keeps the tab.
        return work.isUnsaved() ? CloseDecision::Keep : CloseDecision::Close;
    // Cancel, and any other way of closing the box, keeps the tab.
    default:
        return CloseDecision::Keep;
    }
}

// A design and a data tab both save in the background and say when the save has ended.
template <typename Page> void watchBackgroundSave(UnsavedWork &work, const QPointer<Page> &guard)
{
    // Page is any class with isSaving, a saveFinished(bool) signal, stopSave and saveWasStopped.
    work.isSaving = [guard] {
        return guard && guard->isSaving();
    };
    // The single-shot connection runs `then` for the next saveFinished only; if the page is
    // already gone, `then` never runs.
    work.whenSaved = [guard](QObject *context, std::function<void(bool)> then) {
        if (guard)
            QObject::connect(guard, &Page::saveFinished, context, std::move(then),
                             Qt::SingleShotConnection);
    };
    work.stopSave = [guard] {
        if (guard)
            guard->stopSave();
    };
    work.saveWasStopped = [guard] {
        return guard && guard->saveWasStopped();
    };
}

} // namespace

std::optional<UnsavedWork> unsavedWorkOf(QWidget *page, const QString &tabTitle)
{
    UnsavedWork work;
    // The casts are tried in order and the first that fits decides the kind.
    if (auto *designer = qobject_cast<TableDesigner *>(page)) {
        const QPointer<TableDesigner> guard(designer);
        work.kind = UnsavedWork::Kind::Design;
        // The title without its mark names the table in the close question.
        work.tableName = withoutUnsavedMark(tabTitle);
        work.isUnsaved = [guard] {
            return guard && guard->isDirty();
        };
        work.save = [guard] {
            if (guard)
                guard->saveChanges();
        };
        watchBackgroundSave(work, guard);
        work.saveNotice = [guard] {
            return guard ? guard->saveNotice() : QString();
        };
        work.canStopSave = [guard] {
            return guard && guard->canStopSave();
        };
        // Not single-shot: `changed` runs for every change while both the page and `context` live.
        work.whenSaveNoticeChanges = [guard](QObject *context, std::function<void()> changed) {
            if (guard)
                QObject::connect(guard, &TableDesigner::saveNoticeChanged, context,
                                 std::move(changed));
        };
        return work;
    }
    if (auto *query = qobject_cast<QueryWidget *>(page)) {
        const QPointer<QueryWidget> guard(query);
        work.kind = UnsavedWork::Kind::Query;
        work.isUnsaved = [guard] {
            return guard && guard->hasUnsavedChanges();
        };
        work.save = [guard] {
            if (guard)
                guard->saveQuery();
        };
        work.isRunning = [guard] {
            return guard && guard->isStatementRunning();
        };
        work.whenRunningChanges = [guard](QObject *context, std::function<void()> changed) {
            if (guard)
                QObject::connect(guard, &QueryWidget::statementRunningChanged, context,
                                 std::move(changed));
        };
        work.withholdWork = [guard] {
            if (guard)
                guard->withholdWork();
        };
        work.endWork = [guard] {
            if (guard)
                guard->endWork();
        };
        work.stopWork = [guard] {
            if (guard)
                guard->stopStatement();
        };
        work.holdWork = [guard] {
            if (guard)
                guard->holdWork();
        };
        work.releaseWork = [guard] {
            if (guard)
                guard->releaseWork();
        };
        work.isRunningOn = [guard](const DatabaseBridge *bridge) {
            return guard && guard->isStatementRunningOn(bridge);
        };
        work.withholdWorkOn = [guard](const DatabaseBridge *bridge) {
            if (guard)
                guard->withholdWorkOn(bridge);
        };
        return work;
    }
    if (auto *viewer = qobject_cast<DataTableViewer *>(page)) {
        const QPointer<DataTableViewer> guard(viewer);
        work.kind = UnsavedWork::Kind::GridEdits;
        work.isUnsaved = [guard] {
            return guard && guard->hasUnsavedChanges();
        };
        watchBackgroundSave(work, guard);
        return work;
    }
    // Pages of other types give no UnsavedWork.
    return std::nullopt;
}

CloseDecision askBeforeClosing(const UnsavedWork &work, QWidget *parent)
{
    // Work that is not unsaved closes without any dialog, whatever its kind.
    if (!work.isUnsaved())
        return CloseDecision::Close;
    switch (work.kind) {
    case UnsavedWork::Kind::Design:
        return askSaveDiscardCancel(
            work, parent, QStringLiteral("Unsaved Changes"),
            QStringLiteral("Table '%1' has unsaved changes.\nDo you want to save them before "
                           "closing?")
                .arg(work.tableName));
    case UnsavedWork::Kind::Query:
        return askSaveDiscardCancel(
            work, parent, QStringLiteral("Unsaved Query"),
            QStringLiteral("You have unsaved changes in your query.\nDo you want to save them?"));
    case UnsavedWork::Kind::GridEdits:
        // Grid edits offer no Save here and fall through to the discard question.
        break;
    }
    const QMessageBox::StandardButton answer = UserPrompts::instance().question(
        parent, QStringLiteral("Discard Changes"), QStringLiteral("Discard all unsaved changes?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // No is the default button, so pressing Enter keeps the edits.
    return answer == QMessageBox::Yes ? CloseDecision::Close : CloseDecision::Keep;
}
