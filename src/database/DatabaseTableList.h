#pragma once

#include "UserTransaction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <memory>
#include <vector>

class BridgeSession;
class QIcon;
class QTableWidget;
class QTableWidgetItem;

// The table list of a database page: one row per table with the columns Name, Rows, Data
// Length, Engine, Modified Date and Comment, filled from INFORMATION_SCHEMA.TABLES rows of the
// shape TABLE_NAME, TABLE_ROWS, DATA_LENGTH, ENGINE, UPDATE_TIME, TABLE_COMMENT.

// "n B" below 1 KiB, else the size in KB, MB or GB with two decimals. NULL counts as 0.
QString tableDataLengthText(const QVariant &dataLength);
// "yyyy-MM-dd HH:mm:ss" for a date-time the server sent; "N/A" for NULL; other text unchanged.
QString tableUpdateTimeText(const QVariant &updateTime);

// The metadata of every table of `db`, and of one table.
QString tableListMetadataQuery(const QString &db);
QString tableMetadataQuery(const QString &db, const QString &table);

// The six cells of one row of the list, made before they join it. Cells hold no icon, so that
// they can be made, and thrown away, on any thread; all null for a table without metadata.
using TableListCells = std::array<std::unique_ptr<QTableWidgetItem>, 6>;
TableListCells makeTableListCells(const QList<QVariant> &metadata);

// What a page shows of a database: the tables in the server's order (SHOW TABLES) and, for
// each, the cells of its row (no cells when information_schema does not list it). The cells
// are made where the listing is read, off the GUI thread; they go to the first list that
// takes them.
struct [[nodiscard]] TableListing
{
    QStringList names;
    std::shared_ptr<std::vector<TableListCells>> rows; // one per name
    QString error; // why nothing could be read; empty on success
    // The read opened the connection again, and the session that ended held the user's
    // transaction.
    EndedUserTransaction endedTransaction;

    bool ok() const { return error.isEmpty(); }
};

// Pairs every listed name with the metadata row of exactly that name (rows with fewer than six
// values are ignored).
QList<QList<QVariant>> matchTableMetadata(const QStringList &names,
                                          const QList<QList<QVariant>> &metadata);
// Both statements, on a connection held as one unit. A failure of either is the listing's.
TableListing readTableListing(BridgeSession &session, const QString &db);

// A new comment cell (the caller owns it): the text, also as tool tip, left-aligned.
QTableWidgetItem *makeCommentCell(const QString &comment);
// Starting widths for the six columns (220, 72, 88, 68, 140, 120, or more where a header or a
// date needs it), each resizable; nothing for fewer columns.
void applyDatabaseTableListColumnWidths(QTableWidget *list);

// Replaces the six cells of `row` with the given metadata row; the name cell gets `nameIcon`.
// The Rows and Data Length cells sort by their numbers, not their texts.
void writeTableListRow(QTableWidget *list, int row, const QList<QVariant> &metadata,
                       const QIcon &nameIcon);
// The same with cells made beforehand, which the list takes over; nothing for no cells.
void placeTableListCells(QTableWidget *list, int row, TableListCells &cells, const QIcon &nameIcon);
// Brings the Rows, Data Length and Modified Date cells of `row` up to date from a fresh metadata
// row, and Engine and Comment where the row has those cells; the name stays as it is.
void updateTableListRowStatistics(QTableWidget *list, int row, const QList<QVariant> &metadata);

// The row of `table`: its exact name, else the first name equal to it ignoring case; -1.
int findTableListRow(const QTableWidget *list, const QString &table);
