/*
 * Serves one result page to a view as a flat table. The constructor takes the result by move and
 * runs keepYearsAsWritten over its rows before any view reads them. Only the root index reports
 * rows and columns. data() turns each cell into text by role, and headerData() gives column names
 * across and row numbers down.
 */
#include "QueryResultModel.h"

#include "NullCellLook.h"
#include "NumberText.h"
#include "SqlColumnTypes.h"

#include <QColor>

namespace {

QString cellText(const QVariant &value)
{
    // Only FLOAT values go through shortestFloatText; every other type uses QVariant's own string
    // conversion.
    if (value.typeId() == QMetaType::Float)
        return shortestFloatText(value.toFloat());
    return value.toString();
}

} // namespace

QueryResultModel::QueryResultModel(QueryResult result, QObject *parent)
    : QAbstractTableModel(parent)
    , m_result(std::move(result))
{
    keepYearsAsWritten(m_result.rows, m_result.columnTypes);
}

int QueryResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_result.rows.size());
}

int QueryResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_result.columns.size());
}

QVariant QueryResultModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const QList<QVariant> &row = m_result.rows.at(index.row());
    // A row shorter than the column list shows an empty string for its missing cells, not the NULL
    // look, because QVariant(QString()) is valid.
    const QVariant value =
        index.column() < row.size() ? row.at(index.column()) : QVariant(QString());
    // An invalid QVariant is SQL NULL: it displays as NullCellLook::text(), while its edit role
    // stays invalid.
    const bool null = !value.isValid();
    switch (role) {
    case Qt::DisplayRole:
        return null ? NullCellLook::text() : cellText(value);
    case Qt::EditRole:
        return null ? QVariant() : QVariant(cellText(value));
    case Qt::ForegroundRole:
        return null ? QVariant(NullCellLook::foreground()) : QVariant();
    default:
        return QVariant();
    }
}

QVariant QueryResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_result.columns.size() ? m_result.columns.at(section)
                                                                 : QVariant();
    // Rows are numbered from 1, so section 0 shows 1.
    return section + 1;
}
