/*
 * Reads a database's tables and turns them into rows of the page's six-column table list: name,
 * rows, data length, engine, update time and comment. readTableListing runs SHOW TABLES for the
 * names in server order, then one INFORMATION_SCHEMA query for their metadata, and pairs the two
 * by name. Each pair becomes a set of owned cells, which placeTableListCells later hands to the
 * widget. Number cells carry a sort value so they sort by number, and updateTableListRowStatistics
 * rewrites an existing row in place rather than rebuilding it.
 */
#include "DatabaseTableList.h"

#include "BridgeSession.h"
#include "SqlTextHelpers.h"

#include <QDateTime>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QTableWidget>

namespace {

// The order of the metadata query's SELECT columns. MetadataColumns (6) is also the least size a
// metadata row must have to be used.
enum MetadataColumn { Name, Rows, DataLength, Engine, UpdateTime, Comment, MetadataColumns };

// The number a Rows or Data Length cell sorts by; NULL (a view's) sorts first.
constexpr int kSortValueRole = Qt::UserRole;

// NULL maps to -1, so it sorts below any real count, including 0.
qint64 sortValue(const QVariant &value)
{
    return value.isNull() ? -1 : value.toLongLong();
}

// A right-aligned cell that sorts by the number it shows, not by its text.
class NumberCell final : public QTableWidgetItem
{
public:
    NumberCell(const QString &text, qint64 value)
        : QTableWidgetItem(text, UserType)
    {
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setData(kSortValueRole, value);
    }

    // Against a cell with no sort value, such as a plain text item, the comparison falls back to
    // text. Between number cells, 999 sorts before 1000, where text order would put "1000" first.
    bool operator<(const QTableWidgetItem &other) const override
    {
        const QVariant otherValue = other.data(kSortValueRole);
        if (!otherValue.isValid())
            return QTableWidgetItem::operator<(other);
        return data(kSortValueRole).toLongLong() < otherValue.toLongLong();
    }
};

// Sets the text and sort value of an existing number cell, or puts a new one there.
void setNumberCell(QTableWidget *list, int row, int column, const QString &text, qint64 value)
{
    // Reusing the item keeps its alignment and any selection on that cell.
    if (QTableWidgetItem *cell = list->item(row, column)) {
        cell->setText(text);
        cell->setData(kSortValueRole, value);
    } else {
        list->setItem(row, column, new NumberCell(text, value));
    }
}

} // namespace

// Binary units with two decimals: 1536 gives "1.50 KB". 1048575 stays under mib but rounds to
// "1024.00 KB". NULL converts to 0 and gives "0 B".
QString tableDataLengthText(const QVariant &dataLength)
{
    const qint64 bytes = dataLength.toLongLong();
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = kib * 1024;
    constexpr qint64 gib = mib * 1024;
    if (bytes < kib)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < mib)
        return QString::number(double(bytes) / kib, 'f', 2) + QStringLiteral(" KB");
    if (bytes < gib)
        return QString::number(double(bytes) / mib, 'f', 2) + QStringLiteral(" MB");
    return QString::number(double(bytes) / gib, 'f', 2) + QStringLiteral(" GB");
}

QString tableUpdateTimeText(const QVariant &updateTime)
{
    if (updateTime.isNull())
        return QStringLiteral("N/A");
    const QString text = updateTime.toString();
    // The server's own "yyyy-MM-dd HH:mm:ss" is read as a date and a time: a local date-time
    // would look up the time zone for every row of a list of thousands.
    if (text.size() == 19 && (text.at(10) == u' ' || text.at(10) == u'T')) {
        const QDate date = QDate::fromString(QStringView(text).left(10), Qt::ISODate);
        const QTime time = QTime::fromString(QStringView(text).mid(11), Qt::ISODate);
        if (date.isValid() && time.isValid())
            return date.toString(Qt::ISODate) + u' ' + time.toString(Qt::ISODate);
    }
    // Other forms, such as an ISO date-time with a zone, go through QDateTime. If neither parse
    // succeeds, the server's text is shown unchanged.
    QDateTime value = QDateTime::fromString(text, Qt::ISODate);
    if (!value.isValid())
        value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.isValid())
        return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return text;
}

