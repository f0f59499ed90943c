#include "FieldsPage.h"

#include "AppTheme.h"
#include "DesignerGridWidths.h"
#include "DesignerStyle.h"
#include "FieldsGridRows.h"
#include "UserPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace FieldsGrid;

namespace {

QString detailsPanelStyleSheet()
{
    return u"background-color: %1; color: %2; font-size: 11px;"_s.arg(
        QString(AppTheme::bgPanel), QString(AppTheme::textPrimary));
}

QString detailsLabelStyleSheet()
{
    return u"color: %1;"_s.arg(QString(AppTheme::textMuted));
}

QString detailsCheckBoxStyleSheet()
{
    using namespace AppTheme;
    return u"QCheckBox { border: none; padding: 2px; spacing: 4px; color: %1; } "
           "QCheckBox::indicator { width: 12px; height: 12px; border: 1px solid %2; "
           "background: %3; border-radius: 2px; } "
           "QCheckBox::indicator:checked { background: %4; border: 1px solid %4; "
           "image: url(:/icons/check_small.svg); }"_s.arg(
               QString(textSecondary), QString(borderLight), QString(bgControl), QString(accent));
}

QString flagText(const QCheckBox *box)
{
    return box->isChecked() ? u"1"_s : QString();
}

} // namespace

FieldsPage::FieldsPage(QWidget *parent)
    : DesignerPage(parent)
{
    setStyleSheet(designerTabPageStyleSheet());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setHandleWidth(1);
    m_splitter->setStyleSheet(designerSplitterStyleSheet());
    layout->addWidget(m_splitter);

    setupGrid();
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(createDetailsPanel());
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    onCurrentRowChanged(-1);
}

FieldsPage::~FieldsPage()
{
    // An open cell editor commits when it goes, and the grid reports it: let that happen while
    // this page is still whole, and without counting it as an edit.
    m_filling = true;
    m_grid->blockSignals(true);
    delete m_splitter;
}

void FieldsPage::setupGrid()
{
    m_grid = new QTableWidget(0, ColumnCount, this);
    m_grid->setObjectName(u"columnsGrid"_s);
    m_grid->setHorizontalHeaderLabels(headers());
    for (int column = Default; column < ColumnCount; ++column)
        m_grid->setColumnHidden(column, true);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->verticalHeader()->setDefaultSectionSize(28);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setShowGrid(true);
    m_grid->setGridStyle(Qt::SolidLine);
    m_grid->setAlternatingRowColors(false);
    m_grid->setStyleSheet(designerDataTableStyleSheet());
    m_grid->installEventFilter(this);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    setDesignerColumnWidths(m_grid, {200, 120, 80, 80, 60, 60, 40});

    connect(m_grid, &QWidget::customContextMenuRequested, this, &FieldsPage::showContextMenu);
    connect(m_grid, &QTableWidget::itemChanged, this, &FieldsPage::markEdited);
    connect(m_grid, &QTableWidget::itemSelectionChanged, this,
            [this] { onCurrentRowChanged(m_grid->currentRow()); });
}

QWidget *FieldsPage::createDetailsPanel()
{
    m_details = new QWidget(this);
    m_details->setObjectName(u"designerDetailsPanel"_s);
    m_details->setMaximumHeight(100);
    m_details->setStyleSheet(detailsPanelStyleSheet());
    auto *layout = new QGridLayout(m_details);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(10);

    m_defaultLabel = new QLabel(u"Default Value:"_s, m_details);
    m_defaultLabel->setStyleSheet(detailsLabelStyleSheet());
    m_defaultCombo = new QComboBox(m_details);
    m_defaultCombo->setEditable(true);
    m_defaultCombo->addItems({QString(), u"NULL"_s, u"CURRENT_TIMESTAMP"_s});
    m_defaultCombo->setFixedWidth(180);
    m_defaultCombo->setStyleSheet(AppTheme::comboStyleSheet(true));
    m_autoIncrementCheck = new QCheckBox(u"Auto Increment"_s, m_details);
    m_unsignedCheck = new QCheckBox(u"Unsigned"_s, m_details);
    m_zerofillCheck = new QCheckBox(u"Zerofill"_s, m_details);

    layout->addWidget(m_defaultLabel, 0, 0);
    layout->addWidget(m_defaultCombo, 0, 1);
    int column = 2;
    for (QCheckBox *box : {m_autoIncrementCheck, m_unsignedCheck, m_zerofillCheck}) {
        box->setStyleSheet(detailsCheckBoxStyleSheet());
        layout->addWidget(box, 0, column++);
        connect(box, &QCheckBox::toggled, this, &FieldsPage::updateSelectedColumnProperty);
    }
    layout->setColumnStretch(5, 1);
    connect(m_defaultCombo, &QComboBox::currentTextChanged, this,
            &FieldsPage::updateSelectedColumnProperty);
    return m_details;
}

