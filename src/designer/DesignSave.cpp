#include "DesignSave.h"

#include "BridgeSession.h"
#include "ColumnClauses.h"
#include "ProgramSqlMode.h"
#include "QueryResult.h"
#include "SaveStop.h"
#include "SqlTextHelpers.h"
#include "TriggerOrder.h"

#include <QVariant>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString setSqlModeSql(const QString &mode)
{
    return "SET SESSION sql_mode = "_L1 + toSqlLiteral(QVariant(mode));
}

// Runs a save's trigger changes in order and stops at the first that fails. The triggers are
// created while the table's database is the session's current one (their statements name no
// database); the session's own database comes back at the end. Each change runs as a drop and a
// create under the sql_mode the trigger was created with (a new one under the session's), and
// as the account the trigger ran as (a new one as the user who saves it); the session's own
// sql_mode comes back after each change, whatever happened.
class TriggerChangeRunner
{
public:
    TriggerChangeRunner(BridgeSession &session, const SavePlan &plan, SaveStop *stop)
        : m_session(session)
        , m_plan(plan)
        , m_stop(stop)
        , m_order(plan.loadedTriggers)
    {}

    void run(SaveOutcome &outcome);

private:
    struct [[nodiscard]] Result
    {
        bool done = false; // the change took effect
        bool lost = false; // its loaded trigger is gone for good
        QString error;
        QString sqlModeLeft; // why the session's sql_mode could not be set back
        QString note;        // what took effect otherwise than asked
    };
    // A create: why the trigger is not on the server now or, when it is, why it could not be
    // created as its definer.
    struct [[nodiscard]] Created
    {
        QString error;
        QString definerRefused;

        bool ok() const { return error.isEmpty(); }
    };
    void runChanges(SaveOutcome &outcome);
    Result runChange(const TriggerChange &change);
    StatusResult enterDatabase();
    StatusResult leaveDatabase();
    StatusResult enterSqlMode(const std::optional<QString> &mode, bool &switched);
    // `stop`: the create is the change's work, which a stop ends (putting back is not).
    Created create(const QString &serverName, const TriggerDefinition &trigger,
                   const QString &placement, const QString &definer, SaveStop *stop = nullptr);
    QString putBack(const TriggerDefinition &loaded, bool &lost);
    QString definerToKeep(const QString &definer);
    QString runsAsNow(const QString &definer, const QString &refused) const;

    BridgeSession &m_session;
    const SavePlan &m_plan;
    SaveStop *m_stop;
    TriggerOrder m_order;
    std::optional<QString> m_sessionMode;      // read once, when a trigger needs another
    std::optional<QString> m_currentUser;      // read once, when a trigger has a definer
    std::optional<QString> m_previousDatabase; // set when the save selected the table's
};

void TriggerChangeRunner::run(SaveOutcome &outcome)
{
    if (m_plan.triggers.isEmpty())
        return;
    if (const StatusResult entered = enterDatabase(); !entered.ok()) {
        outcome.error = "The triggers could not be saved:\n%1"_L1.arg(entered.error);
        if (outcome.tableChanged)
            outcome.error += "\n\nThe changes before them were saved."_L1;
        return;
    }
    runChanges(outcome);
    if (const StatusResult left = leaveDatabase(); !left.ok())
        outcome.notes.append(left.error);
}

void TriggerChangeRunner::runChanges(SaveOutcome &outcome)
{
    for (qsizetype i = 0; i < m_plan.triggers.size(); ++i) {
        const TriggerChange &change = m_plan.triggers.at(i);
        const Result result = runChange(change);
        if (result.done)
            ++outcome.triggersDone;
        if (!result.note.isEmpty())
            outcome.notes.append(result.note);
        if (result.error.isEmpty() && result.sqlModeLeft.isEmpty())
            continue;
        const QString name = change.createsWanted() ? change.wanted.name : change.loaded.name;
        outcome.triggerLost = result.lost;
        outcome.error = result.done
                            ? "Trigger `%1` was saved."_L1.arg(name)
                            : "Trigger `%1` could not be saved:\n%2"_L1.arg(name, result.error);
        if (!result.sqlModeLeft.isEmpty())
            outcome.error += "\n\n"_L1 + result.sqlModeLeft;
        if (outcome.tableChanged || i > 0)
            outcome.error += "\n\nThe changes before it were saved."_L1;
        if (i + 1 < m_plan.triggers.size())
            outcome.error += "\n\nThe trigger changes after it were not made."_L1;
        return;
    }
}

