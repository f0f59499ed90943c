/*
 * Builds the import mapping grid: column 0 holds each source column's name as a read-only item,
 * column 1 an editable combo box that filters the target column names as the user types.
 * setColumns stores the target names in m_targets before it creates any box, because
 * createDbColumnMappingCombo fills every box and its completer from that list. chosenTarget and
 * mapping read the boxes back against the same list, so the positions mapping returns follow the
 * order in which setColumns received the targets.
 */
#include "ImportMappingTable.h"

#include "ComboPopupPlacementFilter.h"
#include "ImportTargetColumns.h"

#include <QComboBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLineEdit>

using namespace Qt::StringLiterals;

ImportMappingTable::ImportMappingTable(QWidget *parent)
    : QTableWidget(0, 2, parent)
{
    setHorizontalHeaderLabels({u"Source File Column"_s, u"Database Column"_s});
    setAlternatingRowColors(true);
    setShowGrid(false);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    // With Tab navigation off, Tab moves between the combo boxes in the order setColumns chains
    // them, not from cell to cell.
    setTabKeyNavigation(false);
    setFrameShape(QFrame::NoFrame);
    QHeaderView *header = horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setDefaultSectionSize(200);
    header->setMinimumSectionSize(50);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(26);
}

void ImportMappingTable::setColumns(const QList<QString> &sourceNames,
                                    const QList<ImportTargetColumn> &targets)
{
    m_targets.clear();
    for (const ImportTargetColumn &target : targets)
        m_targets.append(target.name);
    // Shrinking to zero first drops every earlier row with its item and box, so the table holds
    // only the rows built in this call.
    setRowCount(0);
    setRowCount(int(sourceNames.size()));
    QWidget *previous = nullptr;
    for (int row = 0; row < sourceNames.size(); ++row) {
        auto *name = new QTableWidgetItem(sourceNames[row]);
        name->setFlags(Qt::ItemIsEnabled);
        setItem(row, 0, name);
        QComboBox *combo = createDbColumnMappingCombo();
        // The index comes from matchTargetColumn over the same target order as m_targets; an index
        // of -1 leaves the box empty.
        combo->setCurrentIndex(matchTargetColumn(sourceNames[row], targets));
        setCellWidget(row, 1, combo);
        if (previous)
            QWidget::setTabOrder(previous, combo);
        previous = combo;
    }
}

void ImportMappingTable::clearMapping()
{
    setRowCount(0);
}

QComboBox *ImportMappingTable::createDbColumnMappingCombo()
{
    auto *combo = new QComboBox;
    combo->setEditable(true);
    // Typed text never adds an entry, so every box lists exactly m_targets; a typed name is read
    // back through currentText in chosenTarget.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(m_targets);
    combo->lineEdit()->setPlaceholderText(u"Type to filter columns..."_s);
    combo->lineEdit()->setClearButtonEnabled(false);
    auto *completer = new QCompleter(m_targets, combo);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    combo->setCompleter(completer);
    // Adding items selects the first entry, so the box is set back to no choice before the caller
    // picks the matched one.
    combo->setCurrentIndex(-1);
    configureWizardComboBox(combo, 26);
    return combo;
}

QComboBox *ImportMappingTable::comboAt(int row) const
{
    return qobject_cast<QComboBox *>(cellWidget(row, 1));
}

QString ImportMappingTable::chosenTarget(int row) const
{
    const QComboBox *combo = comboAt(row);
    if (!combo)
        return QString();
    return targetColumnForBox(combo->currentIndex(), combo->currentText(), m_targets);
}

QMap<int, int> ImportMappingTable::mapping() const
{
    QMap<int, int> mapping;
    for (int row = 0; row < rowCount(); ++row) {
        // A name that is not among m_targets gives -1 and the row is left out. insert replaces an
        // existing key, so if rows 0 and 3 both name target 2, the result is {2: 3}.
        const qsizetype target = m_targets.indexOf(chosenTarget(row));
        if (target >= 0)
            mapping.insert(int(target), row);
    }
    return mapping;
}
