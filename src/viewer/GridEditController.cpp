#include "GridEditController.h"

#include "CellValueText.h"
#include "EditableSqlModel.h"
#include "GridClipboard.h"
#include "GridShownRows.h"
#include "HighlightDelegate.h"

#include "UserPrompts.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QScrollBar>
#include <QTableView>
#include <QWheelEvent>

#include <algorithm>
#include <iterator>

namespace {

bool byRowThenColumn(const QModelIndex &a, const QModelIndex &b)
{
    return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
}

bool hasNoModifier(const QKeyEvent *event)
{
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool startsMultiCellTyping(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.front().isPrint();
}

// Whether the grid opens an editor on its current cell for the key.
bool opensEditor(const QKeyEvent *event)
{
    return startsMultiCellTyping(event) || (event->key() == Qt::Key_F2 && hasNoModifier(event));
}

} // namespace

GridEditController::GridEditController(QTableView *view, EditableSqlModel *model,
                                       HighlightDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_view(view)
    , m_model(model)
    , m_delegate(delegate)
{
    connect(delegate, &HighlightDelegate::editorCreated, this,
            &GridEditController::onEditorCreated);
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *editor, QAbstractItemDelegate::EndEditHint hint) {
                onEditorClosed(editor, hint);
            });
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &, const QModelIndex &previous) {
                onCurrentCellChanged(previous);
            });
}

// ---------------------------------------------------------------------------------------------
// Events

bool GridEditController::filterEvent(QObject *watched, QEvent *event)
{
    // Every event of the program passes here: leave the others at once.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
        break;
    default:
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride)
        return handleShortcutOverride(static_cast<QKeyEvent *>(event));

    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (watched != m_view->viewport() || !(wheel->modifiers() & Qt::ShiftModifier))
            return false;
        const QPoint delta = wheel->angleDelta();
        QScrollBar *bar = m_view->horizontalScrollBar();
        bar->setValue(bar->value() - (delta.y() != 0 ? delta.y() : delta.x()));
        return true;
    }

    auto *key = static_cast<QKeyEvent *>(event);
    // In an open cell editor the clipboard keys are the editor's own.
    if (QApplication::focusWidget() == m_view) {
        if (key->matches(QKeySequence::Paste)) {
            pasteClipboardToSelection();
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            copySelectionToClipboard();
            return true;
        }
    }
    if (watched == m_view && m_view->selectionModel())
        return handleGridKey(key);
    return false;
}

// Keys the grid acts on must reach it as key presses, also where a window shortcut uses them.
// An open cell editor takes its clipboard, undo and Delete keys itself.
bool GridEditController::handleShortcutOverride(QKeyEvent *event)
{
    if (QApplication::focusWidget() != m_view)
        return false;
    const bool wanted = event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Copy) ||
                        (event->matches(QKeySequence::Undo) && canUndo()) ||
                        (event->matches(QKeySequence::Redo) && canRedo()) ||
                        (event->key() == Qt::Key_Delete && hasNoModifier(event));
    if (!wanted)
        return false;
    event->accept();
    return true;
}

bool GridEditController::handleGridKey(QKeyEvent *event)
{
    if (m_model->isReadOnly())
        return false;
    const QList<QModelIndex> selected = shownSelection();
    // An undo key an open editor let pass (nothing to undo there) is not the grid's.
    const bool gridFocused = QApplication::focusWidget() == m_view;
    if (gridFocused && event->matches(QKeySequence::Undo) && canUndo()) {
        undoLastMultiCellOperation();
        return true;
    }
    if (gridFocused && event->matches(QKeySequence::Redo) && canRedo()) {
        redoLastMultiCellOperation();
        return true;
    }
    if (event->key() == Qt::Key_Delete && hasNoModifier(event)) {
        QWidget *focus = QApplication::focusWidget();
        if (qobject_cast<QLineEdit *>(focus) && focus != m_view && m_view->isAncestorOf(focus))
            return false;
        handleDeleteAction();
        return true;
    }
    if (selected.size() >= 2 && startsMultiCellTyping(event)) {
        startMultiCellTyping(selected, event->text());
        return true;
    }
    if (keepTypingOutOfHiddenCell(event, selected))
        return true;
    if (event->key() == Qt::Key_Down && hasNoModifier(event) && addRowBelowLastRow())
        return true;
    // An open editor ends the typing when it closes.
    if (m_multiEditActive && !m_multiEditor &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Tab))
        endMultiCellTyping();
    return false;
}

