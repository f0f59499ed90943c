#pragma once

#include "QueryResult.h"

#include <QAbstractTableModel>

// The rows of one result page as the query tab's grid shows them: every cell as text, bytes read
// as UTF-8, a FLOAT and a YEAR as the digits the server sent (0000, not 0), and SQL NULL as the
// data grid shows it, apart from the empty string. The edit role holds a cell's own text, invalid
// for NULL, for copying. Holds the result as received (a YEAR as its text, as the data grid
// holds it), so a page costs its rows and nothing per cell.
class QueryResultModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit QueryResultModel(QueryResult result, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QueryResult m_result;
};
