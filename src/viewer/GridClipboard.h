#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QMimeData;

// Cell grids on the clipboard. The text form is what other programs read and write, as
// spreadsheet programs write their own: rows separated by a line feed, cells by a tab, and a cell
// holding a tab, a line end or a double quote in double quotes, its quotes doubled; a NULL cell
// is an empty cell, a binary cell its 0x-prefixed hexadecimal. Beside the text the grid also goes
// in a form of its own that keeps what text cannot: NULL apart from '' and bytes as bytes, so
// that a copy pasted within the program keeps every value exactly.

// Rows of cells; SQL NULL is an invalid QVariant.
using CellGrid = QList<QList<QVariant>>;

// Splits grid text into rows of text cells. CR LF and a lone CR also end a row; line ends at
// the end are dropped; an empty line is a row with one empty cell. An empty text has no rows.
// A cell that starts with a double quote is read up to the quote that closes it, "" standing for
// one quote, with its tabs and line ends; whatever follows the closing quote up to the cell's end
// belongs to the cell too. A quote that nothing closes is read as it stands.
QList<QList<QString>> parseClipboardGrid(const QString &text);

// The text form of a grid.
QString clipboardGridText(const CellGrid &grid);
// The clipboard contents for a copied grid: its text and the exact form.
QMimeData *clipboardGridMimeData(const CellGrid &grid);
// The grid on the clipboard: the exact form when it is there and still goes with the text,
// else the parsed text as strings. Empty when there is nothing to paste.
CellGrid clipboardGridFromMimeData(const QMimeData *data);
// What an open cell editor pastes at its cursor: one cell copied in the grid as its editor shows
// it (a text with tabs, line ends or quotes as it is, not quoted as in the text form), anything
// else as the clipboard's text.
QString clipboardTextForEditor(const QMimeData *data);

struct GridPosition
{
    int row = 0;
    int column = 0;
};

// Where a pasted value goes (the row may lie beyond the model's rows, which are then to be
// added) and what it is.
struct PasteCell
{
    GridPosition position;
    QVariant value;
};

// Lays a clipboard grid over the selected cells (`targets`, sorted by row, then column): one
// value fills every target; as many values as targets go to them in reading order; otherwise
// the grid is laid out from the first target, dropping cells past the last column and running
// past the last row.
QList<PasteCell> planGridPaste(const CellGrid &grid, const QList<GridPosition> &targets,
                               int columnCount);
