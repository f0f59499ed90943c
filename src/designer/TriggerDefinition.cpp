/*
 * Reads a table's triggers from information_schema, works out which to drop and which to create to
 * turn the loaded list into the edited one, and builds the DROP and CREATE TRIGGER statements.
 * Each trigger carries serverName, the name it has on the server, apart from the name the page
 * edits; triggerChanges matches edited rows to loaded ones through it. createdTrigger then settles
 * the sql mode, definer and action order of a trigger about to be created, and createTriggerSql
 * with definerSql spells the statement out.
 */
#include "TriggerDefinition.h"

#include "QueryResult.h"
#include "SqlTextHelpers.h"

#include <QSet>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Linear search for the first match; the pointer stays valid only while the list is not changed.
const TriggerDefinition *findByServerName(const QList<TriggerDefinition> &triggers,
                                          const QString &serverName)
{
    const auto found = std::find_if(triggers.cbegin(), triggers.cend(),
                                    [&serverName](const TriggerDefinition &trigger) {
                                        return trigger.serverName == serverName;
                                    });
    return found == triggers.cend() ? nullptr : &*found;
}

bool wantsTrigger(const TriggerDefinition &row)
{
    // A row with an empty name or statement asks for no trigger; triggerChanges then keeps only
    // its drop.
    return !row.name.isEmpty() && !row.statement.isEmpty();
}

} // namespace

QList<QString> triggerTimings()
{
    return {u"BEFORE"_s, u"AFTER"_s};
}

QList<QString> triggerEvents()
{
    return {u"INSERT"_s, u"UPDATE"_s, u"DELETE"_s};
}

bool triggersEqual(const TriggerDefinition &a, const TriggerDefinition &b)
{
    // Only the four fields the page edits count; serverName, action order, sql mode and definer
    // are ignored.
    return a.name == b.name && a.timing == b.timing && a.event == b.event &&
           a.statement == b.statement;
}

QString triggersQuery(const QString &database, const QString &table)
{
    return u"SELECT TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, ACTION_STATEMENT, "
           "ACTION_ORDER, SQL_MODE, DEFINER FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA "
           "= %1 "
           "AND EVENT_OBJECT_TABLE = %2 ORDER BY TRIGGER_NAME"_s.arg(
               toSqlLiteral(QVariant(database)), toSqlLiteral(QVariant(table)));
}

TriggersLoad readTriggerDefinitions(const QueryResult &result)
{
    TriggersLoad load;
    // On error the trigger list stays empty and the error is passed on as is.
    load.error = result.error;
    if (!result.error.isEmpty())
        return load;
    for (const QList<QVariant> &row : result.rows) {
        if (row.size() < 7)
            continue;
        TriggerDefinition trigger;
        // Timing and event are upper-cased so they match triggerTimings and triggerEvents exactly.
        trigger.serverName = trigger.name = row.at(0).toString();
        trigger.timing = row.at(1).toString().trimmed().toUpper();
        trigger.event = row.at(2).toString().trimmed().toUpper();
        trigger.statement = row.at(3).toString().trimmed();
        trigger.actionOrder = row.at(4).toInt();
        trigger.sqlMode = row.at(5).toString();
        trigger.definer = row.at(6).toString();
        load.triggers.append(trigger);
    }
    return load;
}