bool GridEditController::isFocusInGrid() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus && (focus == m_view || m_view->isAncestorOf(focus));
}

bool GridEditController::isShown(const QModelIndex &index) const
{
    return index.isValid() && !m_view->isRowHidden(index.row());
}

// A key that opens the grid's editor opens it on the current cell, which the filter may have
// hidden since it was clicked: the key then goes to the shown cell selected, or, where none is,
// nowhere (true: the key is taken).
bool GridEditController::keepTypingOutOfHiddenCell(const QKeyEvent *event,
                                                   const QList<QModelIndex> &selected)
{
    if (!opensEditor(event) || isShown(m_view->currentIndex()))
        return false;
    if (selected.isEmpty())
        return true;
    m_view->selectionModel()->setCurrentIndex(selected.first(), QItemSelectionModel::NoUpdate);
    return false;
}

GridShownRows GridEditController::shownRows() const
{
    QList<int> shown;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (!m_view->isRowHidden(row))
            shown.append(row);
    }
    return GridShownRows(shown, m_model->rowCount());
}

// A current cell the filter hides takes no key: Down there is the grid's own, and adds nothing.
bool GridEditController::addRowBelowLastRow()
{
    const QModelIndex current = m_view->currentIndex();
    if (!isShown(current) || current.row() != m_model->rowCount() - 1 || !m_onLastPage)
        return false;
    m_model->addEmptyRow();
    m_view->setCurrentIndex(m_model->index(m_model->rowCount() - 1, current.column()));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Clipboard

QList<QModelIndex> GridEditController::shownSelection() const
{
    QList<QModelIndex> indexes;
    if (m_view->selectionModel()) {
        const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
        std::copy_if(selected.cbegin(), selected.cend(), std::back_inserter(indexes),
                     [this](const QModelIndex &index) { return isShown(index); });
    }
    if (indexes.isEmpty() && isShown(m_view->currentIndex()))
        indexes.append(m_view->currentIndex());
    return indexes;
}

QList<QModelIndex> GridEditController::sortedSelectedIndexes() const
{
    QList<QModelIndex> indexes = shownSelection();
    std::sort(indexes.begin(), indexes.end(), byRowThenColumn);
    return indexes;
}

void GridEditController::copySelectionToClipboard()
{
    const QList<QModelIndex> cells = sortedSelectedIndexes();
    if (cells.isEmpty())
        return;
    CellGrid grid;
    int row = -1;
    for (const QModelIndex &cell : cells) {
        if (cell.row() != row) {
            grid.append(QList<QVariant>());
            row = cell.row();
        }
        grid.last().append(cell.data(Qt::EditRole));
    }
    QApplication::clipboard()->setMimeData(clipboardGridMimeData(grid));
}

QLineEdit *GridEditController::openEditor() const
{
    // Cell editors are the viewport's line edits; a closed one is hidden until it is deleted.
    for (QLineEdit *editor :
         m_view->viewport()->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly)) {
        if (!editor->isHidden())
            return editor;
    }
    return nullptr;
}

