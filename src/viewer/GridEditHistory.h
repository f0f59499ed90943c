#pragma once

#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QVariant>

#include <optional>

class EditableSqlModel;

// One level of undo and one of redo for the grid's multi-cell operations (typing into several
// cells, pasting, clearing cells). An undo moves the operation to the redo level and a redo
// moves it back, so the two alternate any number of times and neither loses the other's values.
// Rows an operation appended (a paste running past the last row) are removed by its undo and
// appended again by its redo.
//
// Cells are held as persistent indexes: when rows are removed from the model meanwhile, their
// cells drop out of the history instead of pointing at other rows.
class GridEditHistory final
{
public:
    struct CellSnapshot
    {
        QPersistentModelIndex index;
        QVariant value; // the cell's Qt::EditRole value; invalid for NULL
    };

    // Starts a new undo level (and drops the redo level) before an operation changes `cells`
    // and after it appended `addedRows` (model rows) to the model.
    void record(const EditableSqlModel &model, const QList<QModelIndex> &cells,
                const QList<int> &addedRows = {});
    bool canUndo() const { return m_undo.has_value(); }
    bool canRedo() const { return m_redo.has_value(); }
    void undo(EditableSqlModel &model);
    void redo(EditableSqlModel &model);
    void clear();

private:
    struct Step
    {
        QList<CellSnapshot> cells;              // cells of rows that existed before
        QList<QPersistentModelIndex> addedRows; // first cell of each appended row
        QList<QMap<int, QVariant>> addedValues; // for a redo: the appended rows' values
    };

    static QList<CellSnapshot> snapshot(const QList<CellSnapshot> &cells);
    static void restore(EditableSqlModel &model, const QList<CellSnapshot> &cells);

    std::optional<Step> m_undo;
    std::optional<Step> m_redo;
};