void FieldsPage::setupRow(int row)
{
    setupRowItems(m_grid, row);
    connect(typeCombo(m_grid, row), &QComboBox::currentTextChanged, this, &FieldsPage::markEdited);
    for (const int column : {NotNull, Virtual})
        connect(checkBox(m_grid, row, column), &QAbstractButton::toggled, this,
                &FieldsPage::markEdited);
}

void FieldsPage::insertNewRow(int row)
{
    m_grid->insertRow(row);
    setupRow(row);
    markEdited();
}

void FieldsPage::markEdited()
{
    if (!m_filling)
        emit edited();
}

void FieldsPage::applyColumns(const ColumnsLoad &load)
{
    if (load.ok() && showsColumns(load.columns)) {
        // Mostly after a save: the rows, and the row the user is on, stay as they are.
        m_loaded = load.columns;
        return;
    }
    m_filling = true;
    m_grid->blockSignals(true);
    m_grid->setRowCount(0);
    m_loaded.clear();
    if (load.ok()) {
        m_loaded = load.columns;
        for (int row = 0; row < m_loaded.size(); ++row) {
            m_grid->insertRow(row);
            setupRow(row);
            writeRow(m_grid, row, m_loaded.at(row));
        }
    }
    m_grid->blockSignals(false);
    m_filling = false;
    if (m_grid->rowCount() > 0)
        m_grid->selectRow(0);
    else
        onCurrentRowChanged(-1);
}

bool FieldsPage::showsColumns(const QList<ColumnDefinition> &columns) const
{
    if (columns.isEmpty() || m_grid->rowCount() != columns.size())
        return false;
    for (int row = 0; row < columns.size(); ++row) {
        if (readRow(m_grid, row) != shownPart(columns.at(row)))
            return false;
    }
    return true;
}

ColumnDefinition FieldsPage::columnAt(int row) const
{
    ColumnDefinition column = readRow(m_grid, row);
    const auto loaded =
        std::find_if(m_loaded.cbegin(), m_loaded.cend(), [&column](const ColumnDefinition &c) {
            return !column.serverName.isEmpty() && c.serverName == column.serverName;
        });
    if (loaded == m_loaded.cend()) {
        column.defaultSql = defaultSqlFromText(column.defaultValue);
        return column;
    }
    column.defaultSql = column.defaultValue == loaded->defaultValue
                            ? loaded->defaultSql
                            : defaultSqlFromText(column.defaultValue);
    const bool sameType = column.type.compare(loaded->type, Qt::CaseInsensitive) == 0;
    if (sameType)
        column.type = loaded->type;
    if (sameType || (isCharacterType(column.type) && isCharacterType(loaded->type))) {
        column.characterSet = loaded->characterSet;
        column.collation = loaded->collation;
    }
    if (sameType || (isDateTimeType(column.type) && isDateTimeType(loaded->type)))
        column.onUpdate = loaded->onUpdate;
    column.generationExpression = loaded->generationExpression;
    column.storedGenerated = loaded->storedGenerated;
    column.invisible = loaded->invisible;
    column.columnCheck = loaded->columnCheck;
    return column;
}

void FieldsPage::addColumn()
{
    const int row = m_grid->rowCount();
    insertNewRow(row);
    m_grid->setCurrentCell(row, Name);
    m_grid->editItem(m_grid->item(row, Name));
}

void FieldsPage::insertColumn()
{
    const int current = m_grid->currentRow();
    const int row = current < 0 ? m_grid->rowCount() : current;
    insertNewRow(row);
    m_grid->setCurrentCell(row, Name);
    m_grid->editItem(m_grid->item(row, Name));
}

void FieldsPage::duplicateColumn()
{
    const int source = m_grid->currentRow();
    if (source < 0)
        return;
    const ColumnDefinition original = readRow(m_grid, source);
    ColumnDefinition copy;
    copy.name = original.name + "_copy"_L1;
    copy.type = original.type;
    copy.length = original.length;
    copy.decimals = original.decimals;
    copy.notNull = original.notNull;
    copy.isVirtual = original.isVirtual;
    copy.comment = original.comment;
    insertNewRow(source + 1);
    writeRow(m_grid, source + 1, copy);
}

