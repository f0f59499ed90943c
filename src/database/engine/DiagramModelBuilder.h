#pragma once

#include "TableDiagramLoad.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

// Turns the rows of the diagram's two metadata statements into its layout model as they are
// read, straight from the client library's cells: no row is kept, and a cell becomes a string
// only when the model holds it.
//
// Cells are UTF-8 text as the server sends them; SQL NULL reads as empty. Table names match
// exactly (case-sensitive). The column rows come first: a foreign-key row marks the column it
// names among those already added.
class DiagramModelBuilder final
{
public:
    // `tables`: the capped list the statements asked for; the model lists them in this order.
    explicit DiagramModelBuilder(const QList<QString> &tables);

    // A row of the columns statement: TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, COLUMN_KEY.
    void addColumnRow(QByteArrayView table, QByteArrayView name, QByteArrayView type,
                      QByteArrayView key);
    // A row of the foreign-key statement: TABLE_NAME, COLUMN_NAME, REFERENCED_TABLE_NAME,
    // REFERENCED_COLUMN_NAME.
    void addForeignKeyRow(QByteArrayView table, QByteArrayView column,
                          QByteArrayView referencedTable, QByteArrayView referencedColumn);

    // Forget what the rows of one statement added, when it failed halfway through its rows.
    void dropColumnRows();
    void dropForeignKeyRows();

    // Every listed table has an entry, possibly without columns. Leaves the builder empty.
    [[nodiscard]] TableDiagramLoad::LayoutModel takeModel();

private:
    // Position of the table in the list, -1 when it is not listed.
    qsizetype indexOf(QByteArrayView table) const;
    DiagramColumnInfo *findColumn(qsizetype tableIndex, QByteArrayView name);
    // The column's own name when the table has it already, so the model holds the text once.
    QString columnName(qsizetype tableIndex, QByteArrayView name);
    QString typeText(QByteArrayView type);

    QList<QString> m_tables;
    QByteArray m_utf8Names;                         // every listed name, one after the other
    QHash<QByteArrayView, qsizetype> m_indexByName; // a name in m_utf8Names -> its first position
    QList<QList<DiagramColumnInfo>> m_columns;      // by position in m_tables
    QList<DiagramRelation> m_relations;
    // A schema repeats a few column types many times: each text is held once.
    QHash<QByteArray, QString> m_typeTexts;
};
