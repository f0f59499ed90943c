#pragma once

#include <QList>
#include <QString>

#include <optional>

struct QueryResult;

// One trigger of the designed table, as loaded or as a row of the Triggers page holds it.
struct TriggerDefinition
{
    QString serverName; // the name on the server; empty for a trigger added since the last load
    QString name;
    QString timing;    // BEFORE or AFTER
    QString event;     // INSERT, UPDATE or DELETE
    QString statement; // the body, trimmed: a BEGIN ... END block or one statement
    // Where the server runs it among the table's triggers of the same timing and event (from 1);
    // 0 for a trigger added since the last load.
    int actionOrder = 0;
    // The sql_mode it was created under, which the server parses and runs its body with; none
    // for a trigger created under the session's own.
    std::optional<QString> sqlMode = {};
    // The account it runs as, as the server writes it (owner@localhost; role@ for a role);
    // empty for a trigger added since the last load, which runs as the user who saves it.
    QString definer = {};

    bool operator==(const TriggerDefinition &other) const = default;
};

QList<QString> triggerTimings();
QList<QString> triggerEvents();

// Same name, timing, event and statement (letter case counts); the server name is not compared.
bool triggersEqual(const TriggerDefinition &a, const TriggerDefinition &b);

QString triggersQuery(const QString &database, const QString &table);

// The triggers of a table in ascending order of name, each with its place, sql_mode and definer,
// or why they could not be read.
struct [[nodiscard]] TriggersLoad
{
    QList<TriggerDefinition> triggers;
    QString error;

    bool ok() const { return error.isEmpty(); }
};
TriggersLoad readTriggerDefinitions(const QueryResult &result);

// The name of a new trigger: trg_<table>_<n>, n counting on from the number of triggers until
// no name in `taken` is equal to it, letter case ignored.
QString nextTriggerName(const QString &table, const QList<QString> &taken);

// What a save does to one trigger: drop the loaded one, create the wanted one, or both (a
// changed or renamed trigger). Changes run one after the other, each as a pair; when the create
// of a pair fails, the loaded trigger is created again as it was.
struct TriggerChange
{
    TriggerDefinition loaded; // empty for a new trigger
    TriggerDefinition wanted; // empty for a deleted trigger
    int row = -1;             // the row of the Triggers page that wants it; -1 for a deletion

    bool dropsLoaded() const { return !loaded.serverName.isEmpty(); }
    bool createsWanted() const { return !wanted.name.isEmpty(); }
    bool operator==(const TriggerChange &other) const = default;
};

// The changes that turn `loaded` into `edited` (the page's rows in order): deletions first, then
// the rows in order. A row with an empty name or statement wants no trigger (a loaded one behind
// it is dropped); a row whose server name no loaded trigger has is left alone.
QList<TriggerChange> triggerChanges(const QList<TriggerDefinition> &loaded,
                                    const QList<TriggerDefinition> &edited);

// The trigger a change created, as a load would read it: a changed trigger keeps the loaded
// one's sql_mode and definer, and its place among its siblings when its timing and event stay;
// otherwise it comes after the siblings in `loaded`. A new trigger has the session's sql_mode.
TriggerDefinition createdTrigger(const TriggerChange &change,
                                 const QList<TriggerDefinition> &loaded);

QString dropTriggerSql(const QString &database, const QString &name);
// The trigger and its table are named without their database: the server keeps the statement as
// it was sent, and a dump of the table carries it, so that it must restore into whatever database
// is current then. It is meant to run while the table's database is the connection's current one.
// `placement` ("PRECEDES `x`" or "FOLLOWS `y`", see TriggerOrder) says where it goes among its
// siblings; without one it goes after them. `definer` (as TriggerDefinition::definer) names the
// account it runs as; without one it runs as the user who creates it.
QString createTriggerSql(const QString &table, const TriggerDefinition &trigger,
                         const QString &placement = {}, const QString &definer = {});
// A definer as SQL: `owner`@`localhost`, or `role` for a role.
QString definerSql(const QString &definer);