QString nextTriggerName(const QString &table, const QList<QString> &taken)
{
    const auto isTaken = [&taken](const QString &name) {
        return std::any_of(taken.cbegin(), taken.cend(), [&name](const QString &other) {
            return other.compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    // Starts at the count plus one: for table orders with trg_orders_1 taken it tries
    // trg_orders_2, then counts up past any name taken in any case.
    qsizetype n = taken.size() + 1;
    QString name = u"trg_%1_%2"_s.arg(table).arg(n);
    while (isTaken(name))
        name = u"trg_%1_%2"_s.arg(table).arg(++n);
    return name;
}

QList<TriggerChange> triggerChanges(const QList<TriggerDefinition> &loaded,
                                    const QList<TriggerDefinition> &edited)
{
    QList<TriggerChange> changes;
    QSet<QString> present;
    for (const TriggerDefinition &row : edited) {
        if (!row.serverName.isEmpty())
            present.insert(row.serverName);
    }
    // A loaded trigger whose server name no edited row carries any more becomes a change with an
    // empty wanted trigger.
    for (const TriggerDefinition &trigger : loaded) {
        if (!present.contains(trigger.serverName)) {
            TriggerChange deletion;
            deletion.loaded = trigger;
            changes.append(deletion);
        }
    }
    for (int row = 0; row < edited.size(); ++row) {
        const TriggerDefinition &wanted = edited.at(row);
        const TriggerDefinition *before = nullptr;
        // A row with a server name found on the server and unchanged is skipped, as is one whose
        // server name is not among the loaded; rows without a server name are new.
        if (!wanted.serverName.isEmpty()) {
            before = findByServerName(loaded, wanted.serverName);
            if (!before || triggersEqual(*before, wanted))
                continue;
        }
        // The row index goes with the change; a new row has an empty loaded trigger.
        TriggerChange change{before ? *before : TriggerDefinition(), wanted, row};
        if (!wantsTrigger(wanted))
            change.wanted = {};
        // A change is kept only when dropsLoaded or createsWanted holds for it.
        if (change.dropsLoaded() || change.createsWanted())
            changes.append(change);
    }
    return changes;
}

TriggerDefinition createdTrigger(const TriggerChange &change,
                                 const QList<TriggerDefinition> &loaded)
{
    TriggerDefinition created = change.wanted;
    // Once created, the trigger's server name is the name it was given.
    created.serverName = created.name;
    if (change.dropsLoaded()) {
        created.sqlMode = change.loaded.sqlMode;
        created.definer = change.loaded.definer;
        // A replaced trigger keeps its sql mode and definer, and keeps its action order too when
        // timing and event are unchanged.
        if (created.timing == change.loaded.timing && created.event == change.loaded.event) {
            created.actionOrder = change.loaded.actionOrder;
            return created;
        }
    }
    // Otherwise the order goes past every loaded trigger of the same timing and event: siblings at
    // 1 and 2 give 3; with none it keeps its own order, raised to 1 if lower.
    for (const TriggerDefinition &sibling : loaded) {
        if (sibling.timing == created.timing && sibling.event == created.event)
            created.actionOrder = std::max(created.actionOrder, sibling.actionOrder + 1);
    }
    created.actionOrder = std::max(created.actionOrder, 1);
    return created;
}

QString dropTriggerSql(const QString &database, const QString &name)
{
    return "DROP TRIGGER IF EXISTS "_L1 + quoteTable(database, name);
}

QString createTriggerSql(const QString &table, const TriggerDefinition &trigger,
                         const QString &placement, const QString &definer)
{
    // Built by concatenation, so that nothing inside the statement is taken for a placeholder.
    return "CREATE "_L1 +
           (definer.isEmpty() ? QString() : "DEFINER="_L1 + definerSql(definer) + u' ') +
           "TRIGGER "_L1 + quoteName(trigger.name) + u' ' + trigger.timing + u' ' + trigger.event +
           " ON "_L1 + quoteName(table) + " FOR EACH ROW"_L1 +
           (placement.isEmpty() ? QString() : u' ' + placement) + u'\n' + trigger.statement;
}

QString definerSql(const QString &definer)
{
    // A user name may hold an "@"; a host name cannot.
    const qsizetype at = definer.lastIndexOf(u'@');
    if (at < 0 || at == definer.size() - 1)
        return quoteName(at < 0 ? definer : definer.left(at));
    return quoteName(definer.left(at)) + u'@' + quoteName(definer.mid(at + 1));
}
