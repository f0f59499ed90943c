#include "DesignerGridWidths.h"

#include "AppTheme.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>

namespace {

// The width a combo box of the grid needs to show each of `choices` whole.
int comboWidth(QTableWidget *grid, const QList<QString> &choices)
{
    QComboBox probe(grid->viewport());
    probe.setStyleSheet(AppTheme::comboStyleSheet(false));
    probe.addItems(choices);
    probe.ensurePolished();
    // The hint leaves no room for the cell's grid line and the margins the label is drawn with.
    return probe.sizeHint().width() + 8;
}

} // namespace

void setDesignerColumnWidths(QTableWidget *grid, const QList<int> &widths,
                             const QHash<int, QList<QString>> &choices)
{
    QHeaderView *header = grid->horizontalHeader();
    header->ensurePolished();
    for (int column = 0; column < widths.size(); ++column) {
        int width = std::max(widths.at(column), header->sectionSizeHint(column));
        if (const auto found = choices.constFind(column); found != choices.cend())
            width = std::max(width, comboWidth(grid, found.value()));
        grid->setColumnWidth(column, width);
        // A stretched last column takes what is left of the view, however little that is;
        // only the smallest size of all columns keeps it from cutting its combo boxes.
        if (column == header->count() - 1 && header->stretchLastSection() &&
            choices.contains(column))
            header->setMinimumSectionSize(std::max(header->minimumSectionSize(), width));
    }
}