TriggerChangeRunner::Result TriggerChangeRunner::runChange(const TriggerChange &change)
{
    Result result;
    // The edited form of a trigger was written for the mode its body was parsed with until now.
    const std::optional<QString> mode =
        change.dropsLoaded() ? change.loaded.sqlMode : std::optional<QString>();
    bool switched = false;
    result.error = enterSqlMode(mode, switched).error;
    if (!result.error.isEmpty())
        return result;
    const QString serverName = change.loaded.serverName;
    // The change's first statement waits for the table's lock: a stop ends it there.
    if (change.dropsLoaded()) {
        result.error = runUnlessStopped(m_stop, [&] {
                           return m_session.update(dropTriggerSql(m_plan.database, serverName));
                       }).error;
    }
    if (result.error.isEmpty()) {
        if (change.dropsLoaded())
            m_order.dropped(serverName);
        const Created created =
            change.createsWanted()
                ? create(serverName, change.wanted, m_order.placement(serverName, change.wanted),
                         change.loaded.definer, change.dropsLoaded() ? nullptr : m_stop)
                : Created{};
        if (created.ok()) {
            result.done = true;
            if (!created.definerRefused.isEmpty()) {
                result.note = "Trigger `%1` %2"_L1.arg(
                    change.wanted.name, runsAsNow(change.loaded.definer, created.definerRefused));
            }
        } else {
            result.error = created.error;
            if (change.dropsLoaded())
                result.error += "\n\n"_L1 + putBack(change.loaded, result.lost);
        }
    }
    if (switched) {
        if (const StatusResult back = m_session.update(setSqlModeSql(*m_sessionMode)); !back.ok()) {
            result.sqlModeLeft =
                "The connection's sql_mode could not be set back to '%1':\n%2"_L1.arg(
                    *m_sessionMode, back.error);
        }
    }
    return result;
}

// Makes the table's database the session's current one.
StatusResult TriggerChangeRunner::enterDatabase()
{
    const QueryResult current = m_session.query(u"SELECT DATABASE()"_s);
    if (!current.error.isEmpty())
        return {current.error};
    const QVariant name = current.rows.value(0).value(0);
    if (name.isValid() && name.toString() == m_plan.database)
        return {};
    if (const StatusResult used = m_session.update("USE "_L1 + quoteName(m_plan.database));
        !used.ok())
        return used;
    m_previousDatabase = name.toString();
    return {};
}

// Selects the database the session had before the save; the error is the note for the user. A
// session that had none keeps the table's: there is no going back to none.
StatusResult TriggerChangeRunner::leaveDatabase()
{
    if (!m_previousDatabase || m_previousDatabase->isEmpty())
        return {};
    const StatusResult used = m_session.update("USE "_L1 + quoteName(*m_previousDatabase));
    if (used.ok())
        return {};
    return {"The connection's current database could not be set back to `%1`:\n%2"_L1.arg(
        *m_previousDatabase, used.error)};
}

// Switches the session to `mode` unless it has that one already.
StatusResult TriggerChangeRunner::enterSqlMode(const std::optional<QString> &mode, bool &switched)
{
    if (!mode)
        return {};
    if (!m_sessionMode) {
        const QueryResult current = m_session.query(u"SELECT @@SESSION.sql_mode"_s);
        if (!current.error.isEmpty())
            return {current.error};
        m_sessionMode = current.rows.value(0).value(0).toString();
    }
    if (*mode == *m_sessionMode)
        return {};
    const StatusResult set = m_session.update(setSqlModeSql(*mode));
    switched = set.ok();
    return set;
}