void FieldsPage::removeColumn()
{
    QList<int> rows;
    for (const QModelIndex &index : m_grid->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    if (rows.isEmpty() && m_grid->currentRow() >= 0)
        rows.append(m_grid->currentRow());
    std::sort(rows.begin(), rows.end(), std::greater<>());

    QSet<QString> removed;
    for (const int row : rows) {
        QString name = serverName(m_grid, row);
        if (name.isEmpty())
            name = cellText(m_grid, row, Name);
        if (!name.isEmpty())
            removed.insert(name);
        m_grid->removeRow(row);
    }
    if (!removed.isEmpty())
        emit columnsRemoved(removed);
    markEdited();
}

void FieldsPage::togglePrimaryKey()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    setKey(m_grid, row, !hasKey(m_grid, row));
    markEdited();
}

// The grid has no row move of its own: a new row takes a copy of the moved one, which goes.
void FieldsPage::moveRow(int insertAt, int sourceAfterInsert, int current)
{
    insertNewRow(insertAt);
    writeRow(m_grid, insertAt, readRow(m_grid, sourceAfterInsert));
    m_grid->removeRow(sourceAfterInsert);
    m_grid->setCurrentCell(current, Name);
}

void FieldsPage::moveColumnUp()
{
    const int row = m_grid->currentRow();
    if (row >= 1)
        moveRow(row - 1, row + 1, row - 1);
}

void FieldsPage::moveColumnDown()
{
    const int row = m_grid->currentRow();
    if (row >= 0 && row < m_grid->rowCount() - 1)
        moveRow(row + 2, row, row + 1);
}

void FieldsPage::showContextMenu(const QPoint &pos)
{
    QMenu menu(this);
    QAction *add = menu.addAction(QIcon(u":/icons/add.svg"_s), u"Add Field"_s);
    QAction *insert = menu.addAction(QIcon(u":/icons/insert.svg"_s), u"Insert Field"_s);
    QAction *duplicate = menu.addAction(u"Duplicate Field"_s);
    menu.addSeparator();
    QAction *remove = menu.addAction(QIcon(u":/icons/delete.svg"_s), u"Delete Field"_s);
    QAction *chosen = UserPrompts::instance().execMenu(&menu, m_grid->viewport()->mapToGlobal(pos));
    if (chosen == add)
        addColumn();
    else if (chosen == insert)
        insertColumn();
    else if (chosen == duplicate)
        duplicateColumn();
    else if (chosen == remove)
        removeColumn();
}

bool FieldsPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && m_grid->rowCount() > 0 &&
        m_grid->currentRow() == m_grid->rowCount() - 1) {
        addColumn();
        return true;
    }
    return DesignerPage::eventFilter(watched, event);
}

void FieldsPage::onCurrentRowChanged(int row)
{
    const bool valid = row >= 0 && row < m_grid->rowCount();
    for (QWidget *control : std::initializer_list<QWidget *>{m_defaultCombo, m_autoIncrementCheck,
                                                             m_unsignedCheck, m_zerofillCheck}) {
        control->setEnabled(valid);
    }
    if (!valid)
        return;
    m_updatingDetails = true;
    m_defaultCombo->setCurrentText(cellText(m_grid, row, Default));
    m_autoIncrementCheck->setChecked(cellText(m_grid, row, AutoIncrement) == "1"_L1);
    m_unsignedCheck->setChecked(cellText(m_grid, row, Unsigned) == "1"_L1);
    m_zerofillCheck->setChecked(cellText(m_grid, row, Zerofill) == "1"_L1);
    m_updatingDetails = false;
}

void FieldsPage::updateSelectedColumnProperty()
{
    const int row = m_grid->currentRow();
    if (m_updatingDetails || row < 0)
        return;
    m_grid->item(row, Default)->setText(m_defaultCombo->currentText());
    m_grid->item(row, AutoIncrement)->setText(flagText(m_autoIncrementCheck));
    m_grid->item(row, Unsigned)->setText(flagText(m_unsignedCheck));
    m_grid->item(row, Zerofill)->setText(flagText(m_zerofillCheck));
}

void FieldsPage::reloadTheme()
{
    DesignerPage::reloadTheme();
    m_splitter->setStyleSheet(designerSplitterStyleSheet());
    m_grid->setStyleSheet(designerDataTableStyleSheet());
    m_details->setStyleSheet(detailsPanelStyleSheet());
    m_defaultLabel->setStyleSheet(detailsLabelStyleSheet());
    m_defaultCombo->setStyleSheet(AppTheme::comboStyleSheet(true));
    for (QCheckBox *box : {m_autoIncrementCheck, m_unsignedCheck, m_zerofillCheck})
        box->setStyleSheet(detailsCheckBoxStyleSheet());
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        if (QComboBox *combo = typeCombo(m_grid, row))
            combo->setStyleSheet(AppTheme::comboStyleSheet(false));
        for (const int column : {NotNull, Virtual}) {
            if (QAbstractButton *box = checkBox(m_grid, row, column))
                box->setStyleSheet(checkBoxCellStyleSheet());
        }
    }
}
