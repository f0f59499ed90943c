/*
 * Shows a table's triggers as grid rows with a statement editor below, and turns the rows into
 * what a save must run. Each row's Name item carries its server name and statement as item data.
 * The editor shows the current row's statement and writes each edit back, while m_syncingBody,
 * m_filling and m_movingRows keep refills and row moves from counting as edits or landing in the
 * wrong row. applyTriggers replaces the rows and m_loaded together, pendingChanges compares the
 * two, and applySavedChanges moves m_loaded and the rows' server names to what a save left on the
 * server.
 */
#include "TriggersPage.h"

#include "AppTheme.h"
#include "DatabaseBridge.h"
#include "DesignerGridWidths.h"
#include "DesignerStyle.h"
#include "SqlCodeEditor.h"
#include "StyleRules.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

enum Column { Name, Time, Event };

// The page's one sheet: the grid and its cells, the splitter, the statement's label. The
// statement editor keeps the sheet it comes with.
QString pageSheet()
{
    StyleRules sheet;
    addDesignerPageRules(sheet);
    addDesignerSplitterRules(sheet, u"triggersSplitter"_s);
    addDesignerGridRules(sheet, u"triggersGrid"_s);
    sheet.rule(u"QLabel#triggerStatementLabel"_s)
        .set(QLatin1StringView("color"), AppTheme::textMuted)
        .setText(u"font-size: 11px;"_s);
    return sheet.text();
}

// Trimmed and upper-cased to match the timing and event lists; a cell with no combo reads as
// empty.
QString comboText(const QTableWidget *grid, int row, int column)
{
    const auto *combo = qobject_cast<const QComboBox *>(grid->cellWidget(row, column));
    return combo ? combo->currentText().trimmed().toUpper() : QString();
}

} // namespace

TriggersPage::TriggersPage(const QString &database, const QString &table, DatabaseBridge *bridge,
                           DesignerLoads *loads, QWidget *parent)
    : DesignerTablePage(database, table, bridge, loads, parent)
{
    QVBoxLayout *layout = createPageLayout(pageSheet());
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(u"triggersSplitter"_s);
    splitter->setHandleWidth(1);
    layout->addWidget(splitter);

    m_grid = createGrid(u"triggersGrid"_s, {u"Name"_s, u"Time"_s, u"Event"_s});
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    setDesignerColumnWidths(m_grid, {220, 100, 100},
                            {{Time, triggerTimings()}, {Event, triggerEvents()}});
    splitter->addWidget(m_grid);
    splitter->addWidget(createStatementPanel());
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    // Name edits arrive here; the combos report through their own connection in appendRow, and
    // statement edits through onEditorTextChanged.
    connect(m_grid, &QTableWidget::itemChanged, this, &TriggersPage::markEdited);
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int currentRow, int, int previousRow, int) {
                onCurrentCellChanged(currentRow, previousRow);
            });
    connect(m_editor, &QPlainTextEdit::textChanged, this, &TriggersPage::onEditorTextChanged);
    // There is no row yet, so the editor starts empty and disabled.
    onTriggerRowChanged(-1);
}

TriggersPage::~TriggersPage()
{
    // An open cell editor commits when it goes; that is no edit.
    m_filling = true;
    // m_filling silences onEditorTextChanged, and the blocked grid silences itemChanged, while the
    // children are torn down.
    m_grid->blockSignals(true);
}

QWidget *TriggersPage::createStatementPanel()
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(6);
    auto *label = new QLabel(u"Trigger statement:"_s, panel);
    label->setObjectName(u"triggerStatementLabel"_s);
    layout->addWidget(label);
    m_editor = new SqlCodeEditor(panel);
    m_editor->setObjectName(u"triggerBodyEditor"_s);
    m_editor->setPlaceholderText(u"BEGIN\n  -- trigger body\nEND"_s);
    layout->addWidget(m_editor, 1);
    return panel;
}

