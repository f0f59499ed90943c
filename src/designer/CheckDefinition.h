#pragma once

#include "DesignClauses.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

class BridgeSession;
struct QueryResult;

// One CHECK constraint of the designed table, as loaded or as a row of the Checks page holds it.
//
// MariaDB keeps a check written with a column («qty int CHECK (qty > 0)») apart from the table's
// checks: it is named after the column, cannot be dropped with DROP CONSTRAINT, and goes when
// the column is changed without it. Such a check belongs to its column: the column's record
// carries it and the save writes it back with the column's definition. The Checks page lists it
// for the user to see, read-only, and never drops or adds it. When a save renames columns, the
// checks that columns carry need the new names (rewriteCheckExpression): the server refuses a
// column check that names the old one, and has renamed it in the other columns' checks itself.
struct CheckDefinition
{
    QString serverName; // the name on the server; empty for a check added since the last load
    QString name;
    QString expression; // without one outer pair of parentheses, as the page shows it
    bool columnLevel = false;

    bool operator==(const CheckDefinition &other) const = default;
};

// Same name and same expression; where the checks live on the server is not compared.
bool checksEqual(const CheckDefinition &a, const CheckDefinition &b);

// The checks of a table in the order the server sorts their names, or why they could not be
// read.
struct [[nodiscard]] ChecksLoad
{
    QList<CheckDefinition> checks;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The statement that lists a table's checks. MariaDB names checks per table (CONSTRAINT_1 is in
// many tables of a schema), so its query matches the table too and reads whether each check
// belongs to a column; MySQL names them per schema and has no column checks.
enum class CheckQueryKind { MariaDb, MariaDbWithoutLevel, MySql };
QString checksQuery(const QString &database, const QString &table, CheckQueryKind kind);
// Builds the records from a result of checksQuery.
ChecksLoad readCheckDefinitions(const QueryResult &result);
// Asks the server which kind it is and runs the query that fits, on a held connection (see
// DatabaseBridge::runExclusive).
ChecksLoad loadCheckDefinitions(BridgeSession &session, const QString &database,
                                const QString &table);

// The name of a new check: chk_<table>_<n>, n counting on from the number of checks until no
// name in `taken` is equal to it, letter case ignored.
QString nextCheckName(const QString &table, const QList<QString> &taken);

// The DROP CONSTRAINT and ADD CONSTRAINT ... CHECK clauses that turn `loaded` into `edited` (the
// page's rows in order). A check that mentions a dropped column is dropped; a changed one is
// dropped and added again; a row with an empty name or expression adds nothing. Checks of a
// column are left out on both sides.
DesignClauses checkClauses(const QList<CheckDefinition> &loaded,
                           const QList<CheckDefinition> &edited,
                           const QSet<QString> &droppedColumns,
                           const QMap<QString, QString> &nameChanges);
