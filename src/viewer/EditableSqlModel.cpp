/*
 * Serves a grid whose first rows are loaded records and whose following rows are newly inserted
 * ones, with all pending edits kept beside the data rather than in it. Edits to loaded rows sit in
 * `modified`, keyed by cell index, while `records` keeps the loaded values until commitChanges or
 * commitSavedRows write the edits into it; clearChanges throws them away instead. Inserted rows
 * are column→value maps in `inserted`, keyed by row numbers that continue right after the last
 * record. For a save, lockInsertedRows freezes the inserted rows present at that moment and notes
 * the edited cells in `savingCells`; unlockInsertedRows or removeLockedInsertedRows release that
 * lock. valueForCell and valueFromText turn typed or pasted input into cell values, or into
 * refusal text for input the column cannot hold.
 */
#include "EditableSqlModel.h"

#include "CellValueText.h"
#include "NullCellLook.h"
#include "SqlColumnTypes.h"

#include <QColor>

#include <algorithm>
#include <functional>

namespace {

// Semi-transparent backgrounds: the first covers every cell of an inserted row, the second each
// edited cell of a loaded row.
const QColor kInsertedRowTint(40, 40, 100, 100);
const QColor kEditedCellTint(40, 100, 40, 100);

} // namespace

EditableSqlModel::EditableSqlModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

int EditableSqlModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Inserted rows are numbered after the records, so with 10 records and 2 inserted rows the
    // grid has 12 rows and the inserted ones are rows 10 and 11.
    return static_cast<int>(records.size() + inserted.size());
}

int EditableSqlModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return static_cast<int>(headers.size());
}

QVariant EditableSqlModel::currentValue(int row, int column) const
{
    if (row < records.size()) {
        // A pending edit wins over the loaded value.
        const auto edit = modified.constFind(index(row, column));
        if (edit != modified.constEnd())
            return edit.value();
        return records[row].value(column);
    }
    // value() yields an invalid QVariant for an inserted row or column with nothing typed yet, so
    // such a cell reads as NULL.
    return inserted.value(row).value(column);
}

QVariant EditableSqlModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return cellDisplayText(currentValue(row, index.column()));
    case Qt::EditRole:
        return currentValue(row, index.column());
    case Qt::ForegroundRole:
        // An invalid QVariant stands for SQL NULL here, so such cells take the NULL foreground
        // from NullCellLook.
        if (!currentValue(row, index.column()).isValid())
            return NullCellLook::foreground();
        return QVariant();
    case Qt::BackgroundRole:
        // The inserted-row tint is checked first; edits in inserted rows are not kept in
        // `modified`, so only loaded rows get the edited tint.
        if (row >= records.size())
            return kInsertedRowTint;
        if (modified.contains(index))
            return kEditedCellTint;
        return QVariant();
    default:
        return QVariant();
    }
}

bool EditableSqlModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // A stale index (a selection kept across a page change) must not create a phantom row.
    if (readOnly || role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) ||
        isLockedRow(index.row()))
        return false;
    // Typing a loaded cell's original value back removes its edit, so the cell reads as unchanged
    // again. While the cell is part of a running save this does not apply: if 5 was loaded and 7
    // is being saved, typing 5 again stays an edit, because the server will hold 7 once the save
    // succeeds.
    if (index.row() < records.size()) {
        if (!savingCells.contains(index) &&
            isSameCellValue(value, records[index.row()].value(index.column())))
            modified.remove(index);
        else
            modified.insert(index, value);
    } else
        inserted[index.row()].insert(index.column(), value);
    emit dataChanged(index, index);
    return true;
}

QVariant EditableSqlModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section >= 0 && section < headers.size())
            return headers[section];
        return QVariant();
    }
    // Vertical headers count rows from 1, and inserted rows continue that count.
    return section + 1;
}

