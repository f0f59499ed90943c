/*
 * Shows a table's columns as rows of one grid, with a details panel below that edits the current
 * row's default value and its auto-increment, unsigned and zerofill cells. applyColumns fills the
 * grid from a load and keeps the loaded definitions in m_loaded. columnAt and columns read the
 * rows back, taking from the loaded column with the same server name what the grid does not hold.
 * Edits reach the edited signal through markEdited, which m_filling silences while a load or the
 * destructor runs. The panel follows the current row: onCurrentRowChanged fills it, and
 * updateSelectedColumnProperty writes it back into the row's cells.
 */
#include "FieldsPage.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "DesignerGridWidths.h"
#include "DesignerStyle.h"
#include "FieldsGridRows.h"
#include "StyleRules.h"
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

// Property names shared by the rules below.
const auto background = QLatin1StringView("background");
const auto border = QLatin1StringView("border");
const auto color = QLatin1StringView("color");

// The check boxes of the Not null and Virtual cells.
void addGridCheckBoxes(StyleRules &sheet)
{
    const QString indicator = u"#columnsGrid QCheckBox::indicator"_s;
    sheet.rule(indicator)
        .setText(u"width: 14px; height: 14px;"_s)
        .set(border, solidBorder(AppTheme::borderLight))
        .set(background, AppTheme::bgControl)
        .setText(u"border-radius: 2px;"_s);
    sheet.rule(indicator + u":checked")
        .set(background, AppTheme::successLight)
        .set(border, solidBorder(AppTheme::successLight))
        .setText(u"image: url(:/icons/apply.svg);"_s);
}

// The panel below the grid paints everything in it in its colours; its label, combo box and
// check boxes, selected under its name, outweigh that.
void addDetailsPanel(StyleRules &sheet)
{
    const QString panel = u"#designerDetailsPanel"_s;
    sheet.rule(panel + u", " + panel + u" *")
        .set(QLatin1StringView("background-color"), AppTheme::bgPanel)
        .set(color, AppTheme::textPrimary)
        .setText(u"font-size: 11px;"_s);
    sheet.rule(panel + u" QLabel").set(color, AppTheme::textMuted);
    AppTheme::addComboRules(sheet, panel + u" QComboBox", true);
    const QString box = panel + u" QCheckBox";
    sheet.rule(box)
        .setText(u"border: none; padding: 2px; spacing: 4px;"_s)
        .set(color, AppTheme::textSecondary);
    sheet.rule(box + u"::indicator")
        .setText(u"width: 12px; height: 12px;"_s)
        .set(border, solidBorder(AppTheme::borderLight))
        .set(background, AppTheme::bgControl)
        .setText(u"border-radius: 2px;"_s);
    sheet.rule(box + u"::indicator:checked")
        .set(background, AppTheme::accent)
        .set(border, solidBorder(AppTheme::accent))
        .setText(u"image: url(:/icons/check_small.svg);"_s);
}

// The page's one sheet: the splitter, the grid and its cells, then the details panel.
QString pageSheet()
{
    StyleRules sheet;
    addDesignerPageRules(sheet);
    addDesignerSplitterRules(sheet, u"fieldsSplitter"_s);
    addDesignerGridRules(sheet, u"columnsGrid"_s);
    addGridCheckBoxes(sheet);
    addDetailsPanel(sheet);
    return sheet.text();
}

// Flag cells hold "1" when set and an empty string when not; onCurrentRowChanged reads them back
// by comparing with "1".
QString flagText(const QCheckBox *box)
{
    return box->isChecked() ? u"1"_s : QString();
}

} // namespace

FieldsPage::FieldsPage(QWidget *parent)
    : DesignerPage(parent)
{
    // The sheet is built here from the current AppTheme colours; reloadTheme builds it again.
    setStyleSheet(pageSheet());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(u"fieldsSplitter"_s);
    m_splitter->setHandleWidth(1);
    layout->addWidget(m_splitter);

    setupGrid();
    m_splitter->addWidget(m_grid);
    m_splitter->addWidget(createDetailsPanel());
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // The grid starts empty, so row -1 disables the panel's controls until a row becomes current.
    onCurrentRowChanged(-1);
}

FieldsPage::~FieldsPage()
{
    // An open cell editor commits when it goes, and the grid reports it: let that happen while
    // this page is still whole, and without counting it as an edit.
    m_filling = true;
    m_grid->blockSignals(true);
    // The grid and the details panel were added to the splitter, so they are deleted with it here,
    // while the page's members are still valid.
    delete m_splitter;
}