// The grid refuses a text while the editor is written (one cell) and while it closes (the
// others of a typing into several): the last refusal heard says the most.
QString GridEditController::commitOpenEditor()
{
    QLineEdit *editor = openEditor();
    if (!editor)
        return QString();
    QString refused;
    const QMetaObject::Connection hearing =
        connect(m_delegate, &HighlightDelegate::editRefused, this,
                [&refused](const QString &reason) { refused = reason; });
    emit m_delegate->commitData(editor);
    emit m_delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    disconnect(hearing);
    return refused;
}

void GridEditController::discardOpenEditor()
{
    if (QLineEdit *editor = openEditor())
        emit m_delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    if (m_multiEditActive) // a typing whose editor could not open
        revertMultiCellTyping();
}

bool GridEditController::hasUnsavedEditorText() const
{
    const QLineEdit *editor = openEditor();
    return m_multiEditActive || (editor && HighlightDelegate::hasEditedText(editor));
}

void GridEditController::pasteClipboardToSelection()
{
    if (m_model->isReadOnly())
        return;
    const CellGrid grid = clipboardGridFromMimeData(QApplication::clipboard()->mimeData());
    if (grid.isEmpty())
        return;
    commitOpenEditor();
    if (isFocusInGrid())
        m_view->setFocus(Qt::OtherFocusReason);
    // The block is laid out over the rows shown: a line goes to the next row shown.
    const GridShownRows shown = shownRows();
    QList<GridPosition> targets;
    for (const QModelIndex &cell : sortedSelectedIndexes())
        targets.append({shown.placeOf(cell.row()), cell.column()});
    QList<PasteCell> plan = planGridPaste(grid, targets, m_model->columnCount());
    if (plan.isEmpty())
        return;
    for (PasteCell &cell : plan)
        cell.position.row = shown.rowAt(cell.position.row);
    // Refused whole, before any row is added, so that nothing of it waits to be sent.
    QList<QVariant> values;
    for (const PasteCell &cell : plan) {
        const CellInput input =
            m_model->valueForCell(cell.position.row, cell.position.column, cell.value);
        if (!input.ok()) {
            UserPrompts::instance().warning(m_view, QStringLiteral("Paste Error"),
                                            QStringLiteral("Nothing was pasted. ") + input.refusal);
            return;
        }
        values.append(input.value);
    }

    int lastRow = 0;
    for (const PasteCell &cell : plan)
        lastRow = std::max(lastRow, cell.position.row);
    QList<int> addedRows;
    while (m_model->rowCount() <= lastRow) {
        addedRows.append(m_model->rowCount());
        m_model->addEmptyRow();
    }
    QList<QModelIndex> cells;
    for (const PasteCell &cell : plan)
        cells.append(m_model->index(cell.position.row, cell.position.column));
    m_history.record(*m_model, cells, addedRows);
    for (qsizetype i = 0; i < plan.size(); ++i)
        m_model->setData(cells[i], values[i], Qt::EditRole);
    m_view->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// Multi-cell typing

void GridEditController::startMultiCellTyping(const QList<QModelIndex> &cells, const QString &text)
{
    m_historyBeforeTyping = m_history;
    m_history.record(*m_model, cells);
    m_multiEditIndexes.clear();
    m_multiEditBefore.clear();
    m_multiEditUnsaved.clear();
    for (const QModelIndex &cell : cells) {
        m_multiEditIndexes.append(cell);
        m_multiEditBefore.append(cell.data(Qt::EditRole));
        m_multiEditUnsaved.append(m_model->unsavedValue(cell));
    }
    m_multiEditText = text;
    m_multiEditActive = true;
    m_multiEditor.clear();
    for (qsizetype i = 0; i < m_multiEditIndexes.size(); ++i) {
        if (m_multiEditIndexes[i].isValid())
            m_model->setData(m_multiEditIndexes[i], typedCellValue(i, text, nullptr), Qt::EditRole);
    }
    m_view->viewport()->update();
    // The cells stay selected, so that what acts on the selection afterwards (Delete Selected
    // Row, a paste, another typing) takes the cells typed into, during the typing as after it.
    // The editor opens now, not once the keys already waiting have been handled: they go on into
    // it as typed, however fast they came.
    const QModelIndex first = cells.first();
    m_view->selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    m_view->edit(first);
    if (!m_multiEditor)
        return;
    // The view selected the editor's text, which the next key would replace.
    m_multiEditor->deselect();
    m_multiEditor->end(false);
}

// The editor opens on the text typed, and the other cells follow it from its first keystroke on,
// whatever comes next.
void GridEditController::onEditorCreated(QWidget *editor, const QModelIndex &index)
{
    auto *lineEdit = qobject_cast<QLineEdit *>(editor);
    if (!m_multiEditActive || !lineEdit || m_multiEditIndexes.isEmpty() ||
        index != m_multiEditIndexes.first())
        return;
    m_multiEditor = lineEdit;
    HighlightDelegate::startWithTypedText(lineEdit, m_multiEditText);
    connect(lineEdit, &QLineEdit::textChanged, this, [this, lineEdit](const QString &text) {
        if (lineEdit == m_multiEditor)
            onEditorTextChanged(text);
    });
}

void GridEditController::onEditorTextChanged(const QString &text)
{
    if (!m_multiEditActive)
        return;
    for (qsizetype i = 1; i < m_multiEditIndexes.size(); ++i) {
        const QPersistentModelIndex &cell = m_multiEditIndexes[i];
        if (cell.isValid())
            m_model->setData(cell, typedCellValue(i, text, nullptr), Qt::EditRole);
    }
    m_view->viewport()->update();
}

// When the editor closes, every cell ends with the text it was left with; closed with Escape, it
// takes the typing back. A cell whose column takes no such text (an empty one where the column
// takes no NULL, a BIT that is no number) keeps the value it had before the typing: the
// editor's cell as well, which the typing's first keystroke filled.
void GridEditController::onEditorClosed(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (!m_multiEditActive || !m_multiEditor || editor != m_multiEditor)
        return;
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        revertMultiCellTyping();
        return;
    }
    finishMultiCellTyping(m_multiEditor->text());
}