Qt::ItemFlags EditableSqlModel::flags(const QModelIndex &index) const
{
    // Read-only models and locked rows, meaning inserted rows under a running save, lose the
    // editable flag.
    if (readOnly || !index.isValid() || isLockedRow(index.row()))
        return QAbstractTableModel::flags(index);
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// The three lists are indexed by column; the lookups elsewhere use value(), so a column past their
// end reads as an empty type and as not nullable.
void EditableSqlModel::setHeaders(const QList<QString> &newHeaders,
                                  const QList<QString> &newSqlTypes, const QList<bool> &newNullable)
{
    beginResetModel();
    headers = newHeaders;
    sqlTypes = newSqlTypes;
    nullable = newNullable;
    endResetModel();
}

void EditableSqlModel::setRecords(const QList<QList<QVariant>> &newRecords)
{
    beginResetModel();
    records = newRecords;
    // keepYearsAsWritten reads the current sqlTypes, so setHeaders has to run before setRecords
    // for the new page's column types to apply.
    keepYearsAsWritten(records, sqlTypes);
    // A new page drops every pending edit, inserted row, save lock and saving cell.
    modified.clear();
    inserted.clear();
    lockedInsertedRows = 0;
    savingCells.clear();
    endResetModel();
}

void EditableSqlModel::addEmptyRow()
{
    if (readOnly)
        return;
    // The new row takes the next free row number, which keeps inserted row keys contiguous after
    // the records.
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    // The empty map makes every cell of the row NULL; hasChanges counts such a row, but
    // hasUnsavedValues does not until a cell is typed.
    inserted.insert(row, {});
    endInsertRows();
}

void EditableSqlModel::removeAllInsertedRows()
{
    if (inserted.isEmpty())
        return;
    const int first = static_cast<int>(records.size());
    // With 10 records and 3 inserted rows, rows 10 to 12 are removed.
    beginRemoveRows(QModelIndex(), first, first + static_cast<int>(inserted.size()) - 1);
    inserted.clear();
    lockedInsertedRows = 0;
    endRemoveRows();
}

void EditableSqlModel::announceCellsChanged(const QList<QModelIndex> &cells)
{
    for (const QModelIndex &cell : cells) {
        if (checkIndex(cell, CheckIndexOption::IndexIsValid))
            emit dataChanged(cell, cell);
    }
}

void EditableSqlModel::clearChanges()
{
    removeAllInsertedRows();
    // The keys are copied before clearing so those cells can be repainted afterwards with their
    // loaded values.
    const QList<QModelIndex> edited = modified.keys();
    modified.clear();
    announceCellsChanged(edited);
}

void EditableSqlModel::commitChanges()
{
    // Inserted rows are dropped, not turned into records; only the edits of loaded rows are
    // written into `records`.
    removeAllInsertedRows();
    QList<QModelIndex> folded;
    for (auto edit = modified.constBegin(); edit != modified.constEnd(); ++edit) {
        const QModelIndex &cell = edit.key();
        // Indexes that fall outside the current records are skipped rather than written.
        if (!cell.isValid() || cell.row() >= records.size())
            continue;
        QList<QVariant> &record = records[cell.row()];
        if (cell.column() >= record.size())
            continue;
        record[cell.column()] = edit.value();
        folded.append(cell);
    }
    modified.clear();
    announceCellsChanged(folded);
}

void EditableSqlModel::commitSavedRows(const QMap<QModelIndex, QVariant> &sent,
                                       const QMap<int, QList<QVariant>> &stored)
{
    // Only rows read back whose length matches the record are taken; a row with a different column
    // count keeps its own values.
    savingCells.clear();
    // The rows read again, as the grid holds values (a YEAR as its text).
    QMap<int, QList<QVariant>> readAgain;
    for (auto row = stored.constBegin(); row != stored.constEnd(); ++row) {
        if (row.key() >= 0 && row.key() < records.size() &&
            row.value().size() == records[row.key()].size())
            readAgain.insert(row.key(), row.value());
    }
    // A QMap's values() come in key order, the same order in which readAgain is walked below, so
    // values[next] always belongs to row.key().
    QList<QList<QVariant>> values = readAgain.values();
    keepYearsAsWritten(values, sqlTypes);

    QList<QModelIndex> changed;
    for (auto value = sent.constBegin(); value != sent.constEnd(); ++value) {
        const QModelIndex &cell = value.key();
        // Indexes of another model, or past the records, are ignored.
        if (!cell.isValid() || cell.model() != this || cell.row() >= records.size())
            continue;
        QList<QVariant> &record = records[cell.row()];
        if (cell.column() >= record.size())
            continue;
        // A row that was read back gets the server's whole row below; for any other row, the value
        // that was sent becomes the loaded value.
        if (!readAgain.contains(cell.row()))
            record[cell.column()] = value.value();
        const auto pending = modified.find(cell);
        // A pending edit is dropped only when it still equals the sent value; if 7 was sent and 9
        // was typed during the save, the 9 stays pending.
        if (pending != modified.end() && isSameCellValue(pending.value(), value.value()))
            modified.erase(pending);
        changed.append(cell);
    }
    announceCellsChanged(changed);
    // The position in `values` moves in step with the walk over readAgain.
    qsizetype next = 0;
    for (auto row = readAgain.constBegin(); row != readAgain.constEnd(); ++row, ++next) {
        records[row.key()] = values[next];
        // The whole row is announced, since every one of its columns may have changed on the
        // server.
        if (columnCount() > 0)
            emit dataChanged(index(row.key(), 0), index(row.key(), columnCount() - 1));
    }
    // An edit made meanwhile that gave a cell the value the server now holds changes nothing.
    dropEditsOfLoadedValues(sent.keys());
}

// Compares each cell's pending value with the loaded value in `records`; where they match, the
// edit changes nothing and is removed and repainted.
void EditableSqlModel::dropEditsOfLoadedValues(const QList<QModelIndex> &cells)
{
    QList<QModelIndex> dropped;
    for (const QModelIndex &cell : cells) {
        const auto edit = modified.find(cell);
        if (edit != modified.end() &&
            isSameCellValue(edit.value(), originalCellValue(cell.row(), cell.column()))) {
            modified.erase(edit);
            dropped.append(cell);
        }
    }
    announceCellsChanged(dropped);
}

void EditableSqlModel::removeRecords(const QList<int> &rows)
{
    // Rows are removed highest first and without repeats, so removing one row never shifts a row
    // still waiting to be removed; {2, 5, 2} becomes 5, 2.
    QList<int> descending = rows;
    std::sort(descending.begin(), descending.end(), std::greater<int>());
    descending.erase(std::unique(descending.begin(), descending.end()), descending.end());
    for (const int row : std::as_const(descending)) {
        if (row < 0 || row >= records.size())
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        records.removeAt(row);
        QMap<QModelIndex, QVariant> edits;
        // Edits on the removed row disappear; edits below it move up one row, with new indexes
        // built by createIndex for this model.
        for (auto edit = modified.constBegin(); edit != modified.constEnd(); ++edit) {
            const int editRow = edit.key().row();
            if (editRow != row)
                edits.insert(
                    createIndex(editRow > row ? editRow - 1 : editRow, edit.key().column()),
                    edit.value());
        }
        modified = std::move(edits);
        QMap<int, QMap<int, QVariant>> renumbered;
        // Every inserted row follows the records, so each inserted key moves down one.
        for (auto it = inserted.constBegin(); it != inserted.constEnd(); ++it)
            renumbered.insert(it.key() - 1, it.value());
        inserted = std::move(renumbered);
        endRemoveRows();
    }
}

void EditableSqlModel::lockInsertedRows()
{
    // Only the inserted rows present now are locked; rows added during the save come after them
    // and stay editable.
    lockedInsertedRows = static_cast<int>(inserted.size());
    savingCells = QSet<QModelIndex>(modified.keyBegin(), modified.keyEnd());
}

void EditableSqlModel::unlockInsertedRows()
{
    lockedInsertedRows = 0;
    // Edits typed during the save that equal the loaded value were kept by setData only because of
    // the save; once it is released they are dropped.
    const QList<QModelIndex> sent = savingCells.values();
    savingCells.clear();
    dropEditsOfLoadedValues(sent);
}

void EditableSqlModel::removeLockedInsertedRows()
{
    if (lockedInsertedRows == 0)
        return;
    // The locked rows are the first lockedInsertedRows after the records; later inserted rows move
    // down. With 10 records, 2 locked rows and one row added at key 12, rows 10 and 11 go and the
    // added row becomes 10.
    const int first = static_cast<int>(records.size());
    beginRemoveRows(QModelIndex(), first, first + lockedInsertedRows - 1);
    QMap<int, QMap<int, QVariant>> renumbered;
    for (auto it = inserted.constBegin(); it != inserted.constEnd(); ++it) {
        if (it.key() >= first + lockedInsertedRows)
            renumbered.insert(it.key() - lockedInsertedRows, it.value());
    }
    inserted = std::move(renumbered);
    lockedInsertedRows = 0;
    endRemoveRows();
}

void EditableSqlModel::setReadOnly(bool readOnlyNow)
{
    readOnly = readOnlyNow;
}

bool EditableSqlModel::isLockedRow(int row) const
{
    // With 10 records and 2 locked rows, rows 10 and 11 are locked.
    return row >= records.size() && row < records.size() + lockedInsertedRows;
}

void EditableSqlModel::removeInsertedRow(int row)
{
    // Refused for loaded rows, locked rows and read-only models; inserted rows after the removed
    // one move down one.
    if (readOnly || !inserted.contains(row) || isLockedRow(row))
        return;
    beginRemoveRows(QModelIndex(), row, row);
    QMap<int, QMap<int, QVariant>> renumbered;
    for (auto it = inserted.constBegin(); it != inserted.constEnd(); ++it) {
        if (it.key() < row)
            renumbered.insert(it.key(), it.value());
        else if (it.key() > row)
            renumbered.insert(it.key() - 1, it.value());
    }
    inserted = std::move(renumbered);
    endRemoveRows();
}

bool EditableSqlModel::hasChanges() const
{
    // Also true for an added row with nothing typed, which hasUnsavedValues below ignores.
    return !modified.isEmpty() || !inserted.isEmpty();
}

bool EditableSqlModel::hasUnsavedValues() const
{
    if (!modified.isEmpty())
        return true;
    for (const QMap<int, QVariant> &row : inserted) {
        if (!row.isEmpty())
            return true;
    }
    return false;
}

QVariant EditableSqlModel::originalCellValue(int row, int column) const
{
    if (row < 0 || row >= records.size() || column < 0)
        return QVariant();
    return records[row].value(column);
}

// std::nullopt means the cell has no pending value, while an optional holding an invalid QVariant
// is a pending NULL; restoreUnsavedValue takes either form back.
std::optional<QVariant> EditableSqlModel::unsavedValue(const QModelIndex &index) const
{
    if (!index.isValid())
        return std::nullopt;
    if (index.row() < records.size()) {
        const auto edit = modified.constFind(index);
        return edit == modified.constEnd() ? std::nullopt : std::optional(edit.value());
    }
    const auto row = inserted.constFind(index.row());
    if (row == inserted.constEnd() || !row->contains(index.column()))
        return std::nullopt;
    return row->value(index.column());
}

void EditableSqlModel::restoreUnsavedValue(const QModelIndex &index,
                                           const std::optional<QVariant> &value)
{
    if (value) {
        setData(index, *value, Qt::EditRole);
        return;
    }
    // Same guards as setData. With no value, the pending entry is removed, so the cell shows its
    // loaded value again, or NULL in an inserted row.
    if (readOnly || !checkIndex(index, CheckIndexOption::IndexIsValid) || isLockedRow(index.row()))
        return;
    if (index.row() < records.size())
        modified.remove(index);
    else if (const auto row = inserted.find(index.row()); row != inserted.end())
        row->remove(index.column());
    emit dataChanged(index, index);
}

// A declared type decides; without one, the column counts as binary if any loaded cell holds
// bytes.
bool EditableSqlModel::isBinaryColumn(int column) const
{
    const QString sqlType = sqlTypes.value(column);
    if (!sqlType.isEmpty())
        return isBinarySqlType(sqlType);
    return std::any_of(records.cbegin(), records.cend(), [column](const QList<QVariant> &record) {
        return isBinaryCellValue(record.value(column));
    });
}

CellInput EditableSqlModel::valueFromText(int row, int column, const QString &text) const
{
    const QString &type = sqlTypes.value(column);
    // Empty text in a type that has no empty value becomes NULL if the column allows it; in a NOT
    // NULL column it is refused. A column whose nullability is unknown gets no refusal here and
    // falls through to the plain conversion.
    if (text.isEmpty() && sqlTypeHasNoEmptyValue(type)) {
        if (nullable.value(column))
            return {QVariant(), QString()};
        const QString refusal = emptyValueRefusal(row, column);
        if (!refusal.isEmpty())
            return {QVariant(), refusal};
    }
    // BIT text is parsed against the column's width and stored as the parsed bytes.
    if (!text.isEmpty() && sqlTypeName(type) == QLatin1String("bit")) {
        const BitText bit = readBitText(text, bitTypeWidth(type));
        if (!bit.ok())
            return {QVariant(), bitTextRefusal(row, column, text, bit)};
        return {bit.bytes, QString()};
    }
    return {cellValueFromEditText(text, isBinaryColumn(column)), QString()};
}

CellInput EditableSqlModel::valueForCell(int row, int column, const QVariant &value) const
{
    // NULL in a NOT NULL column goes through the empty-text path, so a type that has an empty
    // value gets the value of empty text instead of NULL.
    if (!value.isValid()) {
        if (isNotNullColumn(column))
            return valueFromText(row, column, QString());
        return {QVariant(), QString()};
    }
    // A string value is treated like text typed into the cell.
    if (value.typeId() == QMetaType::QString)
        return valueFromText(row, column, value.toString());
    if (isBinaryCellValue(value)) {
        // Bytes are what a binary or BIT cell holds; in a column of another kind they are the
        // text such a cell shows (0x41), as its plain-text copy would be.
        if (!isBinaryColumn(column))
            return valueFromText(row, column, cellEditText(value));
        // Empty bytes in a binary column are handled like empty text, so the NULL and NOT NULL
        // rules above apply.
        if (value.toByteArray().isEmpty())
            return valueFromText(row, column, QString());
        // Bytes given to a BIT column are read again through their edit text, so they are checked
        // against the column's width.
        if (sqlTypeName(sqlTypes.value(column)) == QLatin1String("bit"))
            return valueFromText(row, column, cellEditText(value));
    }
    return {value, QString()};
}

bool EditableSqlModel::isNotNullColumn(int column) const
{
    // Columns past the end of the nullable list never count as NOT NULL.
    return column >= 0 && column < nullable.size() && !nullable[column];
}

QString EditableSqlModel::emptyValueRefusal(int row, int column) const
{
    if (!isNotNullColumn(column))
        return QString();
    // Row numbers are shown from 1, as in the grid's row header.
    return QStringLiteral("Row %1, column '%2' cannot be empty: the column is NOT NULL, and its "
                          "type %3 has no empty value.")
        .arg(row + 1)
        .arg(headers.value(column), sqlTypes.value(column));
}

QString EditableSqlModel::bitTextRefusal(int row, int column, const QString &text,
                                         const BitText &bit) const
{
    // A pasted text may be long, or several lines.
    constexpr qsizetype kShownCharacters = 24;
    // simplified() folds the newlines and runs of spaces into single spaces before the text is cut
    // to 24 characters plus "...".
    QString shown = text.simplified();
    if (shown.size() > kShownCharacters)
        shown = shown.left(kShownCharacters) + QStringLiteral("...");
    const QString &type = sqlTypes.value(column);
    const QString cell =
        QStringLiteral("Row %1, column '%2'").arg(row + 1).arg(headers.value(column));
    if (bit.problem == BitText::Problem::TooLarge) {
        // The width is clamped to 1..64, and 64 is handled on its own because shifting a quint64
        // by 64 is undefined; a width of 8 gives 255.
        const int width = std::clamp(bitTypeWidth(type), 1, 64);
        const quint64 largest = width == 64 ? ~quint64(0) : (quint64(1) << width) - 1;
        return QStringLiteral("%1 cannot hold %2: its type %3 holds numbers up to %4.")
            .arg(cell, shown, type, QString::number(largest));
    }
    return QStringLiteral("%1 cannot hold '%2': its type %3 takes a number, written as 0x..., "
                          "b'...' or in decimal digits.")
        .arg(cell, shown, type);
}