// The database name enters as an SQL literal through toSqlLiteral. The SELECT order must match
// MetadataColumn, since rows are read by those indexes.
QString tableListMetadataQuery(const QString &db)
{
    return QStringLiteral("SELECT TABLE_NAME, TABLE_ROWS, DATA_LENGTH, ENGINE, UPDATE_TIME, "
                          "TABLE_COMMENT FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = "
                          "%1 ORDER BY TABLE_NAME")
        .arg(toSqlLiteral(db));
}

// The same columns for a single table, so one row can be refreshed with
// updateTableListRowStatistics.
QString tableMetadataQuery(const QString &db, const QString &table)
{
    return QStringLiteral("SELECT TABLE_NAME, TABLE_ROWS, DATA_LENGTH, ENGINE, UPDATE_TIME, "
                          "TABLE_COMMENT FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = "
                          "%1 AND TABLE_NAME = %2")
        .arg(toSqlLiteral(db), toSqlLiteral(table));
}

QList<QList<QVariant>> matchTableMetadata(const QStringList &names,
                                          const QList<QList<QVariant>> &metadata)
{
    // The pointers refer into `metadata`, which outlives this function's use of them. For a
    // duplicated name, the later row replaces the earlier one.
    QHash<QString, const QList<QVariant> *> byName;
    byName.reserve(metadata.size());
    for (const QList<QVariant> &row : metadata) {
        if (row.size() >= MetadataColumns)
            byName.insert(row.at(Name).toString(), &row);
    }
    QList<QList<QVariant>> rows;
    rows.reserve(names.size());
    for (const QString &name : names) {
        const QList<QVariant> *row = byName.value(name);
        // A name with no metadata row gets an empty list, so the result always has the length and
        // order of `names`.
        rows.append(row ? *row : QList<QVariant>());
    }
    return rows;
}

TableListing readTableListing(BridgeSession &session, const QString &db)
{
    TableListing listing;
    const QueryResult tables = session.query(QStringLiteral("SHOW TABLES FROM ") + quoteName(db));
    // endedTransaction is copied before the error check, so the caller learns of it even when the
    // listing fails.
    listing.endedTransaction = tables.endedTransaction;
    if (!tables.error.isEmpty()) {
        listing.error = tables.error;
        return listing;
    }
    listing.names.reserve(tables.rows.size());
    for (const QList<QVariant> &row : tables.rows)
        listing.names.append(row.value(0).toString());
    const QueryResult metadata = session.query(tableListMetadataQuery(db));
    if (!metadata.error.isEmpty()) {
        // On a metadata failure the names are dropped too, so a failed listing carries only its
        // error.
        listing.names.clear();
        listing.error = metadata.error;
        return listing;
    }
    const QList<QList<QVariant>> rows = matchTableMetadata(listing.names, metadata.rows);
    // The cells are held behind a shared_ptr, so copies of the listing share the same cells rather
    // than each owning a set.
    listing.rows = std::make_shared<std::vector<TableListCells>>();
    listing.rows->reserve(rows.size());
    for (const QList<QVariant> &row : rows)
        listing.rows->push_back(makeTableListCells(row));
    return listing;
}

QTableWidgetItem *makeCommentCell(const QString &comment)
{
    auto *cell = new QTableWidgetItem(comment);
    cell->setToolTip(comment);
    cell->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return cell;
}

