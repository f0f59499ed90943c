#include "TableDrop.h"

#include "FutureWait.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"
#include "UserPrompts.h"

#include <QPointer>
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
    return u"DROP TABLE `%1`.`%2`"_s.arg(sqlEscapeIdentifier(database), sqlEscapeIdentifier(table));
}

// The choice of the dialog, or nothing when the user did not confirm.
std::optional<Mode> confirm(QWidget *window, const QList<QString> &tables)
{
    DropTableDialog dialog(tables, window);
    if (UserPrompts::instance().execDialog(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.foreignKeyChecks();
}

// What the several-table drop shares between its unit on the pool and the GUI thread.
struct Progress
{
    std::atomic<int> index{0};
    std::atomic<bool> aborted{false};
};

} // namespace

QString foreignKeyStatementBefore(Mode mode)
{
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
    return mode == Mode::Off ? u"SET FOREIGN_KEY_CHECKS = 1"_s : QString();
}

Result dropTables(BridgeSession &session, const QString &database, const QList<QString> &tables,
                  Mode mode, const std::function<bool(int index)> &beforeTable)
{
    Result result;
    // Their outcome is not reported: a failed SET leaves the server's own setting, which the
    // DROP's error then shows where it matters.
    if (const QString before = foreignKeyStatementBefore(mode); !before.isEmpty())
        session.update(before);
    for (int i = 0; i < tables.size(); ++i) {
        if (beforeTable && !beforeTable(i))
            break;
        ++result.attempted;
        if (!session.update(dropStatement(database, tables[i]))) {
            result.failed.append(tables[i]);
            result.lastError = session.lastError();
        }
    }
    if (const QString after = foreignKeyStatementAfter(mode); !after.isEmpty())
        session.update(after);
    return result;
}

void showDropTableDialog(QWidget *window, const QString &database, const QString &table,
                         DatabaseBridge *bridge, const std::function<void()> &done)
{
    const std::optional<Mode> mode = confirm(window, {table});
    if (!mode || !bridge)
        return;
    const Result result =
        waitForFuture(bridge->runExclusive([database, table, mode = *mode](BridgeSession &session) {
            return dropTables(session, database, {table}, mode);
        }));
    if (!result.ok()) {
        UserPrompts::instance().critical(window, u"Error"_s,
                                         u"Failed to drop table: "_s + result.lastError);
        return;
    }
    if (done)
        done();
}

void showDropTableDialog(QWidget *window, const QString &database, const QList<QString> &tables,
                         DatabaseBridge *bridge, const std::function<void()> &done)
{
    if (tables.isEmpty())
        return;
    if (tables.size() == 1) {
        showDropTableDialog(window, database, tables.first(), bridge, done);
        return;
    }
    const std::optional<Mode> mode = confirm(window, tables);
    if (!mode || !bridge)
        return;

    const int count = static_cast<int>(tables.size());
    QProgressDialog progress(u"Deleting tables..."_s, u"Abort"_s, 0, count, window);
    progress.setWindowModality(Qt::WindowModal);
    auto shared = std::make_shared<Progress>();
    QObject::connect(&progress, &QProgressDialog::canceled, &progress,
                     [shared] { shared->aborted.store(true); });
    // The dialog takes its clicks while it processes events in setValue, once it is shown.
    QTimer ticker;
    ticker.setInterval(100);
    QObject::connect(&ticker, &QTimer::timeout, &progress, [&progress, shared, &tables] {
        const int index = shared->index.load();
        if (index < tables.size() && !progress.wasCanceled()) {
            progress.setLabelText(u"Deleting "_s + tables[index] + u"..."_s);
            progress.setValue(index);
        }
    });
    ticker.start();
    const Result result = waitForFuture(
        bridge->runExclusive([database, tables, mode = *mode, shared](BridgeSession &session) {
            return dropTables(session, database, tables, mode, [&shared](int index) {
                shared->index.store(index);
                return !shared->aborted.load();
            });
        }));
    ticker.stop();
    progress.setValue(count);

    if (!result.ok()) {
        UserPrompts::instance().warning(window, u"Warning"_s,
                                        u"Some tables could not be deleted. Last error: "_s +
                                            result.lastError);
    }
    if (done)
        done();
}

} // namespace TableDrop
