#pragma once

#include "CellValueText.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

// What a text typed or pasted into a cell stands for, or why the cell takes no such text (a
// sentence naming the row and the column, for the user).
struct [[nodiscard]] CellInput
{
    QVariant value;
    QString refusal;

    bool ok() const { return refusal.isEmpty(); }
};

// One page of a table's rows exactly as loaded, and beside them everything the user changed
// and has not saved: pending edits of loaded cells and rows added in the grid. Editing never
// touches the loaded values; only a new page or a committed save replaces them.
//
// The model has the loaded rows first and the inserted rows after them, numbered on without
// gaps. SQL NULL is an invalid QVariant everywhere, distinct from the empty string.
class EditableSqlModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit EditableSqlModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Only Qt::EditRole, only cells inside the model, never while read-only. A write to a loaded
    // cell makes it a pending edit, unless the value is the one loaded (isSameCellValue): then the
    // cell has no pending edit, however it came back to it (an undo, a refused or retyped value).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces the column names, their SQL types as the server describes them (a type left out
    // or empty is unknown) and whether each may hold NULL (a column left out is taken as NOT
    // NULL); rows and pending changes stay.
    void setHeaders(const QList<QString> &headers, const QList<QString> &sqlTypes = {},
                    const QList<bool> &nullable = {});
    // Replaces the loaded page and drops every pending change. A YEAR is kept as the text the
    // server wrote (keepYearsAsWritten): give the headers and their types first.
    void setRecords(const QList<QList<QVariant>> &records);
    // Appends an inserted row whose cells are all NULL (nothing while read-only).
    void addEmptyRow();
    // Drops pending edits and inserted rows.
    void clearChanges();
    // Makes the pending edits the loaded values and drops the inserted rows (a save that
    // inserted rows reloads the page instead).
    void commitChanges();
    // Ends the pending edits a committed save sent (`sent`), except where a cell was edited again
    // since: that newer edit stays pending. Each row of `stored` (model row -> the row's values in
    // column order, as the server holds them after the save) becomes its row's loaded values; a
    // sent cell of a row not in `stored` takes the value sent. Rows no longer loaded are skipped.
    void commitSavedRows(const QMap<QModelIndex, QVariant> &sent,
                         const QMap<int, QList<QVariant>> &stored);
    // Removes one inserted row; the later inserted rows move up. Ignored for other rows, for
    // rows locked by a save and while read-only.
    void removeInsertedRow(int row);
    // Removes loaded rows (deleted on the server); pending edits of the other rows stay.
    void removeRecords(const QList<int> &rows);

    // While a save sends them, the inserted rows that exist now cannot be edited or removed;
    // rows added meanwhile can. After a successful save the locked rows are gone from the
    // table's point of view (inserted) and are removed; after a failed one they are unlocked.
    // The pending edits that exist now are being sent as well: until the save ends, a cell among
    // them keeps a pending edit even when it is given its loaded value again, since that value
    // is what the user wants in the cell once the save has stored the other one.
    void lockInsertedRows();
    void unlockInsertedRows();
    void removeLockedInsertedRows();
    bool isLockedRow(int row) const;

    // While a page is being read the grid takes no edits and no new rows: the page replaces
    // everything when it arrives, so whatever was typed meanwhile would be lost unseen.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly; }

    bool hasChanges() const;
    // True when a pending edit or a value typed into an inserted row exists: inserted rows
    // left blank hold nothing that dropping them would lose.
    bool hasUnsavedValues() const;
    // Pending edits of loaded cells, ordered by row, then column.
    const QMap<QModelIndex, QVariant> &modifiedValues() const { return modified; }
    // Inserted rows by model row: column -> value; a column without entry is NULL.
    const QMap<int, QMap<int, QVariant>> &insertedRows() const { return inserted; }
    // The value the cell had when its page was loaded; invalid outside the loaded rows.
    QVariant originalCellValue(int row, int column) const;
    // What the user gave the cell and has not saved (a pending edit of a loaded cell, a value of
    // a new row's cell), or nothing where it shows its loaded value or is left to its column's
    // default.
    std::optional<QVariant> unsavedValue(const QModelIndex &index) const;
    // Puts back what unsavedValue gave: that value, or for nothing the loaded value (a new row's
    // cell left to its column's default, not NULL). Refused where setData refuses.
    void restoreUnsavedValue(const QModelIndex &index, const std::optional<QVariant> &value);
    // Whether the column holds bytes: decided by its type, or where that is unknown by its
    // loaded values. A NULL cell or a new row's cell is as binary as its column.
    bool isBinaryColumn(int column) const;
    // What a text typed or pasted into a cell of this row (counted from 0; it may be a row yet
    // to be added) and column stands for there, or why the column takes no such text:
    // - an empty text in a column whose type has no empty value (numbers, BIT, dates and times,
    //   YEAR, spatial, JSON, an ENUM without ''), where '' would be stored as 0, a zero date or
    //   an invalid member, or refused, is NULL; where the column is NOT NULL it is refused. A
    //   NULL is copied as an empty cell, and clearing an editor empties it. Text, binary and SET
    //   columns and an ENUM with a '' member keep '';
    // - in a BIT column a number (readBitText), or refused when it is none or too large;
    // - bytes in another binary column (cellValueFromEditText), text elsewhere.
    // Where the column's type or nullability is not known, the text stands as typed.
    CellInput valueFromText(int row, int column, const QString &text) const;
    // The one rule of every road into a cell (typed in one cell or several, pasted as text or in
    // the program's own form, cleared): what `value` stands for in this cell, or why the column
    // takes no such value.
    // - NULL stays NULL where the column may hold it (or its nullability is not known); in a NOT
    //   NULL column it is an emptied cell, as valueFromText reads an empty text: '' where the type
    //   has an empty value, else refused;
    // - a text is read by valueFromText;
    // - bytes (the program's own clipboard form keeps them) are a number in a BIT column, read
    //   from their 0x text (refused when too large for it), and an emptied cell when there are
    //   none; in another binary column they stay bytes; in a column of any other kind they are
    //   read as their 0x text, the text the cell they come from shows;
    // - any other value stands as it is.
    CellInput valueForCell(int row, int column, const QVariant &value) const;
    // The SQL types given with the headers, one per column (empty where unknown).
    const QList<QString> &columnSqlTypes() const { return sqlTypes; }

private:
    QVariant currentValue(int row, int column) const;
    // The reasons for which valueFromText refuses a text, naming the cell.
    QString emptyValueRefusal(int row, int column) const;
    QString bitTextRefusal(int row, int column, const QString &text, const BitText &bit) const;
    void removeAllInsertedRows();
    bool isNotNullColumn(int column) const;
    // Drops the pending edits among `cells` whose value is the loaded one.
    void dropEditsOfLoadedValues(const QList<QModelIndex> &cells);
    void announceCellsChanged(const QList<QModelIndex> &cells);

    QList<QString> headers;
    QList<QString> sqlTypes;
    QList<bool> nullable;
    QList<QList<QVariant>> records;
    QMap<QModelIndex, QVariant> modified;
    QMap<int, QMap<int, QVariant>> inserted;
    int lockedInsertedRows = 0;    // the first ones of `inserted`
    QSet<QModelIndex> savingCells; // the pending edits a running save sends
    bool readOnly = false;
};
