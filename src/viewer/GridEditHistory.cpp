/*
 * Keeps one undo step and one redo step for multi-cell grid changes. record stores each changed
 * cell's prior value and the rows the change appended. undo saves the present values as the redo
 * step, then restores the old ones and removes those rows; redo does the reverse and appends the
 * rows again.
 */
#include "GridEditHistory.h"

#include "EditableSqlModel.h"

#include <QSet>

#include <algorithm>
#include <functional>

void GridEditHistory::record(const EditableSqlModel &model, const QList<QModelIndex> &cells,
                             const QList<int> &addedRows)
{
    Step step;
    // Cells of appended rows are skipped, because undo removes those rows whole instead of
    // restoring them.
    const QSet<int> added(addedRows.cbegin(), addedRows.cend());
    for (const QModelIndex &cell : cells) {
        if (cell.isValid() && !added.contains(cell.row()))
            step.cells.append({cell, model.data(cell, Qt::EditRole)});
    }
    for (const int row : addedRows)
        step.addedRows.append(model.index(row, 0));
    m_undo = std::move(step);
    // A new change leaves the old redo step with nothing to follow, so it is dropped.
    m_redo.reset();
}

QList<GridEditHistory::CellSnapshot> GridEditHistory::snapshot(const QList<CellSnapshot> &cells)
{
    QList<CellSnapshot> current;
    for (const CellSnapshot &cell : cells) {
        if (cell.index.isValid())
            current.append({cell.index, cell.index.data(Qt::EditRole)});
    }
    return current;
}

void GridEditHistory::restore(EditableSqlModel &model, const QList<CellSnapshot> &cells)
{
    for (const CellSnapshot &cell : cells) {
        if (cell.index.isValid())
            model.setData(cell.index, cell.value, Qt::EditRole);
    }
}

void GridEditHistory::undo(EditableSqlModel &model)
{
    if (!m_undo)
        return;
    Step redo;
    redo.cells = snapshot(m_undo->cells);
    QList<int> rows;
    for (const QPersistentModelIndex &row : std::as_const(m_undo->addedRows)) {
        if (!row.isValid())
            continue;
        rows.append(row.row());
        // An appended row's values are read before it is removed, so that redo can append it again
        // with them; rows already gone are skipped.
        redo.addedValues.append(model.insertedRows().value(row.row()));
    }
    restore(model, m_undo->cells);
    // From the last row up, so that no removal moves a row still to be removed.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    // For example, with rows 7 and 9, removing 7 first would shift row 9 to 8.
    for (const int row : std::as_const(rows))
        model.removeInsertedRow(row);
    m_undo.reset();
    m_redo = std::move(redo);
}

void GridEditHistory::redo(EditableSqlModel &model)
{
    if (!m_redo)
        return;
    Step undo;
    undo.cells = snapshot(m_redo->cells);
    restore(model, m_redo->cells);
    for (const QMap<int, QVariant> &values : std::as_const(m_redo->addedValues)) {
        model.addEmptyRow();
        // addEmptyRow appends, so the new row is the last one: a rowCount of 10 gives row 9, whose
        // index lets the next undo remove it.
        const int row = model.rowCount() - 1;
        for (auto value = values.constBegin(); value != values.constEnd(); ++value)
            model.setData(model.index(row, value.key()), value.value(), Qt::EditRole);
        undo.addedRows.append(model.index(row, 0));
    }
    m_redo.reset();
    m_undo = std::move(undo);
}

void GridEditHistory::clear()
{
    m_undo.reset();
    m_redo.reset();
}
