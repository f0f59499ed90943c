/*
 * Reads a table's foreign keys from information_schema and turns the difference between the loaded
 * keys and the page's edited rows into ALTER clauses. foreignKeysQuery fetches one row per
 * constrained column, and readForeignKeyDefinitions folds consecutive rows of one constraint into
 * a single ForeignKeyDefinition. foreignKeyClauses compares the edited list with the loaded one
 * and fills the adds, drops, separate drops and restores of a DesignClauses.
 */
#include "ForeignKeyDefinition.h"

#include "ColumnReferences.h"
#include "QueryResult.h"
#include "SqlTextHelpers.h"

#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QString referencedColumnText(const QString &name)
{
    // Example: id stays bare, while a name holding a comma, a backtick or any blank goes through
    // quoteName, so the comma-joined list can still be split.
    const bool plain =
        !name.isEmpty() && !name.contains(u',') && !name.contains(u'`') &&
        std::none_of(name.cbegin(), name.cend(), [](const QChar c) { return c.isSpace(); });
    return plain ? name : quoteName(name);
}

QString quotedColumnList(const QString &fields)
{
    // Referenced columns are stored comma-joined; each parsed name is quoted for the clause, and
    // the list is joined with ", ".
    QList<QString> names = parseFieldColumns(fields);
    for (QString &name : names)
        name = quoteName(name);
    return names.join(", "_L1);
}

bool foreignKeyChanged(const ForeignKeyDefinition &loaded, const ForeignKeyDefinition &row,
                       const QString &rewrittenFields)
{
    // Fields are compared in their rewritten form, so renaming a column the key uses counts as a
    // change; referenced columns are compared as parsed lists, not as text.
    return row.name != loaded.name || rewrittenFields != loaded.fields ||
           row.refSchema != loaded.refSchema || row.refTable != loaded.refTable ||
           parseFieldColumns(row.refFields) != parseFieldColumns(loaded.refFields) ||
           row.onDelete != loaded.onDelete || row.onUpdate != loaded.onUpdate;
}

QString addForeignKeyClause(const ForeignKeyDefinition &key, const QString &fields)
{
    // `fields` goes in as given, the referenced columns are quoted here, and the two rules are
    // inserted as stored.
    return "ADD CONSTRAINT %1 FOREIGN KEY (%2) REFERENCES %3.%4 (%5) ON DELETE %6 ON UPDATE %7"_L1
        .arg(quoteName(key.name), fields, quoteName(key.refSchema), quoteName(key.refTable),
             quotedColumnList(key.refFields), key.onDelete, key.onUpdate);
}

QString dropForeignKeyClause(const QString &name)
{
    return "DROP FOREIGN KEY "_L1 + quoteName(name);
}

// Constraint names compare without letter case on the server.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

QList<QString> foreignKeyRules()
{
    return {u"RESTRICT"_s, u"CASCADE"_s, u"SET NULL"_s, u"NO ACTION"_s};
}

QString foreignKeysQuery(const QString &database, const QString &table)
{
    // The query returns one row per constrained column, ordered by constraint and then by column
    // position; readForeignKeyDefinitions relies on this order to group them. The schema and table
    // go in as SQL literals.
    return u"SELECT k.CONSTRAINT_NAME, k.COLUMN_NAME, k.REFERENCED_TABLE_SCHEMA, "
           "k.REFERENCED_TABLE_NAME, k.REFERENCED_COLUMN_NAME, r.UPDATE_RULE, r.DELETE_RULE "
           "FROM information_schema.KEY_COLUMN_USAGE k "
           "JOIN information_schema.REFERENTIAL_CONSTRAINTS r "
           "ON k.CONSTRAINT_SCHEMA = r.CONSTRAINT_SCHEMA AND k.CONSTRAINT_NAME = r.CONSTRAINT_NAME "
           "WHERE k.TABLE_SCHEMA = %1 AND k.TABLE_NAME = %2 "
           "AND k.REFERENCED_TABLE_NAME IS NOT NULL "
           "ORDER BY k.CONSTRAINT_NAME, k.ORDINAL_POSITION"_s.arg(toSqlLiteral(QVariant(database)),
                                                                  toSqlLiteral(QVariant(table)));
}

