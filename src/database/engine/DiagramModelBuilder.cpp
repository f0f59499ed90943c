/*
 * Builds the diagram model from streamed metadata rows. The constructor indexes the listed table
 * names by their UTF-8 bytes. Column rows then fill each table's list up to a cap, and foreign-key
 * rows mark columns and add relations up to another cap. takeModel() hands everything over and
 * empties the builder. Column rows must come first for the marks to land, and each drop method
 * undoes one statement's rows.
 */
#include "DiagramModelBuilder.h"

#include <QAnyStringView>
#include <QUtf8StringView>

#include <algorithm>
#include <utility>

using namespace TableDiagramLoad;

namespace {

QByteArray rawBytes(QByteArrayView view)
{
    // For a lookup only: no copy of the cell.
    return QByteArray::fromRawData(view.data(), view.size());
}

} // namespace

DiagramModelBuilder::DiagramModelBuilder(const QList<QString> &tables)
    : m_tables(tables)
    , m_columns(tables.size())
{
    // All names go into one buffer before any view is taken, since appending can reallocate the
    // buffer and would leave earlier views dangling.
    QList<qsizetype> ends;
    ends.reserve(tables.size());
    for (const QString &name : tables) {
        m_utf8Names += name.toUtf8();
        ends.append(m_utf8Names.size());
    }
    // The views point into m_utf8Names, which is not changed from here on.
    m_indexByName.reserve(tables.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < ends.size(); ++i) {
        const QByteArrayView name(m_utf8Names.constData() + start, ends.at(i) - start);
        // A duplicate name keeps its first position, e.g. tables [a, b, a] map a to 0 and b to 1,
        // and position 2 is never found by indexOf.
        if (!m_indexByName.contains(name))
            m_indexByName.insert(name, i);
        start = ends.at(i);
    }
}

qsizetype DiagramModelBuilder::indexOf(QByteArrayView table) const
{
    return m_indexByName.value(table, -1);
}

DiagramColumnInfo *DiagramModelBuilder::findColumn(qsizetype tableIndex, QByteArrayView name)
{
    QList<DiagramColumnInfo> &columns = m_columns[tableIndex];
    const QUtf8StringView utf8(name.data(), name.size());
    const auto found =
        std::find_if(columns.begin(), columns.end(), [utf8](const DiagramColumnInfo &column) {
            // Case-sensitive, and it compares the stored UTF-16 name with the UTF-8 cell without
            // converting the cell.
            return QAnyStringView::equal(column.name, utf8);
        });
    return found != columns.end() ? &*found : nullptr;
}

QString DiagramModelBuilder::columnName(qsizetype tableIndex, QByteArrayView name)
{
    const DiagramColumnInfo *column = findColumn(tableIndex, name);
    return column ? column->name : QString::fromUtf8(name);
}

QString DiagramModelBuilder::typeText(QByteArrayView type)
{
    const auto known = m_typeTexts.constFind(rawBytes(type));
    if (known != m_typeTexts.cend())
        return *known;
    const QString text = QString::fromUtf8(type);
    // The key is a deep copy, since a stored hash key must not point into the cell the way the
    // rawBytes lookup key does.
    m_typeTexts.insert(type.toByteArray(), text);
    return text;
}

void DiagramModelBuilder::addColumnRow(QByteArrayView table, QByteArrayView name,
                                       QByteArrayView type, QByteArrayView key)
{
    const qsizetype index = indexOf(table);
    if (index < 0)
        return;
    QList<DiagramColumnInfo> &columns = m_columns[index];
    // Rows past the cap are dropped silently, so the table keeps its first maxColumnsPerTable
    // columns in row order.
    if (columns.size() >= Limits::maxColumnsPerTable)
        return;
    // Only a key of exactly "PRI" marks a primary key; the foreign-key mark stays false until a
    // foreign-key row names the column.
    columns.append({QString::fromUtf8(name), typeText(type), key == QByteArrayView("PRI"), false});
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
    DiagramColumnInfo *known = findColumn(index, column);
    if (known)
        known->isForeignKey = true;
    // Empty cells (SQL NULL) give no arrow, and neither does any row once maxEdges relations
    // exist.
    if (m_relations.size() >= Limits::maxEdges || column.isEmpty() || referencedTable.isEmpty() ||
        referencedColumn.isEmpty())
        return;
    const qsizetype referenced = indexOf(referencedTable);
    // A referenced table outside the list gets no arrow, but the referencing column keeps its
    // mark.
    if (referenced < 0)
        return;
    // Stored column names are reused where they exist, so the same text is not converted again.
    m_relations.append({m_tables.at(index), known ? known->name : QString::fromUtf8(column),
                        m_tables.at(referenced), columnName(referenced, referencedColumn)});
}

void DiagramModelBuilder::dropColumnRows()
{
    for (QList<DiagramColumnInfo> &columns : m_columns)
        columns.clear();
}

void DiagramModelBuilder::dropForeignKeyRows()
{
    for (QList<DiagramColumnInfo> &columns : m_columns) {
        for (DiagramColumnInfo &column : columns)
            column.isForeignKey = false;
    }
    m_relations.clear();
}

LayoutModel DiagramModelBuilder::takeModel()
{
    LayoutModel model;
    model.columnsByTable.reserve(m_tables.size());
    for (qsizetype i = 0; i < m_tables.size(); ++i) {
        // A name listed twice keeps the columns of its first place.
        if (!model.columnsByTable.contains(m_tables.at(i)))
            model.columnsByTable.insert(m_tables.at(i), std::move(m_columns[i]));
    }
    model.tables = std::exchange(m_tables, {});
    model.relations = std::exchange(m_relations, {});
    m_indexByName.clear();
    m_utf8Names.clear();
    m_columns.clear();
    m_typeTexts.clear();
    return model;
}
