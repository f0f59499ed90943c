#pragma once

#include "ColumnDefinition.h"
#include "DesignClauses.h"
#include "SaveWarnings.h"
#include "TriggerDefinition.h"

#include <QHash>
#include <QList>
#include <QString>

class BridgeSession;
class SaveStop;
struct ColumnClauses;

// Everything one save of a design sends, in the order it goes:
//   1. when not empty, ALTER TABLE ... separateDrops (drops the server refuses to take in the
//      same statement as an add of the same name);
//   2. when not empty, ALTER TABLE ... clauses (every other change of the table, at once);
//      should it fail after step 1, ALTER TABLE ... restores puts back what step 1 dropped,
//      and no stop ends it (SaveStop::putBack);
//      steps 1 and 2 run under the program's sql_mode (see ProgramSqlMode), as the definitions
//      they carry were read, and the session's own mode comes back after them;
//   3. the trigger changes, one after the other, each a drop and a create; a create that fails
//      puts the dropped trigger back as it was. A changed trigger is created under the sql_mode
//      it was loaded with, as the account it ran as and, while its timing and event stay, in its
//      place among its siblings; a new one under the session's sql_mode, as the user, after its
//      siblings. They are created while the table's database is the connection's current one,
//      with statements that name no database, so that a dump of them restores anywhere.
// The ALTER comes before the triggers, so that a failing ALTER leaves every trigger as it was.
struct SavePlan
{
    QString database;
    QString table;
    QList<QString> separateDrops;
    QList<QString> clauses;
    QList<QString> restores;
    QString restored; // what restores put back, named for the user
    QList<TriggerChange> triggers;
    QList<TriggerDefinition> loadedTriggers; // all of them, for their order
    // The save sets comments of columns and changes nothing else (see ColumnClauses): the
    // columns are read again after it, but their checks are the loaded ones, and the other
    // pages still describe the table.
    bool commentsOnly = false;
    QHash<QString, QString> columnChecks; // column name to its check, as loaded

    bool isEmpty() const
    {
        return separateDrops.isEmpty() && clauses.isEmpty() && triggers.isEmpty();
    }
};

// The plan from what each part of the design contributes. `pages` are the other pages' clauses
// in the order their adds go (indexes, foreign keys, checks, table options); the main statement
// holds every drop, then the column clauses, then every add.
// `loaded` are the columns the clauses were built against.
SavePlan composeSavePlan(const QString &database, const QString &table,
                         const QList<ColumnDefinition> &loaded, const ColumnClauses &columns,
                         const QList<DesignClauses> &pages, const QList<TriggerChange> &triggers,
                         const QList<TriggerDefinition> &loadedTriggers);

QString alterTableSql(const QString &database, const QString &table, const QList<QString> &clauses);

// What a save did. A save stops at the first statement that fails; `error` then says what failed
// and what was done and undone around it.
struct [[nodiscard]] SaveOutcome
{
    QString error;             // empty when everything was saved
    bool tableChanged = false; // the ALTER TABLE statements took effect
    int triggersDone = 0;      // changes of the plan's triggers that took effect, from the first
    bool triggerLost = false;  // the failing trigger change dropped its trigger for good
    // The user stopped the save (SaveStop) before it was done: `error` says what it had done.
    bool stopped = false;
    // What the save dropped before the statement that failed or was stopped, and put back,
    // named for the user; empty when it put nothing back.
    QString putBack;
    ColumnsLoad columns; // the columns as the save left them, read when the table changed
    // What took effect otherwise than the design asked (a trigger that could not keep its
    // definer); told with the outcome whether the save succeeded or not.
    QList<QString> notes;
    // What the server warned of or noted while the ALTER TABLE statements ran: a value it cut or
    // rounded to the new definition (on a lax server a text cut to a shorter length, on any
    // server a number rounded to a smaller scale), or something of the statement (an index that
    // repeats another). All counted, the first few read.
    qint64 warningCount = 0;
    QList<SaveWarning> warnings;

    bool ok() const { return error.isEmpty(); }
    bool changedAnything() const { return tableChanged || triggersDone > 0 || triggerLost; }
};

// Runs the plan on a held connection (see DatabaseBridge::runExclusive), so that no other
// statement comes between its statements. With `stop`, the user may stop it (SaveStop): the
// ALTER TABLE statements and each trigger change's first statement (which wait for the table's
// lock) are its work; what it dropped before a stopped ALTER is put back, a stopped trigger
// change is not made, and nothing after it is sent.
SaveOutcome runSavePlan(BridgeSession &session, const SavePlan &plan, SaveStop *stop = nullptr);