// Creates `trigger` as `definer` (none: as the user). When the server refuses that definer (to
// run a trigger as another account takes a privilege the user may lack), the trigger is created
// as the user instead: running as the user is better than not being there.
TriggerChangeRunner::Created TriggerChangeRunner::create(const QString &serverName,
                                                         const TriggerDefinition &trigger,
                                                         const QString &placement,
                                                         const QString &definer, SaveStop *stop)
{
    const QString kept = definerToKeep(definer);
    const auto send = [&](const QString &sql) {
        return runUnlessStopped(stop, [&] { return m_session.update(sql); }).error;
    };
    Created created;
    created.error = send(createTriggerSql(m_plan.table, trigger, placement, kept));
    if (!created.ok() && !kept.isEmpty() && !(stop && stop->stoppedTheWork())) {
        created.definerRefused = created.error;
        created.error = send(createTriggerSql(m_plan.table, trigger, placement));
    }
    if (created.ok())
        m_order.created(serverName, trigger);
    else
        created.definerRefused.clear(); // the trigger itself is refused
    return created;
}

// Creates the dropped `loaded` again in its place and as its definer; says how that went.
QString TriggerChangeRunner::putBack(const TriggerDefinition &loaded, bool &lost)
{
    const QString placement = m_order.placement(loaded.serverName, loaded);
    Created created = create(loaded.serverName, loaded, placement, loaded.definer);
    QString moved;
    // A sibling it was to run before or after may have gone from the server since the load:
    // back in any place is better than lost.
    if (!created.ok() && !placement.isEmpty()) {
        moved = created.error;
        created = create(loaded.serverName, loaded, QString(), loaded.definer);
    }
    if (!created.ok()) {
        lost = true;
        return "Trigger `%1` could not be put back and is no longer on the server:\n%2"_L1.arg(
            loaded.serverName, created.error);
    }
    if (moved.isEmpty() && created.definerRefused.isEmpty())
        return "Trigger `%1` was put back as it was."_L1.arg(loaded.serverName);
    QList<QString> changes;
    if (!moved.isEmpty()) {
        changes.append("it now runs after the table's other %1 %2 triggers:\n%3"_L1.arg(
            loaded.timing, loaded.event, moved));
    }
    if (!created.definerRefused.isEmpty())
        changes.append("it "_L1 + runsAsNow(loaded.definer, created.definerRefused));
    return "Trigger `%1` was put back, but "_L1.arg(loaded.serverName) +
           changes.join("\n\nAlso, "_L1);
}

// `definer` unless it is the user who saves (who needs no privilege to create as themselves).
QString TriggerChangeRunner::definerToKeep(const QString &definer)
{
    if (definer.isEmpty())
        return {};
    if (!m_currentUser) {
        const QueryResult current = m_session.query(u"SELECT CURRENT_USER()"_s);
        m_currentUser =
            current.error.isEmpty() ? current.rows.value(0).value(0).toString() : QString();
    }
    return definer == *m_currentUser ? QString() : definer;
}

QString TriggerChangeRunner::runsAsNow(const QString &definer, const QString &refused) const
{
    const QString user = m_currentUser && !m_currentUser->isEmpty() ? definerSql(*m_currentUser)
                                                                    : u"the user who saved it"_s;
    return "now runs as %1, since the server refused to create it as %2:\n%3"_L1.arg(
        user, definerSql(definer), refused);
}

// "a", "a and b", "a, b and c".
QString listedForUser(const QList<QString> &items)
{
    if (items.size() < 2)
        return items.value(0);
    return QStringList(items.first(items.size() - 1)).join(", "_L1) + " and "_L1 + items.last();
}

