/*
 * Reads a table's CHECK constraints from information_schema and turns edits of them into ALTER
 * TABLE clauses. loadCheckDefinitions asks for the server version, picks a checksQuery kind and
 * hands the result to readCheckDefinitions. checkClauses first filters out column-level checks on
 * both sides with tableChecks, then compares loaded and edited rows, which it pairs by server name
 * through findByServerName. nextCheckName gives a new row a name that no row already uses.
 */
#include "CheckDefinition.h"

#include "BridgeSession.h"
#include "ColumnDefinition.h"
#include "ColumnReferences.h"
#include "QueryResult.h"
#include "SqlTextHelpers.h"

#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Keeps only the checks that are not column-level, in their order. These are the only ones
// checkClauses may drop or add.
QList<CheckDefinition> tableChecks(const QList<CheckDefinition> &checks)
{
    QList<CheckDefinition> table;
    std::copy_if(checks.cbegin(), checks.cend(), std::back_inserter(table),
                 [](const CheckDefinition &check) { return !check.columnLevel; });
    return table;
}

// The pointer points into `checks` and stays valid only while that list is unchanged. It is null
// when no check has that server name.
const CheckDefinition *findByServerName(const QList<CheckDefinition> &checks, const QString &name)
{
    const auto found = std::find_if(checks.cbegin(), checks.cend(), [&name](const auto &check) {
        return check.serverName == name;
    });
    return found == checks.cend() ? nullptr : &*found;
}

} // namespace

bool checksEqual(const CheckDefinition &a, const CheckDefinition &b)
{
    return a.name == b.name && a.expression == b.expression;
}

QString checksQuery(const QString &database, const QString &table, CheckQueryKind kind)
{
    const bool mariaDb = kind != CheckQueryKind::MySql;
    // Only the MariaDb kind reads cc.LEVEL. MariaDbWithoutLevel still joins on the table name,
    // because MariaDB names its checks per table. The names come in as SQL literals, and the ORDER
    // BY sets the load's order of names.
    return u"SELECT tc.CONSTRAINT_NAME, cc.CHECK_CLAUSE%1 "
           "FROM information_schema.TABLE_CONSTRAINTS tc "
           "JOIN information_schema.CHECK_CONSTRAINTS cc "
           "ON tc.CONSTRAINT_SCHEMA = cc.CONSTRAINT_SCHEMA%2 "
           "AND tc.CONSTRAINT_NAME = cc.CONSTRAINT_NAME "
           "WHERE tc.TABLE_SCHEMA = %3 AND tc.TABLE_NAME = %4 AND tc.CONSTRAINT_TYPE = 'CHECK' "
           "ORDER BY tc.CONSTRAINT_NAME"_s.arg(
               kind == CheckQueryKind::MariaDb ? u", cc.LEVEL"_s : QString(),
               mariaDb ? u" AND tc.TABLE_NAME = cc.TABLE_NAME"_s : QString(),
               toSqlLiteral(QVariant(database)), toSqlLiteral(QVariant(table)));
}

ChecksLoad readCheckDefinitions(const QueryResult &result)
{
    ChecksLoad load;
    // The error is copied first, so a failed result comes back with no checks.
    load.error = result.error;
    if (!result.error.isEmpty())
        return load;
    for (const QList<QVariant> &row : result.rows) {
        // A row with fewer than two cells is skipped, not read.
        if (row.size() < 2)
            continue;
        CheckDefinition check;
        // serverName and name start out equal. Once the page's Name cell is edited, checksEqual
        // sees the rename.
        check.serverName = check.name = row.at(0).toString();
        check.expression = displayCheckExpression(row.at(1).toString());
        // Only a third cell that reads exactly Column marks a column check. Results of the MySql
        // and MariaDbWithoutLevel queries have two cells, so every check read from them counts as
        // a table check.
        check.columnLevel = row.size() > 2 && row.at(2).toString() == "Column"_L1;
        load.checks.append(check);
    }
    return load;
}