int TriggersPage::appendRow(const TriggerDefinition &trigger)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    auto *name = new QTableWidgetItem(trigger.name);
    // Kept on the Name item, so a removed row takes its server name and statement with it and
    // readTriggerRow needs only this item.
    name->setData(ServerNameRole, trigger.serverName);
    name->setData(StatementRole, trigger.statement);
    m_grid->setItem(row, Name, name);

    const auto addCombo = [this, row](int column, const QList<QString> &items,
                                      const QString &current) {
        auto *combo = new QComboBox(m_grid);
        combo->addItems(items);
        // A value missing from the list leaves the first entry current.
        combo->setCurrentText(current);
        // Connected after the value is set, so filling the combo is no edit.
        connect(combo, &QComboBox::currentTextChanged, this, &TriggersPage::markEdited);
        m_grid->setCellWidget(row, column, combo);
    };
    addCombo(Time, triggerTimings(), trigger.timing);
    addCombo(Event, triggerEvents(), trigger.event);
    return row;
}

void TriggersPage::setRowServerName(int row, const QString &serverName)
{
    if (QTableWidgetItem *name = m_grid->item(row, Name)) {
        // Blocked so that recording a save's result does not emit itemChanged and mark the page
        // edited again.
        const QSignalBlocker blocker(m_grid);
        name->setData(ServerNameRole, serverName);
    }
}

void TriggersPage::addTrigger()
{
    // Stores the open statement before the new row becomes current.
    syncTriggerBodyEditorToRow(m_grid->currentRow());
    QList<QString> taken;
    // A row without a Name item counts as an empty name, which no generated trg_ name can equal.
    for (int row = 0; row < m_grid->rowCount(); ++row)
        taken.append(m_grid->item(row, Name) ? m_grid->item(row, Name)->text() : QString());
    TriggerDefinition trigger;
    trigger.name = nextTriggerName(m_table, taken);
    trigger.timing = u"BEFORE"_s;
    trigger.event = u"INSERT"_s;
    trigger.statement = u"BEGIN\nEND"_s;
    const int row = appendRow(trigger);
    m_grid->setCurrentCell(row, Name);
    m_grid->editItem(m_grid->item(row, Name));
    markEdited();
}

void TriggersPage::removeTrigger()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    syncTriggerBodyEditorToRow(row);
    // removeRow moves the current cell, and onCurrentCellChanged ignores that move: previousRow
    // may now index another trigger, whose statement the editor's text would overwrite.
    m_movingRows = true;
    m_grid->removeRow(row);
    m_movingRows = false;
    // Then shows whichever row is current, or disables the editor when no row is left.
    onTriggerRowChanged(m_grid->currentRow());
    markEdited();
}

void TriggersPage::onCurrentCellChanged(int currentRow, int previousRow)
{
    if (m_movingRows)
        return;
    syncTriggerBodyEditorToRow(previousRow);
    onTriggerRowChanged(currentRow);
}

void TriggersPage::onTriggerRowChanged(int row)
{
    // setPlainText and clear emit textChanged; the flag keeps onEditorTextChanged from writing the
    // text back or marking an edit.
    m_syncingBody = true;
    const QTableWidgetItem *name =
        row >= 0 && row < m_grid->rowCount() ? m_grid->item(row, Name) : nullptr;
    if (row >= 0 && row < m_grid->rowCount()) {
        m_editor->setPlainText(name ? name->data(StatementRole).toString() : QString());
        m_editor->setEnabled(true);
    } else {
        m_editor->clear();
        m_editor->setEnabled(false);
    }
    m_syncingBody = false;
}

void TriggersPage::syncTriggerBodyEditorToRow(int row)
{
    // A disabled editor was cleared and holds no row's statement, so storing its text would blank
    // a row.
    if (row < 0 || row >= m_grid->rowCount() || !m_editor->isEnabled())
        return;
    if (QTableWidgetItem *name = m_grid->item(row, Name))
        name->setData(StatementRole, m_editor->toPlainText());
}

void TriggersPage::onEditorTextChanged()
{
    if (m_syncingBody || m_filling)
        return;
    syncTriggerBodyEditorToRow(m_grid->currentRow());
    markEdited();
}

