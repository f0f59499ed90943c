#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The "create_sql" of a pasted table, checked before anything runs. The clipboard is outside
// input (any program can put text there), so the statement is accepted only as what a copy
// writes: exactly one CREATE TABLE statement for the table the document names, with a column
// list and no query (CREATE ... SELECT, LIKE, TABLE, VALUES), no second statement and no
// MariaDB-only executable comment. It runs under the target name the paste chooses, with
// multi-statements off.
struct [[nodiscard]] PastedTableDefinition
{
    // The statement from the "(" of its column list on: columns, keys and table options,
    // without the source name and any database before it.
    QString definition;
    QString error; // for the user, naming the table; empty when the statement may run

    bool ok() const { return error.isEmpty(); }
};

PastedTableDefinition checkPastedCreateTable(const QString &createSql, const QString &tableName);

// CREATE TABLE `database`.`targetName` followed by the checked definition.
QString pastedCreateTableStatement(const QString &database, const QString &targetName,
                                   const PastedTableDefinition &definition);

// The names of the foreign-key constraints the definition declares ("CONSTRAINT `name` FOREIGN
// KEY ..."), in order. Such a name must be free in the whole database the table goes to, not
// only in its table.
QList<QString> foreignKeyNames(const PastedTableDefinition &definition);
// The definition with foreign-key constraints renamed: each name found in `newNames` is given
// the name it maps to (escaped); all else stays as it was.
PastedTableDefinition renameForeignKeys(const PastedTableDefinition &definition,
                                        const QHash<QString, QString> &newNames);
// The definition with the tables its foreign keys reference renamed: a reference without a
// database ("REFERENCES `name`") to a name found in `newNames` names the table it maps to
// (escaped). A reference with a database (`db`.`name`), and all else, stays as it was: the
// server writes a database there only for a table in another database than the table's own.
PastedTableDefinition renameReferencedTables(const PastedTableDefinition &definition,
                                             const QHash<QString, QString> &newNames);
