/*
 * Moves cell grids between the data grid and the clipboard in two forms at once: tab-separated
 * text that other programs read and write, and a compact JSON array of rows under a private MIME
 * type that keeps NULL as JSON null and bytes as an object holding their hexadecimal. Copying
 * builds both forms from one grid. Pasting takes the JSON form only while turning it back into
 * text still gives the clipboard's text, and otherwise parses the text into string cells.
 * planGridPaste then lays the pasted grid over the selected positions.
 */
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
const QString kQuote = QStringLiteral("\"");
const QString kDoubledQuote = QStringLiteral("\"\"");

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
    // Input that is not a JSON array gives an empty array and so an empty grid; a row that is not
    // an array becomes an empty row through toArray.
    for (const QJsonValue &row : QJsonDocument::fromJson(json).array()) {
        QList<QVariant> cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(cellFromJson(cell));
        grid.append(cells);
    }
    return grid;
}

// The grid in the exact form, when the clipboard has it and it still goes with the text (another
// program may have replaced the text since); else empty.
CellGrid exactGridOf(const QMimeData *data)
{
    if (!data->hasFormat(kGridMimeType))
        return {};
    CellGrid exact = gridFromJson(data->data(kGridMimeType));
    // Example: a grid of one NULL cell has the text "", so a clipboard whose text another program
    // has since set to "abc" falls back to parsing "abc".
    return clipboardGridText(exact) == data->text() ? exact : CellGrid();
}

// Where a cell's text goes into the text form: a tab, a line end or a double quote puts it in
// double quotes with its quotes doubled, as spreadsheet programs write their tab-separated cells.
QString clipboardCellText(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'"') {
            QString quoted = text;
            // Example: a"b is written as "a""b", and a\tb as "a\tb" with real tab.
            return kQuote + quoted.replace(kQuote, kDoubledQuote) + kQuote;
        }
    }
    return text;
}

// The quote that closes a quoted cell whose text starts at `from`: the first one not doubled.
// -1 when none does, and the opening quote is then a character of the cell like any other.
qsizetype closingQuote(const QString &text, qsizetype from)
{
    // After a doubled quote the search steps past both halves, so the second one is never taken as
    // the closing quote; in a"" b" read after the opening quote, the pair is skipped and the last
    // quote is returned.
    for (qsizetype at = text.indexOf(kQuote, from); at >= 0; at = text.indexOf(kQuote, at + 2)) {
        if (at + 1 >= text.size() || text[at + 1] != u'"')
            return at;
    }
    return -1;
}

} // namespace

QList<QList<QString>> parseClipboardGrid(const QString &text)
{
    QList<QList<QString>> rows;
    // Per row: whether it is nothing but a line end. Those at the end of the text are dropped.
    QList<bool> blank;
    QList<QString> row;
    QString cell;
    bool cellQuoted = false;
    // endRow reads row, cell and cellQuoted before endCell resets them: a row counts as blank only
    // when it ended no cell, and its one cell has no text and was not quoted, so a line holding
    // just "" is kept.
    const auto endCell = [&] {
        row.append(cell);
        cell.clear();
        cellQuoted = false;
    };
    const auto endRow = [&] {
        blank.append(row.isEmpty() && cell.isEmpty() && !cellQuoted);
        endCell();
        rows.append(row);
        row.clear();
    };
    const auto isCellEnd = [](QChar c) {
        return c == u'\t' || c == u'\n' || c == u'\r';
    };
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        const QChar c = text[at];
        // Only a quote at the very start of a cell opens quoting; a later quote, or one nothing
        // closes, falls through to the plain branch and is kept as a character.
        if (c == u'"' && cell.isEmpty() && !cellQuoted) {
            const qsizetype closing = closingQuote(text, at + 1);
            if (closing >= 0) {
                // cellQuoted stays set, so text after the closing quote up to the cell's end is
                // appended by the plain branch below rather than opening a new quote.
                cell = text.mid(at + 1, closing - at - 1).replace(kDoubledQuote, kQuote);
                cellQuoted = true;
                at = closing + 1;
                continue;
            }
        }
        if (c == u'\t') {
            endCell();
            ++at;
        } else if (c == u'\n' || c == u'\r') {
            endRow();
            // CR LF counts as one line end, so text with such line ends gains no empty rows
            // between its lines.
            at += c == u'\r' && at + 1 < size && text[at + 1] == u'\n' ? 2 : 1;
        } else {
            qsizetype end = at + 1;
            while (end < size && !isCellEnd(text[end]))
                ++end;
            cell.append(QStringView(text).mid(at, end - at));
            at = end;
        }
    }
    // Example: "a\tb\n" ends its loop with row [a, b]; this call adds a blank row [""], which the
    // loop below drops, as it drops both trailing rows of "a\n\n".
    if (!text.isEmpty())
        endRow();
    while (!blank.isEmpty() && blank.last()) {
        blank.removeLast();
        rows.removeLast();
    }
    return rows;
}

QString clipboardGridText(const CellGrid &grid)
{
    QStringList lines;
    for (const QList<QVariant> &row : grid) {
        QStringList cells;
        for (const QVariant &cell : row)
            cells.append(clipboardCellText(cellEditText(cell)));
        lines.append(cells.join(QLatin1Char('\t')));
    }
    // Rows are joined without a final line end, so parsing the text gives back exactly as many
    // rows.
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
    // The data is returned unowned; QClipboard::setMimeData takes it over.
    auto *data = new QMimeData;
    data->setText(clipboardGridText(grid));
    data->setData(kGridMimeType, QJsonDocument(rows).toJson(QJsonDocument::Compact));
    return data;
}

CellGrid clipboardGridFromMimeData(const QMimeData *data)
{
    if (!data)
        return {};
    if (CellGrid exact = exactGridOf(data); !exact.isEmpty())
        return exact;
    CellGrid grid;
    for (const QList<QString> &row : parseClipboardGrid(data->text())) {
        QList<QVariant> cells;
        for (const QString &cell : row)
            cells.append(cell);
        grid.append(cells);
    }
    return grid;
}

QString clipboardTextForEditor(const QMimeData *data)
{
    if (!data)
        return QString();
    const CellGrid exact = exactGridOf(data);
    // One copied cell gives its editor text as it is, where the text form would have put a value
    // holding a tab or quote in quotes.
    if (exact.size() == 1 && exact.first().size() == 1)
        return cellEditText(exact.first().first());
    return data->text();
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
    // Example: a 2x2 grid pasted over four selected cells, however they lie, fills them in reading
    // order; a single target never matches here and gets the anchored layout below.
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
            // Example: with 5 columns and the first target at column 3, a clipboard row of three
            // values fills columns 3 and 4 and drops the third; rows are never cut off.
            const int column = anchor.column + static_cast<int>(k);
            if (column >= columnCount)
                break;
            cells.append({{anchor.row + static_cast<int>(i), column}, grid[i][k]});
        }
    }
    return cells;
}