void TriggersPage::loadTriggers()
{
    watchQuery(triggersQuery(m_database, m_table), [this](const QueryResult &result) {
        applyTriggers(readTriggerDefinitions(result));
    });
}

void TriggersPage::applyTriggers(const TriggersLoad &load)
{
    // m_filling keeps the editor's refill from counting as an edit; m_movingRows makes the
    // setCurrentCell below skip syncing old editor text into a row of the new load.
    m_filling = true;
    m_movingRows = true;
    {
        const QSignalBlocker blocker(m_grid);
        // Rows are replaced under the blocker, so no itemChanged or currentCellChanged fires for
        // them.
        m_grid->setRowCount(0);
        m_loaded = load.triggers;
        for (const TriggerDefinition &trigger : std::as_const(m_loaded))
            appendRow(trigger);
    }
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, Name);
    m_movingRows = false;
    // Called directly, because the current-cell change above was ignored; with no triggers it
    // disables the editor.
    onTriggerRowChanged(m_grid->currentRow());
    m_filling = false;
}

TriggerDefinition TriggersPage::readTriggerRow(int row) const
{
    TriggerDefinition trigger;
    const QTableWidgetItem *name =
        row >= 0 && row < m_grid->rowCount() ? m_grid->item(row, Name) : nullptr;
    if (!name)
        return trigger;
    trigger.serverName = name->data(ServerNameRole).toString();
    trigger.name = name->text();
    // Trimmed as a loaded statement is; the name is read untrimmed.
    trigger.statement = name->data(StatementRole).toString().trimmed();
    trigger.timing = comboText(m_grid, row, Time);
    trigger.event = comboText(m_grid, row, Event);
    return trigger;
}

QList<TriggerDefinition> TriggersPage::editedTriggers() const
{
    QList<TriggerDefinition> triggers;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        triggers.append(readTriggerRow(row));
    return triggers;
}

QList<TriggerChange> TriggersPage::pendingChanges() const
{
    return triggerChanges(m_loaded, editedTriggers());
}

void TriggersPage::applySavedChanges(const QList<TriggerChange> &changes, int applied,
                                     bool failedLost)
{
    // Removes every loaded entry with that server name.
    const auto forget = [this](const QString &serverName) {
        m_loaded.removeIf(
            [&serverName](const TriggerDefinition &t) { return t.serverName == serverName; });
    };
    for (int i = 0; i < applied && i < changes.size(); ++i) {
        const TriggerChange &change = changes.at(i);
        if (change.dropsLoaded())
            forget(change.loaded.serverName);
        // Built from m_loaded as it stands after this change's drop, as the server stood when the
        // trigger was created.
        if (change.createsWanted())
            m_loaded.append(createdTrigger(change, m_loaded));
        // A deletion has row -1. A created trigger's name becomes its row's server name, so the
        // next pendingChanges sees it as loaded; a row whose trigger was only dropped gets none
        // and counts as new.
        if (change.row >= 0)
            setRowServerName(change.row, change.createsWanted() ? change.wanted.name : QString());
    }
    // changes.at(applied) is the change that failed, the first one that did not take effect.
    if (failedLost && applied < changes.size()) {
        const TriggerChange &lost = changes.at(applied);
        forget(lost.loaded.serverName);
        if (lost.row >= 0)
            setRowServerName(lost.row, QString()); // the next save creates it as a new trigger
    }
    // The appends break the name order that loadedTriggers promises: [a, c] plus a created b
    // becomes [a, c, b], which sorts back to [a, b, c].
    std::sort(
        m_loaded.begin(), m_loaded.end(),
        [](const TriggerDefinition &a, const TriggerDefinition &b) { return a.name < b.name; });
}

void TriggersPage::reloadTheme()
{
    setStyleSheet(pageSheet());
    // The editor keeps a sheet of its own, so it is reset separately.
    m_editor->setStyleSheet(SqlCodeEditor::themeStyleSheet());
}
