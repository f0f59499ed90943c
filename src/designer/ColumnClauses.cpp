/*
 * Turns the designer's column rows into ALTER TABLE clauses measured against the columns as
 * loaded. columnClauses pairs rows with loaded columns by server name, collects renames and
 * dropped columns, rebuilds the primary key when its set of columns changes, and writes ADD COLUMN
 * or CHANGE COLUMN clauses. rowsInPlace uses longestIncreasingRun to pick the most loaded columns
 * that can keep their place, so only the others get FIRST or AFTER. commentsOnly reports whether
 * the clauses change nothing but comments. checkColumnRows reports the first Decimals cell that
 * cannot be used.
 */
#include "ColumnClauses.h"

#include "ColumnReferences.h"
#include "SqlTextHelpers.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Positions (into `sequence`) of one longest strictly increasing subsequence.
QSet<int> longestIncreasingRun(const QList<int> &sequence)
{
    QList<int> tails; // tails[k]: position ending the best run of length k + 1
    QList<int> previous(sequence.size(), -1);
    // lower_bound finds the first run end whose value is not below sequence[i]. Position i then
    // either extends the longest run or replaces that end. Equal values replace, which keeps the
    // run strictly increasing. For example, values 2,0,1 give tails [0], then [1], then [1,2] with
    // previous[2]=1, so the result is positions {1,2}.
    for (int i = 0; i < sequence.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), i, [&](int position, int) {
            return sequence.at(position) < sequence.at(i);
        });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    QSet<int> run;
    // The walk follows previous back from the end of the longest run. An empty sequence gives an
    // empty set.
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous.at(i))
        run.insert(i);
    return run;
}

// The rows that keep their place among the loaded columns: one largest set of them whose
// loaded order is already the grid's. Every other row is given its position explicitly, each
// after the row above it, which the server applies in clause order.
QSet<int> rowsInPlace(const QHash<QString, int> &loadedIndex, const QList<ColumnDefinition> &rows)
{
    QList<int> existing;
    QList<int> order;
    // existing[k] is the grid row of the k-th kept column in grid order, and order[k] is its place
    // among the loaded kept columns. New rows are left out.
    for (int row = 0; row < rows.size(); ++row) {
        const int index = loadedIndex.value(rows.at(row).serverName, -1);
        if (index >= 0) {
            existing.append(row);
            order.append(index);
        }
    }
    QSet<int> inPlace;
    // For example, loaded a,b,c shown as c,a,b gives order [2,0,1] and the run {1,2}. Rows a and b
    // stay where they are, and c gets FIRST.
    for (const int position : longestIncreasingRun(order))
        inPlace.insert(existing.at(position));
    return inPlace;
}

QString position(const QList<ColumnDefinition> &rows, int row)
{
    // Row 0 goes FIRST. Any other row goes AFTER the row above it in the grid, named by its new
    // name.
    return row == 0 ? u" FIRST"_s : " AFTER "_L1 + quoteName(rows.at(row - 1).name);
}

// `wanted` is `loaded` with another comment, and neither carries a check of its own.
bool setsCommentOnly(const ColumnDefinition &loaded, const ColumnDefinition &wanted)
{
    // This is the loaded definition with only the wanted comment swapped in. If its SQL equals the
    // wanted SQL, nothing but the comment differs.
    ColumnDefinition commented = loaded;
    commented.comment = wanted.comment;
    return loaded.columnCheck.isEmpty() && wanted.columnCheck.isEmpty() &&
           columnDefinitionSql(commented) == columnDefinitionSql(wanted);
}

// Why the Decimals cell of `row` has no place in its definition; empty when it has.
QString decimalsProblem(const ColumnDefinition &row)
{
    // The checks run in order and the first problem is returned. An empty Decimals cell is never a
    // problem.
    const QString decimals = row.decimals.trimmed();
    if (decimals.isEmpty())
        return {};
    const QString type = row.type.simplified();
    if (type.isEmpty())
        return u"Decimals needs a Type."_s;
    if (!takesScale(type))
        return "type %1 takes no decimals."_L1.arg(type);
    static const QRegularExpression wholeNumber(u"^[0-9]+$"_s);
    if (!wholeNumber.match(decimals).hasMatch())
        return "Decimals must be a whole number, not %1."_L1.arg(decimals);
    if (row.length.trimmed().isEmpty())
        return u"Decimals needs a Length."_s;
    // A comma in Length is taken to mean the length and decimals are already written together.
    if (row.length.contains(u','))
        return "Length %1 holds the decimals already; leave Decimals empty."_L1.arg(row.length);
    return {};
}

} // namespace

