#include "DesignSave.h"

#include "BridgeSession.h"
#include "ColumnClauses.h"
#include "DesignerSqlText.h"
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

// Runs a save's trigger changes in order and stops at the first that fails. Each change runs as
// a drop and a create under the sql_mode the trigger was created with (a new one under the
// session's); the session's own comes back after each change, whatever happened.
class TriggerChangeRunner
{
public:
    TriggerChangeRunner(BridgeSession &session, const SavePlan &plan)
        : m_session(session)
        , m_plan(plan)
        , m_order(plan.loadedTriggers)
    {}

    void run(SaveOutcome &outcome);

private:
    struct Result
    {
        bool done = false; // the change took effect
        bool lost = false; // its loaded trigger is gone for good
        QString failure;
        QString sqlModeLeft; // why the session's sql_mode could not be set back
    };
    Result runChange(const TriggerChange &change);
    QString enterSqlMode(const std::optional<QString> &mode, bool &switched);
    bool create(const QString &serverName, const TriggerDefinition &trigger,
                const QString &placement);
    QString putBack(const TriggerDefinition &loaded, bool &lost);

    BridgeSession &m_session;
    const SavePlan &m_plan;
    TriggerOrder m_order;
    std::optional<QString> m_sessionMode; // read once, when a trigger needs another
};

void TriggerChangeRunner::run(SaveOutcome &outcome)
{
    for (qsizetype i = 0; i < m_plan.triggers.size(); ++i) {
        const TriggerChange &change = m_plan.triggers.at(i);
        const Result result = runChange(change);
        if (result.done)
            ++outcome.triggersDone;
        if (result.failure.isEmpty() && result.sqlModeLeft.isEmpty())
            continue;
        const QString name = change.createsWanted() ? change.wanted.name : change.loaded.name;
        outcome.triggerLost = result.lost;
        outcome.error = result.done
                            ? "Trigger `%1` was saved."_L1.arg(name)
                            : "Trigger `%1` could not be saved:\n%2"_L1.arg(name, result.failure);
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
    result.failure = enterSqlMode(mode, switched);
    if (!result.failure.isEmpty())
        return result;
    const QString serverName = change.loaded.serverName;
    if (change.dropsLoaded() && !m_session.update(dropTriggerSql(m_plan.database, serverName))) {
        result.failure = m_session.lastError();
    } else {
        if (change.dropsLoaded())
            m_order.dropped(serverName);
        if (!change.createsWanted() ||
            create(serverName, change.wanted, m_order.placement(serverName, change.wanted))) {
            result.done = true;
        } else {
            result.failure = m_session.lastError();
            if (change.dropsLoaded())
                result.failure += "\n\n"_L1 + putBack(change.loaded, result.lost);
        }
    }
    if (switched && !m_session.update(setSqlModeSql(*m_sessionMode))) {
        result.sqlModeLeft = "The connection's sql_mode could not be set back to '%1':\n%2"_L1.arg(
            *m_sessionMode, m_session.lastError());
    }
    return result;
}

// Switches the session to `mode` unless it has that one already; says why that failed.
QString TriggerChangeRunner::enterSqlMode(const std::optional<QString> &mode, bool &switched)
{
    if (!mode)
        return {};
    if (!m_sessionMode) {
        const QueryResult current = m_session.query(u"SELECT @@SESSION.sql_mode"_s);
        if (!current.error.isEmpty())
            return current.error;
        m_sessionMode = current.rows.value(0).value(0).toString();
    }
    if (*mode == *m_sessionMode)
        return {};
    switched = m_session.update(setSqlModeSql(*mode));
    return switched ? QString() : m_session.lastError();
}

bool TriggerChangeRunner::create(const QString &serverName, const TriggerDefinition &trigger,
                                 const QString &placement)
{
    if (!m_session.update(createTriggerSql(m_plan.database, m_plan.table, trigger, placement)))
        return false;
    m_order.created(serverName, trigger);
    return true;
}

// Creates the dropped `loaded` again in its place; says how that went.
QString TriggerChangeRunner::putBack(const TriggerDefinition &loaded, bool &lost)
{
    const QString placement = m_order.placement(loaded.serverName, loaded);
    if (create(loaded.serverName, loaded, placement))
        return "Trigger `%1` was put back as it was."_L1.arg(loaded.serverName);
    const QString error = m_session.lastError();
    // A sibling it was to run before or after may have gone from the server since the load:
    // back in any place is better than lost.
    if (!placement.isEmpty() && create(loaded.serverName, loaded, QString())) {
        return "Trigger `%1` was put back, but it now runs after the table's other %2 %3 "
               "triggers:\n%4"_L1.arg(loaded.serverName, loaded.timing, loaded.event, error);
    }
    lost = true;
    return "Trigger `%1` could not be put back and is no longer on the server:\n%2"_L1.arg(
        loaded.serverName, m_session.lastError());
}

} // namespace

SavePlan composeSavePlan(const QString &database, const QString &table,
                         const ColumnClauses &columns, const QList<DesignClauses> &pages,
                         const QList<TriggerChange> &triggers,
                         const QList<TriggerDefinition> &loadedTriggers)
{
    SavePlan plan{database, table, {}, {}, {}, triggers, loadedTriggers};
    QList<QString> adds = columns.adds;
    for (const DesignClauses &page : pages) {
        plan.separateDrops += page.separateDrops;
        plan.restores += page.restores;
        plan.clauses += page.drops;
        adds += page.adds;
    }
    plan.clauses += columns.drops;
    plan.clauses += columns.columns;
    plan.clauses += adds;
    return plan;
}

QString alterTableSql(const QString &database, const QString &table, const QList<QString> &clauses)
{
    return "ALTER TABLE "_L1 + quotedIdentifier(database) + u'.' + quotedIdentifier(table) + u' ' +
           clauses.join(", "_L1);
}

SaveOutcome runSavePlan(BridgeSession &session, const SavePlan &plan)
{
    SaveOutcome outcome;
    const auto alter = [&](const QList<QString> &clauses) {
        return session.update(alterTableSql(plan.database, plan.table, clauses));
    };
    if (!plan.separateDrops.isEmpty() && !alter(plan.separateDrops)) {
        outcome.error = session.lastError();
        return outcome;
    }
    if (!plan.clauses.isEmpty() && !alter(plan.clauses)) {
        outcome.error = session.lastError();
        if (!plan.separateDrops.isEmpty() && !plan.restores.isEmpty() && !alter(plan.restores)) {
            outcome.error +=
                "\n\nWhat the save dropped before that statement could not be put "
                "back:\n%1\n\nStatement: %2"_L1.arg(
                    session.lastError(), alterTableSql(plan.database, plan.table, plan.restores));
        }
        return outcome;
    }
    outcome.tableChanged = !plan.separateDrops.isEmpty() || !plan.clauses.isEmpty();
    TriggerChangeRunner(session, plan).run(outcome);
    if (outcome.tableChanged)
        outcome.columns = loadColumnDefinitions(session, plan.database, plan.table);
    return outcome;
}
