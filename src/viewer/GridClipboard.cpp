#include "GridClipboard.h"

#include "CellValueText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QStringList>

namespace {

const QString kGridMimeType = QStringLiteral("application/x-vadrel-cell-grid");
const QString kHexKey = QStringLiteral("hex");

QJsonValue cellToJson(const QVariant &value)
{
    if (!value.isValid())
        return QJsonValue(QJsonValue::Null);
    if (isBinaryCellValue(value))
        return QJsonObject{{kHexKey, QString::fromLatin1(value.toByteArray().toHex())}};
    return cellEditText(value);
}

QVariant cellFromJson(const QJsonValue &value)
{
    if (value.isNull())
        return QVariant();
    if (value.isObject())
        return QByteArray::fromHex(value.toObject().value(kHexKey).toString().toLatin1());
    return value.toString();
}

CellGrid gridFromJson(const QByteArray &json)
{
    CellGrid grid;
    for (const QJsonValue &row : QJsonDocument::fromJson(json).array()) {
        QList<QVariant> cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cellFromJson(cell));
        grid.append(cells);
    }
    return grid;
}

} // namespace

QList<QList<QString>> parseClipboardGrid(const QString &text)
{
    QList<QList<QString>> rows;
    if (text.isEmpty())
        return rows;
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    if (lines.isEmpty())
        return rows;
    for (const QString &line : lines.split(QLatin1Char('\n')))
        rows.append(line.split(QLatin1Char('\t')));
    return rows;
}

QString clipboardGridText(const CellGrid &grid)
{
    QStringList lines;
    for (const QList<QVariant> &row : grid) {
        QStringList cells;
        for (const QVariant &cell : row)
            cells.append(cellEditText(cell));
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

QMimeData *clipboardGridMimeData(const CellGrid &grid)
{
    QJsonArray rows;
    for (const QList<QVariant> &row : grid) {
        QJsonArray cells;
        for (const QVariant &cell : row)
            cells.append(cellToJson(cell));
        rows.append(cells);
    }
    auto *data = new QMimeData;
    data->setText(clipboardGridText(grid));
    data->setData(kGridMimeType, QJsonDocument(rows).toJson(QJsonDocument::Compact));
    return data;
}

CellGrid clipboardGridFromMimeData(const QMimeData *data)
{
    if (!data)
        return {};
    const QString text = data->text();
    if (data->hasFormat(kGridMimeType)) {
        CellGrid exact = gridFromJson(data->data(kGridMimeType));
        if (!exact.isEmpty() && clipboardGridText(exact) == text)
            return exact;
    }
    CellGrid grid;
    for (const QList<QString> &row : parseClipboardGrid(text)) {
        QList<QVariant> cells;
        for (const QString &cell : row)
            cells.append(cell);
        grid.append(cells);
    }
    return grid;
}

QList<PasteCell> planGridPaste(const CellGrid &grid, const QList<GridPosition> &targets,
                               int columnCount)
{
    QList<PasteCell> cells;
    if (grid.isEmpty() || targets.isEmpty())
        return cells;
    qsizetype clipboardCells = 0;
    for (const QList<QVariant> &row : grid)
        clipboardCells += row.size();

    if (targets.size() > 1 && grid.size() == 1 && grid.first().size() == 1) {
        for (const GridPosition &target : targets)
            cells.append({target, grid.first().first()});
        return cells;
    }
    if (targets.size() > 1 && targets.size() == clipboardCells) {
        qsizetype next = 0;
        for (const QList<QVariant> &row : grid) {
            for (const QVariant &value : row)
                cells.append({targets[next++], value});
        }
        return cells;
    }
    const GridPosition anchor = targets.first();
    for (qsizetype i = 0; i < grid.size(); ++i) {
        for (qsizetype k = 0; k < grid[i].size(); ++k) {
            const int column = anchor.column + static_cast<int>(k);
            if (column >= columnCount)
                break;
            cells.append({{anchor.row + static_cast<int>(i), column}, grid[i][k]});
        }
    }
    return cells;
}