ColumnClauses columnClauses(const QList<ColumnDefinition> &loaded,
                            const QList<ColumnDefinition> &rows)
{
    ColumnClauses clauses;
    // kept holds the server names still in the grid. A rename is recorded only for a row whose
    // name is not empty.
    QSet<QString> kept;
    for (const ColumnDefinition &row : rows) {
        if (!row.serverName.isEmpty())
            kept.insert(row.serverName);
        if (!row.serverName.isEmpty() && !row.name.isEmpty() && row.name != row.serverName)
            clauses.nameChanges.insert(row.serverName, row.name);
    }
    QList<QString> dropped;
    QHash<QString, int> loadedIndex; // the place of each kept column among the kept ones
    QSet<QString> loadedKey;
    for (const ColumnDefinition &column : loaded) {
        if (column.primaryKey)
            loadedKey.insert(column.serverName);
        if (kept.contains(column.serverName)) {
            // loadedIndex counts only kept columns, so a dropped column leaves no gap in the order
            // rowsInPlace compares.
            loadedIndex.insert(column.serverName, int(loadedIndex.size()));
        } else {
            dropped.append(column.serverName);
            clauses.droppedColumns.insert(column.serverName);
        }
    }

    // The key, by the columns it holds: their order in the grid does not make another key.
    QSet<QString> key;
    QList<QString> keyColumns;
    bool newKeyColumn = false;
    // A new column in the key forces a rebuild even if the sets compare equal. keyColumns lists
    // the columns in grid order under their new names.
    for (const ColumnDefinition &row : rows) {
        if (!row.primaryKey)
            continue;
        key.insert(row.serverName);
        newKeyColumn = newKeyColumn || row.serverName.isEmpty();
        keyColumns.append(quoteName(row.name));
    }
    // The old key is dropped only if one was loaded, and a new one is added only if some row is
    // marked. Clearing every mark just drops the key.
    if (newKeyColumn || key != loadedKey) {
        if (!loadedKey.isEmpty())
            clauses.drops.append(u"DROP PRIMARY KEY"_s);
        if (!keyColumns.isEmpty())
            clauses.adds.append("ADD PRIMARY KEY ("_L1 + keyColumns.join(", "_L1) + u')');
    }
    for (const QString &name : std::as_const(dropped))
        clauses.drops.append("DROP COLUMN "_L1 + quoteName(name));
    // commentsOnly starts true only when no key or column is dropped or added. The loop below can
    // only clear it.
    clauses.commentsOnly = clauses.drops.isEmpty() && clauses.adds.isEmpty();

    const QSet<int> inPlace = rowsInPlace(loadedIndex, rows);
    for (int row = 0; row < rows.size(); ++row) {
        ColumnDefinition column = rows.at(row);
        // The column's own check goes out with its definition, so it is rewritten for renames and
        // dropped columns before the SQL is built.
        column.columnCheck =
            rewriteCheckExpression(column.columnCheck, clauses.nameChanges, clauses.droppedColumns);
        const QString definition = columnDefinitionSql(column);
        // A new row is added at its place in the grid, so it never counts as comments-only.
        if (column.serverName.isEmpty()) {
            clauses.commentsOnly = false;
            clauses.columns.append("ADD COLUMN "_L1 + definition + position(rows, row));
            continue;
        }
        const auto before = std::find_if(loaded.cbegin(), loaded.cend(), [&](const auto &c) {
            return c.serverName == column.serverName;
        });
        const bool moves = !inPlace.contains(row);
        // A column that stays in place and whose SQL equals the loaded SQL gets no clause. A moved
        // column always gets CHANGE COLUMN with its position.
        if (!moves && before != loaded.cend() && columnDefinitionSql(*before) == definition)
            continue;
        clauses.commentsOnly = clauses.commentsOnly && !moves && before != loaded.cend() &&
                               setsCommentOnly(*before, column);
        // CHANGE COLUMN names the column by its server name, so one clause both renames and
        // redefines it.
        clauses.columns.append("CHANGE COLUMN "_L1 + quoteName(column.serverName) + u' ' +
                               definition + (moves ? position(rows, row) : QString()));
    }
    return clauses;
}

ColumnRowsCheck checkColumnRows(const QList<ColumnDefinition> &rows)
{
    // Only the first row with a Decimals problem is reported. It is named by its column name, or
    // by its row number counted from 1 when the name is empty.
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const ColumnDefinition &column = rows.at(row);
        const QString problem = decimalsProblem(column);
        if (problem.isEmpty())
            continue;
        const QString which = column.name.isEmpty() ? "Row %1"_L1.arg(QString::number(row + 1))
                                                    : "Column `%1`"_L1.arg(column.name);
        return {{which + ": "_L1 + problem}};
    }
    return {};
}