void FieldsPage::setupGrid()
{
    // Named before it joins the page: the page's sheet matches its header by that name, and a
    // rule once matched against the header without it would stay so.
    m_grid = new QTableWidget(0, ColumnCount);
    m_grid->setObjectName(u"columnsGrid"_s);
    m_grid->setParent(this);
    m_grid->setHorizontalHeaderLabels(headers());
    // Every column from Default to the end is hidden; the details panel shows and edits the ones
    // this page reads, one row at a time.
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
    m_grid->installEventFilter(this);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    setDesignerColumnWidths(m_grid, {200, 120, 80, 80, 60, 60, 40});

    connect(m_grid, &QWidget::customContextMenuRequested, this, &FieldsPage::showContextMenu);
    // Text set on any cell, including the hidden cells that updateSelectedColumnProperty writes,
    // reports an edit through itemChanged.
    connect(m_grid, &QTableWidget::itemChanged, this, &FieldsPage::markEdited);
    // currentRow is read when the selection changes; with no current row it is -1, which disables
    // the panel.
    connect(m_grid, &QTableWidget::itemSelectionChanged, this,
            [this] { onCurrentRowChanged(m_grid->currentRow()); });
}

QWidget *FieldsPage::createDetailsPanel()
{
    auto *details = new QWidget(this);
    details->setObjectName(u"designerDetailsPanel"_s);
    details->setMaximumHeight(100);
    auto *layout = new QGridLayout(details);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(10);

    auto *defaultLabel = new QLabel(u"Default Value:"_s, details);
    m_defaultCombo = new QComboBox(details);
    m_defaultCombo->setEditable(true);
    // The empty first entry stands for no default; the combo is editable, so any other text can be
    // typed.
    m_defaultCombo->addItems({QString(), u"NULL"_s, u"CURRENT_TIMESTAMP"_s});
    m_defaultCombo->setFixedWidth(180);
    m_autoIncrementCheck = new QCheckBox(u"Auto Increment"_s, details);
    m_unsignedCheck = new QCheckBox(u"Unsigned"_s, details);
    m_zerofillCheck = new QCheckBox(u"Zerofill"_s, details);

    layout->addWidget(defaultLabel, 0, 0);
    layout->addWidget(m_defaultCombo, 0, 1);
    int column = 2;
    for (QCheckBox *box : {m_autoIncrementCheck, m_unsignedCheck, m_zerofillCheck}) {
        layout->addWidget(box, 0, column++);
        connect(box, &QCheckBox::toggled, this, &FieldsPage::updateSelectedColumnProperty);
    }
    // Column 5, past the three check boxes in columns 2 to 4, takes the spare width, so the
    // controls stay packed to the left.
    layout->setColumnStretch(5, 1);
    // The combo is editable, so each keystroke changes the text and rewrites the current row's
    // cells.
    connect(m_defaultCombo, &QComboBox::currentTextChanged, this,
            &FieldsPage::updateSelectedColumnProperty);
    return details;
}

void FieldsPage::setupRow(int row)
{
    setupRowItems(m_grid, row);
    // The type combo and the Not null and Virtual check boxes are cell widgets, whose changes do
    // not pass through itemChanged, so each is connected on its own.
    connect(typeCombo(m_grid, row), &QComboBox::currentTextChanged, this, &FieldsPage::markEdited);
    for (const int column : {NotNull, Virtual})
        connect(checkBox(m_grid, row, column), &QAbstractButton::toggled, this,
                &FieldsPage::markEdited);
}

void FieldsPage::insertNewRow(int row)
{
    m_grid->insertRow(row);
    setupRow(row);
    // Only user actions insert rows through here; applyColumns calls setupRow directly, so loading
    // a table reports no edit.
    markEdited();
}

void FieldsPage::markEdited()
{
    if (!m_filling)
        emit edited();
}

void FieldsPage::applyColumns(const ColumnsLoad &load)
{
    // A failed load never takes this path, and neither does an empty one, because showsColumns
    // refuses an empty list.
    if (load.ok() && showsColumns(load.columns)) {
        // Mostly after a save: the rows, and the row the user is on, stay as they are.
        m_loaded = load.columns;
        return;
    }
    // blockSignals silences only the grid. The cell widgets that setupRow connects would still
    // fire while writeRow sets them, and m_filling keeps those signals from counting as edits.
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
    // Selecting row 0 after signals are back on lets itemSelectionChanged fill the panel from that
    // row. An empty grid raises no selection change, so it disables the panel directly.
    if (m_grid->rowCount() > 0)
        m_grid->selectRow(0);
    else
        onCurrentRowChanged(-1);
}