// The grid closes its editor itself, written, when its current cell is moved away from the
// editor's while the editor has the focus (a new row made current): the typing ends as Return
// ends it.
void GridEditController::onCurrentCellChanged(const QModelIndex &previous)
{
    if (m_multiEditActive && m_multiEditor && previous == m_multiEditIndexes.value(0))
        finishMultiCellTyping(m_multiEditor->text());
}

void GridEditController::finishMultiCellTyping(const QString &text)
{
    QStringList refusals;
    for (qsizetype i = 0; i < m_multiEditIndexes.size(); ++i) {
        const QPersistentModelIndex &cell = m_multiEditIndexes[i];
        if (!cell.isValid())
            continue;
        QString refusal;
        const QVariant value = typedCellValue(i, text, &refusal);
        if (!refusal.isEmpty())
            refusals.append(refusal);
        if (!isSameCellValue(cell.data(Qt::EditRole), value))
            m_model->setData(cell, value, Qt::EditRole);
    }
    endMultiCellTyping();
    reportRefusedCells(refusals);
}

// Escape ends a typing into several cells as it ends one in a single cell: every cell has what it
// had before the typing (a pending edit, or none), and undo goes back to what it undid before.
void GridEditController::revertMultiCellTyping()
{
    for (qsizetype i = 0; i < m_multiEditIndexes.size(); ++i) {
        if (m_multiEditIndexes[i].isValid())
            m_model->restoreUnsavedValue(m_multiEditIndexes[i], m_multiEditUnsaved[i]);
    }
    m_history = m_historyBeforeTyping;
    endMultiCellTyping();
    m_view->viewport()->update();
}