QList<ForeignKeyDefinition> readForeignKeyDefinitions(const QueryResult &result)
{
    QList<ForeignKeyDefinition> keys;
    if (!result.error.isEmpty())
        return keys;
    for (const QList<QVariant> &row : result.rows) {
        // Rows with fewer than the seven selected values are skipped.
        if (row.size() < 7)
            continue;
        const QString name = row.at(0).toString();
        // A row starts a new key when its constraint name differs from the previous key's; the
        // ORDER BY keeps rows of one constraint together.
        if (keys.isEmpty() || keys.last().serverName != name) {
            ForeignKeyDefinition key;
            key.serverName = key.name = name;
            key.refSchema = row.at(2).toString();
            key.refTable = row.at(3).toString();
            // Column 5 is UPDATE_RULE and column 6 is DELETE_RULE, following the query's select
            // order.
            key.onUpdate = row.at(5).toString();
            key.onDelete = row.at(6).toString();
            keys.append(key);
        }
        ForeignKeyDefinition &key = keys.last();
        if (!key.fields.isEmpty())
            key.fields += ", "_L1;
        // Example: rows for columns a, then b, of one key give the fields quoted a, then quoted b,
        // joined with ", ", while refFields joins their referenced names with a bare comma.
        key.fields += quoteName(row.at(1).toString());
        if (!key.refFields.isEmpty())
            key.refFields += u',';
        key.refFields += referencedColumnText(row.at(4).toString());
    }
    // The server sorts by its collation; the page lists in code-unit order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const ForeignKeyDefinition &a, const ForeignKeyDefinition &b) {
                         return a.name < b.name;
                     });
    return keys;
}

DesignClauses foreignKeyClauses(const QList<ForeignKeyDefinition> &loaded,
                                const QList<ForeignKeyDefinition> &edited,
                                const QSet<QString> &droppedColumns,
                                const QMap<QString, QString> &nameChanges)
{
    const QList<QString> dropped = droppedFieldConstraints(loaded, edited, droppedColumns);

    // The keys to add, and the loaded keys they replace.
    QList<QString> added;
    QList<QString> replaced;
    DesignClauses clauses;
    for (const ForeignKeyDefinition &row : edited) {
        // A row on a dropped column, or whose loaded key is already being dropped, gets no add.
        if (fieldsReferenceAny(row.fields, droppedColumns) ||
            (!row.serverName.isEmpty() && dropped.contains(row.serverName))) {
            continue;
        }
        const QString fields = rewriteConstraintFields(row.fields, nameChanges, droppedColumns);
        // A row whose rewritten field list is blank yields no clause.
        if (fields.trimmed().isEmpty())
            continue;
        if (!row.serverName.isEmpty()) {
            const auto original = std::find_if(
                loaded.cbegin(), loaded.cend(),
                [&row](const ForeignKeyDefinition &key) { return key.name == row.serverName; });
            // An existing key with no loaded match by exact name, or with nothing changed, yields
            // no clause; a changed key is dropped separately and added again.
            if (original == loaded.cend() || !foreignKeyChanged(*original, row, fields))
                continue;
            replaced.append(row.serverName);
        }
        // Rows with no server name are new keys and are always added.
        added.append(row.name);
        clauses.adds.append(addForeignKeyClause(row, fields));
    }

    // A dropped key whose name comes back goes first, in a statement of its own.
    for (const QString &name : std::as_const(dropped)) {
        // A plain drop and an add of the same name, compared without letter case, would meet in
        // one statement, so such a drop joins replaced and is issued separately.
        const bool nameReused = std::any_of(
            added.cbegin(), added.cend(), [&name](const QString &a) { return sameName(a, name); });
        if (!nameReused)
            clauses.drops.append(dropForeignKeyClause(name));
        else if (!replaced.contains(name))
            replaced.append(name);
    }
    for (const QString &name : std::as_const(replaced)) {
        clauses.separateDrops.append(dropForeignKeyClause(name));
        const auto original =
            std::find_if(loaded.cbegin(), loaded.cend(),
                         [&name](const ForeignKeyDefinition &key) { return key.name == name; });
        if (original != loaded.cend()) {
            // Each separate drop has a matching restore built from the loaded key with its loaded
            // fields, plus a readable name in restored.
            clauses.restores.append(addForeignKeyClause(*original, original->fields));
            clauses.restored.append("the foreign key "_L1 + quoteName(original->name));
        }
    }
    return clauses;
}
