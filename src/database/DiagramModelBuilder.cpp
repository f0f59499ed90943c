/*
 * Collects the columns and foreign keys of a fixed list of tables as result rows arrive, and turns
 * them into the LayoutModel the diagram is laid out from. The constructor fixes the table order
 * and gives each table an empty column list and an empty list of foreign-key column names.
 * addColumnRow and addForeignKeyRow fill these lists, skipping rows of unlisted tables and
 * stopping at the Limits. The two drop methods discard whatever rows of their kind were added.
 * takeModel marks the foreign-key columns, moves everything into the model and leaves the builder
 * empty.
 */
#include "DiagramModelBuilder.h"

#include <algorithm>
#include <utility>

using namespace TableDiagramLoad;

DiagramModelBuilder::DiagramModelBuilder(const QList<QString> &tables)
    : m_tables(tables)
    , m_columns(tables.size())
    , m_foreignKeyColumns(tables.size())
{
    m_indexByName.reserve(tables.size());
    for (qsizetype i = 0; i < tables.size(); ++i) {
        const QByteArray name = tables.at(i).toUtf8();
        // Only the first place of a name that is listed twice goes into the index, so every row
        // for that name lands at its first place.
        if (!m_indexByName.contains(name))
            m_indexByName.insert(name, i);
    }
}

qsizetype DiagramModelBuilder::indexOf(QByteArrayView table) const
{
    // A view on the cell for the lookup: no copy of the name per row.
    return m_indexByName.value(QByteArray::fromRawData(table.data(), table.size()), -1);
}

void DiagramModelBuilder::addColumnRow(QByteArrayView table, QByteArrayView name,
                                       QByteArrayView type, QByteArrayView key)
{
    const qsizetype index = indexOf(table);
    if (index < 0)
        return;
    QList<DiagramColumnInfo> &columns = m_columns[index];
    // Columns beyond maxColumnsPerTable are dropped without notice; a foreign-key name may still
    // refer to them, and then marks nothing.
    if (columns.size() >= Limits::maxColumnsPerTable)
        return;
    columns.append(
        {QString::fromUtf8(name), QString::fromUtf8(type), key == QByteArrayView("PRI"), false});
}

void DiagramModelBuilder::addForeignKeyRow(QByteArrayView table, QByteArrayView column,
                                           QByteArrayView referencedTable,
                                           QByteArrayView referencedColumn)
{
    // Only the columns of listed tables are drawn, so only they need their mark; it is set
    // before any limit, so a column keeps it even when its arrow is not drawn.
    const qsizetype index = indexOf(table);
    if (index < 0)
        return;
    const QString columnName = QString::fromUtf8(column);
    m_foreignKeyColumns[index].append(columnName);
    // Past maxEdges, or with an empty name on either side, the column keeps its mark but no
    // relation is added.
    if (m_relations.size() >= Limits::maxEdges || column.isEmpty() || referencedTable.isEmpty() ||
        referencedColumn.isEmpty())
        return;
    const qsizetype referenced = indexOf(referencedTable);
    // Relations are kept only between listed tables: a reference to a table outside the list gets
    // no arrow.
    if (referenced < 0)
        return;
    m_relations.append({m_tables.at(index), columnName, m_tables.at(referenced),
                        QString::fromUtf8(referencedColumn)});
}

void DiagramModelBuilder::dropColumnRows()
{
    for (QList<DiagramColumnInfo> &columns : m_columns)
        columns.clear();
}

void DiagramModelBuilder::dropForeignKeyRows()
{
    for (QList<QString> &names : m_foreignKeyColumns)
        names.clear();
    m_relations.clear();
}

LayoutModel DiagramModelBuilder::takeModel()
{
    LayoutModel model;
    model.columnsByTable.reserve(m_tables.size());
    for (qsizetype i = 0; i < m_tables.size(); ++i) {
        QList<DiagramColumnInfo> &columns = m_columns[i];
        // Marks are matched by name within the table's kept columns, so a name that has no such
        // column changes nothing.
        for (const QString &name : m_foreignKeyColumns.at(i)) {
            const auto found = std::find_if(
                columns.begin(), columns.end(),
                [&name](const DiagramColumnInfo &column) { return column.name == name; });
            if (found != columns.end())
                found->isForeignKey = true;
        }
        // A name listed twice keeps the columns of its first place.
        if (!model.columnsByTable.contains(m_tables.at(i)))
            model.columnsByTable.insert(m_tables.at(i), std::move(columns));
    }
    // After the exchanges and clears the name index is empty, so any later add call finds no table
    // and is ignored.
    model.tables = std::exchange(m_tables, {});
    model.relations = std::exchange(m_relations, {});
    m_indexByName.clear();
    m_columns.clear();
    m_foreignKeyColumns.clear();
    return model;
}
