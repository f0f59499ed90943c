#pragma once

#include <QHash>
#include <QList>
#include <QString>

class QTableWidget;

// Gives `grid`'s first columns the widths `widths`, each widened where it would cut the text of
// its header or, for a column of combo boxes (in the grids' borderless combo style), the longest
// of that column's `choices`: fonts differ between systems, and a cut word ("Not nul",
// "RESTRIC") reads as another.
void setDesignerColumnWidths(QTableWidget *grid, const QList<int> &widths,
                             const QHash<int, QList<QString>> &choices = {});
