#include "QueryResultModel.h"

#include "NumberText.h"

QueryResultModel::QueryResultModel(QueryResult result, QObject *parent)
    : QAbstractTableModel(parent)
    , m_result(std::move(result))
{}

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
    if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const QList<QVariant> &row = m_result.rows.at(index.row());
    if (index.column() >= row.size())
        return QString();
    const QVariant &value = row.at(index.column());
    if (value.typeId() == QMetaType::Float)
        return shortestFloatText(value.toFloat());
    return value.toString();
}

QVariant QueryResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_result.columns.size() ? m_result.columns.at(section)
                                                                 : QVariant();
    return section + 1;
}