void applyDatabaseTableListColumnWidths(QTableWidget *list)
{
    // A list with fewer than six columns is left as it is.
    if (!list || list->columnCount() <= 5)
        return;
    QHeaderView *header = list->horizontalHeader();
    header->setStretchLastSection(false);
    // Per-column minimum widths. The header's size hint wins where it is larger.
    const int widths[] = {220, 72, 88, 68, 140, 120};
    // Wide enough for each header's label, and the date column for a whole date, whatever the
    // font: a cut "Data Length" or date would have to be widened by hand on every page.
    const int dateWidth =
        list->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 24;
    for (int column = 0; column < 6; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        int width = qMax(widths[column], header->sectionSizeHint(column));
        if (column == 4)
            width = qMax(width, dateWidth);
        list->setColumnWidth(column, width);
    }
}

// Empty metadata gives six null cells, which placeTableListCells skips. Data length clamps NULL to
// 0, while rows keeps -1.
TableListCells makeTableListCells(const QList<QVariant> &metadata)
{
    TableListCells cells;
    if (metadata.isEmpty())
        return cells;
    cells[0] = std::make_unique<QTableWidgetItem>(metadata.value(Name).toString());
    cells[1] = std::make_unique<NumberCell>(metadata.value(Rows).toString(),
                                            sortValue(metadata.value(Rows)));
    cells[2] = std::make_unique<NumberCell>(tableDataLengthText(metadata.value(DataLength)),
                                            qMax<qint64>(0, sortValue(metadata.value(DataLength))));
    cells[3] = std::make_unique<QTableWidgetItem>(metadata.value(Engine).toString());
    cells[4] = std::make_unique<QTableWidgetItem>(tableUpdateTimeText(metadata.value(UpdateTime)));
    // makeCommentCell returns a raw pointer, so ownership is taken with reset.
    cells[5].reset(makeCommentCell(metadata.value(Comment).toString()));
    return cells;
}

void placeTableListCells(QTableWidget *list, int row, TableListCells &cells, const QIcon &nameIcon)
{
    // A row whose name cell is null is not written at all.
    if (!cells[0])
        return;
    cells[0]->setIcon(nameIcon);
    // release() hands each cell to the widget, leaving the array's entries null.
    for (int column = 0; column < int(cells.size()); ++column)
        list->setItem(row, column, cells[column].release());
}

void writeTableListRow(QTableWidget *list, int row, const QList<QVariant> &metadata,
                       const QIcon &nameIcon)
{
    TableListCells cells = makeTableListCells(metadata);
    placeTableListCells(list, row, cells, nameIcon);
}

void updateTableListRowStatistics(QTableWidget *list, int row, const QList<QVariant> &metadata)
{
    // A short metadata row leaves the table row as it is. The name cell and its icon are never
    // touched here.
    if (metadata.size() < MetadataColumns)
        return;
    setNumberCell(list, row, 1, metadata.value(Rows).toString(), sortValue(metadata.value(Rows)));
    setNumberCell(list, row, 2, tableDataLengthText(metadata.value(DataLength)),
                  qMax<qint64>(0, sortValue(metadata.value(DataLength))));
    const QString updated = tableUpdateTimeText(metadata.value(UpdateTime));
    // The date cell is created if it is missing; the engine and comment cells are only updated
    // when they already exist.
    if (QTableWidgetItem *date = list->item(row, 4))
        date->setText(updated);
    else
        list->setItem(row, 4, new QTableWidgetItem(updated));
    if (QTableWidgetItem *engine = list->item(row, 3))
        engine->setText(metadata.value(Engine).toString());
    if (QTableWidgetItem *comment = list->item(row, 5))
        comment->setText(metadata.value(Comment).toString());
}

// An exact match returns at once, wherever it is. Otherwise the first case-insensitive match is
// returned, or -1. With rows "Users" and "users", searching "users" returns row 1.
int findTableListRow(const QTableWidget *list, const QString &table)
{
    int caseInsensitive = -1;
    for (int row = 0; row < list->rowCount(); ++row) {
        const QTableWidgetItem *name = list->item(row, 0);
        if (!name)
            continue;
        if (name->text() == table)
            return row;
        if (caseInsensitive < 0 && name->text().compare(table, Qt::CaseInsensitive) == 0)
            caseInsensitive = row;
    }
    return caseInsensitive;
}
