/*
 * Reads a SHOW INDEX result into one IndexDefinition per secondary index, and turns the loaded
 * indexes plus the Indexes page's rows into DROP INDEX and ADD ... INDEX clauses.
 * readIndexDefinitions gets one result row per indexed column and folds the rows into each key's
 * field list. indexClauses looks up each edited row's loaded index by server name. It compares the
 * two through canonicalFieldList, so a spelling that leaves the index the same writes nothing. A
 * changed index is written as a drop followed by an add.
 */
#include "IndexDefinition.h"

#include "ColumnReferences.h"
#include "DesignerSqlText.h"
#include "QueryResult.h"
#include "SqlTextHelpers.h"

#include <QHash>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A field list with what does not change the index evened out: blanks after the names, the
// letter case of the order word, and ASC, the order a column has when none is given (the index
// field dialog writes it, the load does not). Blanks inside a name belong to it.
QString canonicalFieldList(const QString &fields)
{
    QList<QString> entries;
    // With no renames and no drops, the rewrite only brings the list to its quoted form, so both
    // sides of a comparison are spelled alike.
    for (const QString &entry : splitFieldList(rewriteConstraintFields(fields, {}, {}))) {
        const qsizetype nameEnd = entry.lastIndexOf(u'`') + 1; // the rewrite quotes every name
        // Worked example: «`title`(20) asc» gives nameEnd just past the closing backtick and a
        // tail of " (20) asc". The trailing " asc" is chopped, giving the entry «`title`(20)».
        QString tail = u' ' + entry.mid(nameEnd).simplified();
        if (tail.endsWith(" ASC"_L1, Qt::CaseInsensitive))
            tail.chop(4);
        else if (tail.endsWith(" DESC"_L1, Qt::CaseInsensitive))
            tail = tail.chopped(5) + " DESC"_L1;
        // The output only has to compare equal for equal indexes; it is never sent to the server.
        entries.append(entry.left(nameEnd) + tail.trimmed());
    }
    return entries.join(", "_L1);
}

bool indexChanged(const IndexDefinition &loaded, const IndexDefinition &row,
                  const QString &rewrittenFields)
{
    // The rewritten fields carry the save's column renames, so a renamed column counts as a change
    // and the index is rebuilt. The method is compared only where the kind has one: a FULLTEXT or
    // SPATIAL row is read with an empty method, while the loaded index holds its index type there.
    return row.name != loaded.name ||
           canonicalFieldList(rewrittenFields) != canonicalFieldList(loaded.fields) ||
           row.kind != loaded.kind ||
           (indexKindHasMethod(row.kind) && row.method != loaded.method) ||
           row.comment != loaded.comment;
}

QString addIndexClause(const IndexDefinition &index, const QString &fields)
{
    QString clause = "ADD "_L1;
    // Any kind other than the three named ones, NORMAL included, writes a plain INDEX.
    if (index.kind == "UNIQUE"_L1)
        clause += "UNIQUE INDEX "_L1;
    else if (index.kind == "FULLTEXT"_L1)
        clause += "FULLTEXT INDEX "_L1;
    else if (index.kind == "SPATIAL"_L1)
        clause += "SPATIAL INDEX "_L1;
    else
        clause += "INDEX "_L1;
    clause += quoteName(index.name) + " ("_L1 + fields + u')';
    if (indexKindHasMethod(index.kind) && !index.method.isEmpty())
        clause += " USING "_L1 + index.method;
    if (!index.comment.isEmpty())
        clause += " COMMENT "_L1 + commentLiteral(index.comment);
    return clause;
}

QString dropIndexClause(const QString &name)
{
    return "DROP INDEX "_L1 + quoteName(name);
}

} // namespace

QList<QString> indexKinds()
{
    return {u"NORMAL"_s, u"UNIQUE"_s, u"FULLTEXT"_s, u"SPATIAL"_s};
}

QList<QString> indexMethods()
{
    return {u"BTREE"_s, u"HASH"_s};
}

bool indexKindHasMethod(const QString &kind)
{
    return kind != "FULLTEXT"_L1 && kind != "SPATIAL"_L1;
}

QString indexesQuery(const QString &database, const QString &table)
{
    return "SHOW INDEX FROM "_L1 + quoteName(database) + u'.' + quoteName(table);
}