void GridEditController::reportRefusedCells(const QStringList &refusals) const
{
    if (refusals.size() == 1)
        emit m_delegate->editRefused(refusals.first() +
                                     QStringLiteral(" The value was left unchanged."));
    else if (!refusals.isEmpty())
        emit m_delegate->editRefused(
            refusals.first() + QStringLiteral(" The values of %1 such cells were left unchanged.")
                                   .arg(refusals.size()));
}

// The value a cell of the typing takes for the editor's text, or, where its column takes no such
// text, the value it had before the typing, and refusal says why.
QVariant GridEditController::typedCellValue(qsizetype cell, const QString &text,
                                            QString *refusal) const
{
    const QPersistentModelIndex &index = m_multiEditIndexes[cell];
    CellInput input = m_model->valueFromText(index.row(), index.column(), text);
    if (input.ok())
        return input.value;
    if (refusal)
        *refusal = input.refusal;
    return m_multiEditBefore.value(cell);
}

void GridEditController::endMultiCellTyping()
{
    m_multiEditActive = false;
    m_multiEditIndexes.clear();
    m_multiEditBefore.clear();
    m_multiEditUnsaved.clear();
    m_multiEditText.clear();
    m_historyBeforeTyping.clear();
    if (m_multiEditor)
        disconnect(m_multiEditor, nullptr, this, nullptr);
    m_multiEditor.clear();
}

// ---------------------------------------------------------------------------------------------
// Undo, clearing and deleting

void GridEditController::undoLastMultiCellOperation()
{
    if (m_writeRunning || m_model->isReadOnly())
        return;
    endMultiCellTyping();
    m_history.undo(*m_model);
    m_view->viewport()->update();
}

void GridEditController::redoLastMultiCellOperation()
{
    if (m_writeRunning || m_model->isReadOnly())
        return;
    m_history.redo(*m_model);
    m_view->viewport()->update();
}

// A cleared cell is NULL where its column may hold NULL, and otherwise what the column takes for an
// emptied cell; a cell whose column takes neither keeps its value, and the message says why.
void GridEditController::clearSelectedCellContents(const QList<QModelIndex> &indexes)
{
    QList<QModelIndex> cells;
    QList<QVariant> values;
    QStringList refusals;
    for (const QModelIndex &index : indexes) {
        if (!index.isValid())
            continue;
        const CellInput input = m_model->valueForCell(index.row(), index.column(), QVariant());
        if (!input.ok()) {
            refusals.append(input.refusal);
            continue;
        }
        cells.append(index);
        values.append(input.value);
    }
    if (!cells.isEmpty()) {
        m_history.record(*m_model, cells);
        for (qsizetype i = 0; i < cells.size(); ++i)
            m_model->setData(cells[i], values[i], Qt::EditRole);
        m_view->viewport()->update();
    }
    reportRefusedCells(refusals);
}

void GridEditController::handleDeleteAction()
{
    if (m_model->isReadOnly())
        return;
    const QList<QModelIndex> indexes = shownSelection();
    QMap<int, QList<QModelIndex>> byRow;
    for (const QModelIndex &index : indexes) {
        if (index.isValid())
            byRow[index.row()].append(index);
    }
    const int columns = m_model->columnCount();
    QSet<int> rows;
    QList<QModelIndex> cells;
    for (auto row = byRow.constBegin(); row != byRow.constEnd(); ++row) {
        if (columns > 0 && row->size() >= columns)
            rows.insert(row.key());
        else
            cells.append(row.value());
    }
    clearSelectedCellContents(cells);
    if (!rows.isEmpty())
        emit deleteRowsRequested(rows);
}

// ---------------------------------------------------------------------------------------------
// State from the tab

void GridEditController::setOnLastPage(bool lastPage)
{
    m_onLastPage = lastPage;
}

void GridEditController::resetForNewPage()
{
    endMultiCellTyping();
    clearHistory();
}

void GridEditController::clearHistory()
{
    m_history.clear();
    m_historyBeforeTyping.clear();
}

void GridEditController::setWriteRunning(bool running)
{
    m_writeRunning = running;
}