ChecksLoad loadCheckDefinitions(BridgeSession &session, const QString &database,
                                const QString &table)
{
    // A result with no rows gives an empty version string through value(0).value(0). Whatever
    // serverHasColumnChecks says about that string decides between the MySql query and the MariaDB
    // ones.
    const QueryResult version = session.query(u"SELECT VERSION()"_s);
    if (!version.error.isEmpty())
        return {{}, version.error};
    if (!serverHasColumnChecks(version.rows.value(0).value(0).toString()))
        return readCheckDefinitions(
            session.query(checksQuery(database, table, CheckQueryKind::MySql)));
    const QueryResult checks = session.query(checksQuery(database, table, CheckQueryKind::MariaDb));
    // If the LEVEL query fails for any reason, the query without LEVEL runs, and the load reports
    // that query's error, if it has one.
    if (checks.error.isEmpty())
        return readCheckDefinitions(checks);
    // Before 10.5.10 MariaDB does not say which checks belong to a column.
    return readCheckDefinitions(
        session.query(checksQuery(database, table, CheckQueryKind::MariaDbWithoutLevel)));
}

QString nextCheckName(const QString &table, const QList<QString> &taken)
{
    // Counting starts at taken.size() + 1. For example, table t with taken {chk_t_1, chk_t_2}
    // yields chk_t_3 at once, or chk_t_4 if chk_t_3 were among them too. The loop ends because
    // `taken` is finite.
    for (qsizetype n = taken.size() + 1;; ++n) {
        const QString candidate = u"chk_%1_%2"_s.arg(table, QString::number(n));
        const bool used = std::any_of(taken.cbegin(), taken.cend(), [&](const QString &name) {
            return name.compare(candidate, Qt::CaseInsensitive) == 0;
        });
        if (!used)
            return candidate;
    }
}

DesignClauses checkClauses(const QList<CheckDefinition> &allLoaded,
                           const QList<CheckDefinition> &allEdited,
                           const QSet<QString> &droppedColumns,
                           const QMap<QString, QString> &nameChanges)
{
    // Column-level checks are removed from both sides here, so they are never compared, dropped or
    // added.
    const QList<CheckDefinition> loaded = tableChecks(allLoaded);
    const QList<CheckDefinition> edited = tableChecks(allEdited);
    // The row as it will be written: its expression with the renamed columns' new names.
    const auto rewritten = [&](const CheckDefinition &row) {
        CheckDefinition check = row;
        check.expression = rewriteCheckExpression(row.expression, nameChanges, droppedColumns);
        return check;
    };

    // These are the server names still among the edited rows. A loaded check whose name is missing
    // from this set was removed on the page.
    QSet<QString> present;
    for (const CheckDefinition &row : edited) {
        if (!row.serverName.isEmpty())
            present.insert(row.serverName);
    }
    QList<QString> dropped;
    // Each name is kept once, in the order first seen, so a check caught by both loops below still
    // yields one DROP clause.
    const auto drop = [&dropped](const QString &name) {
        if (!dropped.contains(name))
            dropped.append(name);
    };
    for (const CheckDefinition &check : loaded) {
        if (!present.contains(check.serverName) ||
            expressionReferencesAny(check.expression, droppedColumns)) {
            drop(check.serverName);
        }
    }
    // A row added since the load names no check on the server: nothing to drop for it.
    for (const CheckDefinition &row : edited) {
        if (row.serverName.isEmpty() || row.expression.isEmpty())
            continue;
        // The row is compared against its original as it will be written, with
        // rewriteCheckExpression applied. Any difference in name or expression drops it. A loaded
        // row whose expression was cleared is skipped above, and it adds nothing below.
        const CheckDefinition *original = findByServerName(loaded, row.serverName);
        if (expressionReferencesAny(row.expression, droppedColumns) ||
            (original && !checksEqual(*original, rewritten(row)))) {
            drop(row.serverName);
        }
    }

    DesignClauses clauses;
    // Drops and adds go to separate lists. A changed check appears in both: it is dropped under
    // its server name and added under its current name.
    for (const QString &name : std::as_const(dropped))
        clauses.drops.append("DROP CONSTRAINT "_L1 + quoteName(name));
    for (const CheckDefinition &row : edited) {
        // A row with no name or no expression adds nothing, and neither does one whose rewritten
        // expression comes out empty.
        if (row.name.isEmpty() || row.expression.isEmpty())
            continue;
        const CheckDefinition check = rewritten(row);
        if (check.expression.isEmpty())
            continue;
        // A loaded row is added again only when it differs from its original. One whose server
        // name matches no loaded table check is skipped.
        if (!row.serverName.isEmpty()) {
            const CheckDefinition *original = findByServerName(loaded, row.serverName);
            if (!original || checksEqual(*original, check))
                continue;
        }
        clauses.adds.append("ADD CONSTRAINT %1 CHECK %2"_L1.arg(
            quoteName(check.name), formatCheckExpression(check.expression)));
    }
    return clauses;
}
