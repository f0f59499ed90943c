#pragma once

#include <QList>

// The rows a filtered grid shows, in order, and where a row stands among them: a paste lays its
// lines over the rows shown, so that the line after a shown row goes to the next shown row. The
// rows past the model's last one (rows a paste is to add) follow the last shown row.
class GridShownRows
{
public:
    // `shown`: the model rows not hidden, ascending, of a model with `rowCount` rows.
    GridShownRows(QList<int> shown, int rowCount);

    // The place among the rows shown of a shown row, or of a row past the model's last one.
    int placeOf(int row) const;
    // The row at a place: a shown row, or past the model's last row for places after them.
    int rowAt(int place) const;

private:
    QList<int> m_shown;
    int m_rowCount;
};
