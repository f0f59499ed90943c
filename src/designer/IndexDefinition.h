#pragma once

#include "DesignClauses.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

struct QueryResult;

// One secondary index of the designed table (the primary key belongs to the Fields page), as
// loaded or as a row of the Indexes page holds it.
struct IndexDefinition
{
    QString serverName; // the name on the server; empty for an index added since the last load
    QString name;
    // The field list: «`title`(20) DESC, `id`». A loaded list carries the prefix length and the
    // descending order of each column, so an index written back is the index that was loaded.
    QString fields;
    QString kind;   // NORMAL, UNIQUE, FULLTEXT or SPATIAL
    QString method; // the server's index type: BTREE, HASH, FULLTEXT, SPATIAL
    QString comment;

    bool operator==(const IndexDefinition &other) const = default;
};

// The kinds, and the methods a NORMAL or UNIQUE index can be built with, as the page offers them.
QList<QString> indexKinds();
QList<QString> indexMethods();
// FULLTEXT and SPATIAL indexes have one structure each: no USING part, no method to compare.
bool indexKindHasMethod(const QString &kind);

QString indexesQuery(const QString &database, const QString &table);
// The indexes of a SHOW INDEX result, the primary key left out, sorted by name (code-unit
// order); empty for a failed result.
QList<IndexDefinition> readIndexDefinitions(const QueryResult &result);

// The DROP INDEX and ADD ... INDEX clauses that turn `loaded` into `edited` (the page's rows in
// order), with the columns of the save's dropped and renamed columns taken into account. An
// index that names a dropped column is dropped; a changed one is dropped and added again; a
// row with an empty field list adds nothing.
DesignClauses indexClauses(const QList<IndexDefinition> &loaded,
                           const QList<IndexDefinition> &edited,
                           const QSet<QString> &droppedColumns,
                           const QMap<QString, QString> &nameChanges);
