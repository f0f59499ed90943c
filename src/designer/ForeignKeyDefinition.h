#pragma once

#include "DesignClauses.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

struct QueryResult;

// One foreign key of the designed table, as loaded or as a row of the Foreign Keys page holds it.
struct ForeignKeyDefinition
{
    QString serverName; // the constraint's name on the server; empty for a key added since
    QString name;
    QString fields; // the constrained columns as a field list: «`a`, `b`»
    QString refSchema;
    QString refTable;
    // The referenced columns joined with ",": «x,y»; a name that a comma, a blank or a
    // backtick would break is written in backticks.
    QString refFields;
    QString onDelete;
    QString onUpdate;

    bool operator==(const ForeignKeyDefinition &other) const = default;
};

QList<QString> foreignKeyRules();

QString foreignKeysQuery(const QString &database, const QString &table);
// The keys of the query's result, in ascending order of name; empty for a failed result.
QList<ForeignKeyDefinition> readForeignKeyDefinitions(const QueryResult &result);

// The clauses that turn `loaded` into `edited` (the page's rows in order). A key that names a
// dropped column is dropped. A changed key is dropped in separateDrops, with a restore of the
// loaded key, and added again among the adds: MariaDB refuses to drop and add a foreign key of
// one name in one statement. The referenced columns are written quoted.
DesignClauses foreignKeyClauses(const QList<ForeignKeyDefinition> &loaded,
                                const QList<ForeignKeyDefinition> &edited,
                                const QSet<QString> &droppedColumns,
                                const QMap<QString, QString> &nameChanges);
