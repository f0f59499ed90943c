#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

class DatabaseBridge;

// One column row of a table box in the ER diagram.
struct DiagramColumnInfo
{
    QString name;
    QString type; // the full column type, e.g. "int(11) unsigned"
    bool isPrimaryKey = false;
    bool isForeignKey = false;

    friend bool operator==(const DiagramColumnInfo &, const DiagramColumnInfo &) = default;
};

Q_DECLARE_TYPEINFO(DiagramColumnInfo, Q_RELOCATABLE_TYPE);

// One foreign-key column pair: table.column references referencedTable.referencedColumn.
struct DiagramRelation
{
    QString table;
    QString column;
    QString referencedTable;
    QString referencedColumn;

    friend bool operator==(const DiagramRelation &, const DiagramRelation &) = default;
};

Q_DECLARE_TYPEINFO(DiagramRelation, Q_RELOCATABLE_TYPE);

// What the ER diagram reads from information_schema, read straight into the model the layout
// works on (DiagramModelBuilder). The fetch runs on the thread pool; everything else is pure.
namespace TableDiagramLoad {

namespace Limits {
inline constexpr int maxTables = 60;
inline constexpr int maxEdges = 400;
inline constexpr int maxColumnsPerTable = 50;
} // namespace Limits

struct LayoutModel
{
    QList<QString> tables;
    QHash<QString, QList<DiagramColumnInfo>> columnsByTable;
    QList<DiagramRelation> relations;
};

// The first Limits::maxTables names.
QList<QString> cappedTableList(const QList<QString> &tableNames);
// 'a','b',... for an IN list, each name a literal that reads the same in every sql_mode; empty
// for no names.
QString sqlInTableList(const QList<QString> &tableNames);
QString columnsSql(const QString &schema, const QString &inListBody);
QString foreignKeysSql(const QString &schema, const QString &inListBody);

// What one fetch gives: the model, and each statement's error text (empty on success). A
// statement that failed adds nothing: the boxes then show no columns, or no arrows are drawn.
struct [[nodiscard]] MetadataResult
{
    LayoutModel model;
    QString columnsError;
    QString foreignKeysError;
};

// Runs both statements on the calling thread, one after the other on the same connection, and
// builds the model from their rows as they are read. No bridge or no tables: nothing is sent,
// and the model lists the tables without columns.
MetadataResult fetchMetadataSync(DatabaseBridge *bridge, const QString &schema,
                                 const QList<QString> &cappedTables);
// The same on the thread pool, in one task. The bridge counts the task as in flight, so it
// outlives the fetch even when its owner deletes it meanwhile.
QFuture<MetadataResult> fetchMetadata(DatabaseBridge *bridge, const QString &schema,
                                      const QList<QString> &cappedTables);

} // namespace TableDiagramLoad