bool FieldsPage::showsColumns(const QList<ColumnDefinition> &columns) const
{
    // An empty list never counts as shown, so an empty load always rebuilds the grid.
    if (columns.isEmpty() || m_grid->rowCount() != columns.size())
        return false;
    for (int row = 0; row < columns.size(); ++row) {
        // Each row must equal shownPart of the column at the same index; a reordered, renamed or
        // edited row makes applyColumns rebuild the grid.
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
            // Rows without a server name were added since the load and never match a loaded
            // column.
            return !column.serverName.isEmpty() && c.serverName == column.serverName;
        });
    if (loaded == m_loaded.cend()) {
        // A new row has nothing to inherit, so its default SQL comes from the default text alone.
        column.defaultSql = defaultSqlFromText(column.defaultValue);
        return column;
    }
    // Unchanged default text keeps the loaded SQL form; any other text is converted afresh by
    // defaultSqlFromText.
    column.defaultSql = column.defaultValue == loaded->defaultValue
                            ? loaded->defaultSql
                            : defaultSqlFromText(column.defaultValue);
    // Example: a row typed INT against a loaded int counts as the same type, and the loaded
    // spelling int is kept.
    const bool sameType = column.type.compare(loaded->type, Qt::CaseInsensitive) == 0;
    if (sameType)
        column.type = loaded->type;
    // When the two types differ, the character set and collation survive only if isCharacterType
    // holds for both; otherwise the row's own values stay.
    if (sameType || (isCharacterType(column.type) && isCharacterType(loaded->type))) {
        column.characterSet = loaded->characterSet;
        column.collation = loaded->collation;
    }
    if (sameType || (isDateTimeType(column.type) && isDateTimeType(loaded->type)))
        column.onUpdate = loaded->onUpdate;
    // The SRID is kept only when both types are spatial, whether or not the types are equal.
    if (isSpatialType(column.type) && isSpatialType(loaded->type))
        column.srid = loaded->srid;
    // These four always come from the loaded column, whatever changed in the row.
    column.generationExpression = loaded->generationExpression;
    column.storedGenerated = loaded->storedGenerated;
    column.invisible = loaded->invisible;
    column.columnCheck = loaded->columnCheck;
    return column;
}

QList<ColumnDefinition> FieldsPage::columns() const
{
    QList<ColumnDefinition> rows;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        rows.append(columnAt(row));
    return rows;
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
    // With no current row, the new row goes at the end; otherwise it takes the current row's place
    // and pushes that row down.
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
    // Example: a column id gets the copy id_copy. Only the fields set here carry over; the server
    // name stays empty, so the copy is a new column, and everything else is as a default
    // ColumnDefinition has it.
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
    // selectedIndexes gives one index per selected cell, so a row with several selected cells is
    // collected once.
    for (const QModelIndex &index : m_grid->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows.append(index.row());
    }
    // With nothing selected, the current row is removed instead, if there is one.
    if (rows.isEmpty() && m_grid->currentRow() >= 0)
        rows.append(m_grid->currentRow());
    // Highest row first, so removing a row never shifts a row still to be removed: rows 1 and 3 go
    // as 3, then 1.
    std::sort(rows.begin(), rows.end(), std::greater<>());

    QSet<QString> removed;
    for (const int row : rows) {
        // A loaded row is named by its server name and a new row by its typed name; a row with
        // neither is left out of the signal.
        QString name = serverName(m_grid, row);
        if (name.isEmpty())
            name = cellText(m_grid, row, Name);
        if (!name.isEmpty())
            removed.insert(name);
        m_grid->removeRow(row);
    }
    // The signal is sent once for the whole removal, and only when at least one name was
    // collected.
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
    // Example: to move row 3 up, a new row is inserted at 2, which shifts row 3 to 4. Its contents
    // are copied to 2, row 4 is removed, and row 2 becomes current.
    if (row >= 1)
        moveRow(row - 1, row + 1, row - 1);
}

void FieldsPage::moveColumnDown()
{
    const int row = m_grid->currentRow();
    // Example: to move row 1 down, a new row is inserted at 3, below its lower neighbour at 2. Row
    // 1 is copied to 3 and removed, and the copy, now at 2, becomes current.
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
    // Any result other than the four actions does nothing.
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
    // Down on the last row appends a row and starts editing its name instead of moving, and the
    // key press is consumed. In an empty grid, Down goes to the default handling.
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
    // The panel can be used only while a real row is current; when disabled, its controls keep
    // their last values.
    for (QWidget *control : std::initializer_list<QWidget *>{m_defaultCombo, m_autoIncrementCheck,
                                                             m_unsignedCheck, m_zerofillCheck}) {
        control->setEnabled(valid);
    }
    if (!valid)
        return;
    // Setting the controls below fires their change signals; m_updatingDetails makes
    // updateSelectedColumnProperty ignore them, so showing a row never writes it back.
    m_updatingDetails = true;
    m_defaultCombo->setCurrentText(cellText(m_grid, row, Default));
    // Only the text "1" checks a box; an empty cell or any other text leaves it unchecked.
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
    // All four cells are rewritten from the panel, whichever control changed; each cell whose text
    // actually changes raises itemChanged and so counts as an edit.
    m_grid->item(row, Default)->setText(m_defaultCombo->currentText());
    m_grid->item(row, AutoIncrement)->setText(flagText(m_autoIncrementCheck));
    m_grid->item(row, Unsigned)->setText(flagText(m_unsignedCheck));
    m_grid->item(row, Zerofill)->setText(flagText(m_zerofillCheck));
}

void FieldsPage::reloadTheme()
{
    // The sheet is rebuilt so it picks up the theme's current colours.
    setStyleSheet(pageSheet());
}
