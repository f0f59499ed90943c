#include "DatabaseTableList.h"

#include "SqlTextHelpers.h"

#include <QDateTime>
#include <QHeaderView>
#include <QIcon>
#include <QTableWidget>

namespace {

enum MetadataColumn { Name, Rows, DataLength, Engine, UpdateTime, Comment, MetadataColumns };

QTableWidgetItem *numberCell(const QString &text)
{
    auto *cell = new QTableWidgetItem(text);
    cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

// Sets the text of an existing cell, or puts `make(text)` there.
template <typename Make>
void setCellText(QTableWidget *list, int row, int column, const QString &text, Make make)
{
    if (QTableWidgetItem *cell = list->item(row, column))
        cell->setText(text);
    else
        list->setItem(row, column, make(text));
}

} // namespace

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
    const QString text = updateTime.toString();
    QDateTime value = QDateTime::fromString(text, Qt::ISODate);
    if (!value.isValid())
        value = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (value.isValid())
        return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return updateTime.isNull() ? QStringLiteral("N/A") : text;
}

QString tableListMetadataQuery(const QString &db)
{
    return QStringLiteral("SELECT TABLE_NAME, TABLE_ROWS, DATA_LENGTH, ENGINE, UPDATE_TIME, "
                          "TABLE_COMMENT FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = "
                          "'%1' ORDER BY TABLE_NAME")
        .arg(escapeSqlStringContents(db));
}

QString tableMetadataQuery(const QString &db, const QString &table)
{
    return QStringLiteral("SELECT TABLE_NAME, TABLE_ROWS, DATA_LENGTH, ENGINE, UPDATE_TIME, "
                          "TABLE_COMMENT FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = "
                          "'%1' AND TABLE_NAME = '%2'")
        .arg(escapeSqlStringContents(db), escapeSqlStringContents(table));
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
    if (!list || list->columnCount() <= 5)
        return;
    QHeaderView *header = list->horizontalHeader();
    header->setStretchLastSection(false);
    const int widths[] = {220, 72, 88, 68, 140, 120};
    for (int column = 0; column < 6; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        list->setColumnWidth(column, widths[column]);
    }
}

void writeTableListRow(QTableWidget *list, int row, const QList<QVariant> &metadata,
                       const QIcon &nameIcon)
{
    auto *name = new QTableWidgetItem(nameIcon, metadata.value(Name).toString());
    list->setItem(row, 0, name);
    list->setItem(row, 1, numberCell(metadata.value(Rows).toString()));
    list->setItem(row, 2, numberCell(tableDataLengthText(metadata.value(DataLength))));
    list->setItem(row, 3, new QTableWidgetItem(metadata.value(Engine).toString()));
    list->setItem(row, 4, new QTableWidgetItem(tableUpdateTimeText(metadata.value(UpdateTime))));
    list->setItem(row, 5, makeCommentCell(metadata.value(Comment).toString()));
}

void updateTableListRowStatistics(QTableWidget *list, int row, const QList<QVariant> &metadata)
{
    if (metadata.size() < MetadataColumns)
        return;
    const auto plainCell = [](const QString &text) {
        return new QTableWidgetItem(text);
    };
    setCellText(list, row, 1, metadata.value(Rows).toString(), numberCell);
    setCellText(list, row, 2, tableDataLengthText(metadata.value(DataLength)), numberCell);
    setCellText(list, row, 4, tableUpdateTimeText(metadata.value(UpdateTime)), plainCell);
    if (QTableWidgetItem *engine = list->item(row, 3))
        engine->setText(metadata.value(Engine).toString());
    if (QTableWidgetItem *comment = list->item(row, 5))
        comment->setText(metadata.value(Comment).toString());
}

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