// Runs the plan's ALTER TABLE statements and reads the columns back after them.
void changeTable(BridgeSession &session, const SavePlan &plan, SaveStop *stop, SaveOutcome &outcome)
{
    // The error of the ALTER TABLE of `clauses`; none for no clauses. The warnings of one that
    // ran are read before the next statement clears them. `through` is the stop that may end
    // it, none for putting back what the save dropped.
    const auto alter = [&](const QList<QString> &clauses, SaveStop *through) {
        if (clauses.isEmpty())
            return QString();
        const StatusResult done = runUnlessStopped(through, [&] {
            return session.update(alterTableSql(plan.database, plan.table, clauses));
        });
        if (done.ok() && done.warnings > 0) {
            outcome.warningCount += done.warnings;
            readSaveWarnings(session, -1, 0, outcome.warnings);
        }
        return done.error;
    };
    outcome.error = alter(plan.separateDrops, stop);
    if (!outcome.error.isEmpty())
        return;
    outcome.error = alter(plan.clauses, stop);
    if (!outcome.error.isEmpty()) {
        if (plan.separateDrops.isEmpty())
            return;
        QString restore;
        const auto putBack = [&] {
            restore = alter(plan.restores, nullptr);
        };
        if (stop)
            stop->putBack(plan.restored, putBack);
        else
            putBack();
        if (restore.isEmpty()) {
            outcome.putBack = plan.restored;
        } else {
            outcome.error += "\n\nWhat the save dropped before that statement could not be put "
                             "back:\n%1\n\nStatement: %2"_L1.arg(
                                 restore, alterTableSql(plan.database, plan.table, plan.restores));
        }
        return;
    }
    outcome.tableChanged = !plan.separateDrops.isEmpty() || !plan.clauses.isEmpty();
    if (outcome.tableChanged && plan.commentsOnly)
        outcome.columns =
            loadColumnDefinitions(session, plan.database, plan.table, plan.columnChecks);
    else if (outcome.tableChanged)
        outcome.columns = loadColumnDefinitions(session, plan.database, plan.table);
}

} // namespace

SavePlan composeSavePlan(const QString &database, const QString &table,
                         const QList<ColumnDefinition> &loaded, const ColumnClauses &columns,
                         const QList<DesignClauses> &pages, const QList<TriggerChange> &triggers,
                         const QList<TriggerDefinition> &loadedTriggers)
{
    SavePlan plan{database, table, {}, {}, {}, {}, triggers, loadedTriggers, false, {}};
    plan.commentsOnly = columns.commentsOnly && !columns.columns.isEmpty() && triggers.isEmpty();
    QList<QString> adds = columns.adds;
    QList<QString> restored;
    for (const DesignClauses &page : pages) {
        plan.commentsOnly = plan.commentsOnly && page.isEmpty();
        plan.separateDrops += page.separateDrops;
        plan.restores += page.restores;
        restored += page.restored;
        plan.clauses += page.drops;
        adds += page.adds;
    }
    plan.clauses += columns.drops;
    plan.clauses += columns.columns;
    plan.clauses += adds;
    plan.restored = listedForUser(restored);
    if (plan.commentsOnly) {
        for (const ColumnDefinition &column : loaded) {
            if (!column.columnCheck.isEmpty())
                plan.columnChecks.insert(column.serverName, column.columnCheck);
        }
    }
    return plan;
}

QString alterTableSql(const QString &database, const QString &table, const QList<QString> &clauses)
{
    return "ALTER TABLE "_L1 + quoteName(database) + u'.' + quoteName(table) + u' ' +
           clauses.join(", "_L1);
}

namespace {

SaveOutcome runPlan(BridgeSession &session, const SavePlan &plan, SaveStop *stop)
{
    SaveOutcome outcome;
    if (const StatusResult free = session.programMayWrite(); !free.ok()) {
        outcome.error = free.error;
        return outcome;
    }
    // The table's statements, and the columns read back after them, run under the program's
    // sql_mode: what they carry (comments, defaults, generation expressions, checks, types) was
    // read under it and means there what the design shows. The triggers keep to their own modes,
    // which the runner sets over the session's.
    ProgramSqlMode mode(session);
    if (const StatusResult entered = mode.enter(); !entered.ok()) {
        outcome.error = entered.error;
        return outcome;
    }
    changeTable(session, plan, stop, outcome);
    if (const StatusResult left = mode.leave(); !left.ok()) {
        if (!outcome.ok()) {
            outcome.error += "\n\n"_L1 + left.error;
            return outcome;
        }
        outcome.error = left.error;
        if (outcome.tableChanged)
            outcome.error += "\n\nThe changes to the table were saved."_L1;
        if (!plan.triggers.isEmpty())
            outcome.error += "\n\nThe trigger changes were not made."_L1;
        return outcome;
    }
    if (outcome.ok())
        TriggerChangeRunner(session, plan, stop).run(outcome);
    return outcome;
}

} // namespace

SaveOutcome runSavePlan(BridgeSession &session, const SavePlan &plan, SaveStop *stop)
{
    SaveOutcome outcome = runPlan(session, plan, stop);
    outcome.stopped = stop && stop->stoppedTheWork();
    return outcome;
}