QList<IndexDefinition> readIndexDefinitions(const QueryResult &result)
{
    QList<IndexDefinition> indexes;
    if (!result.error.isEmpty())
        return indexes;
    // Result headers are matched in upper case, so the lookup does not depend on how the server
    // cases its column names.
    QHash<QString, qsizetype> column;
    for (qsizetype i = 0; i < result.columns.size(); ++i)
        column.insert(result.columns.at(i).toUpper(), i);
    // Either header name is accepted for the comment; with neither, the column is -1 and every
    // comment stays empty.
    const qsizetype commentColumn =
        column.value(u"INDEX_COMMENT"_s, column.value(u"COMMENT"_s, -1));

    QHash<QString, qsizetype> indexOfName;
    for (const QList<QVariant> &row : result.rows) {
        const auto cell = [&](const QString &name) {
            const qsizetype i = column.value(name, -1);
            // A missing column or a short row gives an invalid QVariant, which reads as an empty
            // string or 0.
            return i >= 0 && i < row.size() ? row.at(i) : QVariant();
        };
        const QString keyName = cell(u"KEY_NAME"_s).toString();
        if (keyName == "PRIMARY"_L1)
            continue;
        auto found = indexOfName.constFind(keyName);
        // Only the first row of a key sets its name, kind, method and comment; the later rows only
        // add columns.
        if (found == indexOfName.cend()) {
            IndexDefinition index;
            index.serverName = index.name = keyName;
            index.method = cell(u"INDEX_TYPE"_s).toString();
            // A missing NON_UNIQUE cell reads as 0 and so gives UNIQUE.
            index.kind = cell(u"NON_UNIQUE"_s).toInt() != 0 ? u"NORMAL"_s : u"UNIQUE"_s;
            if (index.method == "FULLTEXT"_L1 || index.method == "SPATIAL"_L1)
                index.kind = index.method;
            if (commentColumn >= 0 && commentColumn < row.size())
                index.comment = row.at(commentColumn).toString();
            found = indexOfName.insert(keyName, indexes.size());
            indexes.append(index);
        }
        QString entry = quoteName(cell(u"COLUMN_NAME"_s).toString());
        const QVariant subPart = cell(u"SUB_PART"_s);
        // The isValid and isEmpty checks together skip both an absent and a null prefix length.
        if (subPart.isValid() && !subPart.toString().isEmpty())
            entry += u'(' + subPart.toString() + u')';
        if (cell(u"COLLATION"_s).toString() == "D"_L1)
            entry += " DESC"_L1;
        // Worked example: the rows (title, 20, D) and (id, null, A) of one key give «`title`(20)
        // DESC, `id`», in the order the rows come.
        QString &fields = indexes[found.value()].fields;
        if (!fields.isEmpty())
            fields += ", "_L1;
        fields += entry;
    }
    std::sort(indexes.begin(), indexes.end(),
              [](const IndexDefinition &a, const IndexDefinition &b) { return a.name < b.name; });
    return indexes;
}

DesignClauses indexClauses(const QList<IndexDefinition> &loaded,
                           const QList<IndexDefinition> &edited,
                           const QSet<QString> &droppedColumns,
                           const QMap<QString, QString> &nameChanges)
{
    const QList<QString> dropped = droppedFieldConstraints(loaded, edited, droppedColumns);

    DesignClauses clauses;
    for (const QString &name : std::as_const(dropped))
        clauses.drops.append(dropIndexClause(name));
    // An edited row is skipped when its fields name a dropped column or its server name is among
    // the dropped indexes, so no index is added back for it.
    for (const IndexDefinition &row : edited) {
        if (fieldsReferenceAny(row.fields, droppedColumns) ||
            (!row.serverName.isEmpty() && dropped.contains(row.serverName))) {
            continue;
        }
        const QString fields = rewriteConstraintFields(row.fields, nameChanges, droppedColumns);
        // A field list left empty after dropped columns are removed adds nothing.
        if (fields.trimmed().isEmpty())
            continue;
        if (!row.serverName.isEmpty()) {
            const auto original =
                std::find_if(loaded.cbegin(), loaded.cend(), [&row](const IndexDefinition &index) {
                    return index.name == row.serverName;
                });
            // An existing index that cannot be found in the loaded list, or that is unchanged,
            // writes no clause.
            if (original == loaded.cend() || !indexChanged(*original, row, fields))
                continue;
            // This drop goes into adds, not drops, so it stays directly before the add that
            // rebuilds the index.
            clauses.adds.append(dropIndexClause(row.serverName));
        }
        clauses.adds.append(addIndexClause(row, fields));
    }
    return clauses;
}
