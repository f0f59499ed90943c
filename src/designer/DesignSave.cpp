#include "DesignSave.h"

#include "BridgeSession.h"
#include "ColumnClauses.h"
#include "DesignerSqlText.h"

using namespace Qt::StringLiterals;

namespace {

// Runs the trigger changes in order; stops at the first that fails.
void runTriggerChanges(BridgeSession &session, const SavePlan &plan, SaveOutcome &outcome)
{
    for (const TriggerChange &change : plan.triggers) {
        const QString name = change.createsWanted() ? change.wanted.name : change.loaded.name;
        QString failure;
        if (change.dropsLoaded() &&
            !session.update(dropTriggerSql(plan.database, change.loaded.serverName))) {
            failure = session.lastError();
        } else if (change.createsWanted() &&
                   !session.update(createTriggerSql(plan.database, plan.table, change.wanted))) {
            failure = session.lastError();
            if (change.dropsLoaded()) {
                if (session.update(createTriggerSql(plan.database, plan.table, change.loaded))) {
                    failure +=
                        "\n\nTrigger `%1` was put back as it was."_L1.arg(change.loaded.serverName);
                } else {
                    outcome.triggerLost = true;
                    failure += "\n\nTrigger `%1` could not be put back and is no longer on the "
                               "server:\n%2"_L1.arg(change.loaded.serverName, session.lastError());
                }
            }
        }
        if (failure.isEmpty()) {
            ++outcome.triggersDone;
            continue;
        }
        outcome.error = "Trigger `%1` could not be saved:\n%2"_L1.arg(name, failure);
        if (outcome.tableChanged || outcome.triggersDone > 0)
            outcome.error += "\n\nThe changes before it were saved."_L1;
        if (outcome.triggersDone + 1 < plan.triggers.size())
            outcome.error += "\n\nThe trigger changes after it were not made."_L1;
        return;
    }
}

} // namespace

SavePlan composeSavePlan(const QString &database, const QString &table,
                         const QList<ColumnDefinition> &loaded, const ColumnClauses &columns,
                         const QList<DesignClauses> &pages, const QList<TriggerChange> &triggers)
{
    SavePlan plan{database, table, {}, {}, {}, triggers, false, {}};
    plan.commentsOnly = columns.commentsOnly && !columns.columns.isEmpty() && triggers.isEmpty();
    QList<QString> adds = columns.adds;
    for (const DesignClauses &page : pages) {
        plan.commentsOnly = plan.commentsOnly && page.isEmpty();
        plan.separateDrops += page.separateDrops;
        plan.restores += page.restores;
        plan.clauses += page.drops;
        adds += page.adds;
    }
    plan.clauses += columns.drops;
    plan.clauses += columns.columns;
    plan.clauses += adds;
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
    runTriggerChanges(session, plan, outcome);
    if (outcome.tableChanged && plan.commentsOnly)
        outcome.columns =
            loadColumnDefinitions(session, plan.database, plan.table, plan.columnChecks);
    else if (outcome.tableChanged)
        outcome.columns = loadColumnDefinitions(session, plan.database, plan.table);
    return outcome;
}
