#pragma once

#include "GridEditHistory.h"

#include <QAbstractItemDelegate>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <optional>

class EditableSqlModel;
class GridShownRows;
class HighlightDelegate;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QTableView;
class QWheelEvent;

// What the data grid does on top of Qt's single-cell editing: copying and pasting cell grids,
// typing one text into several selected cells at once, one level of undo and redo of these
// multi-cell changes, clearing cells with Delete, a new row on Down below the last row
// of the last page, and sideways scrolling with Shift and the wheel. The tab hands it the events
// it sees (filterEvent); everything runs on the GUI thread.
class GridEditController final : public QObject
{
    Q_OBJECT

public:
    GridEditController(QTableView *view, EditableSqlModel *model, HighlightDelegate *delegate,
                       QObject *parent);

    // The tab's event filter: true when the event was handled here and must go no further.
    bool filterEvent(QObject *watched, QEvent *event);

    void copySelectionToClipboard();
    void pasteClipboardToSelection();
    // Clears the selected cells and asks for the wholly selected rows to be deleted.
    void handleDeleteAction();
    // Empties cells as their columns take it (EditableSqlModel::valueForCell of NULL): NULL where
    // the column may hold NULL, else '' where its type has an empty value; the others are left as
    // they are, and the status bar says why.
    void clearSelectedCellContents(const QList<QModelIndex> &indexes);
    void undoLastMultiCellOperation();
    void redoLastMultiCellOperation();
    // The selection as the grid shows it: the selected cells of the rows shown, in the order the
    // selection lists them, or the current cell when none of them is shown and it is. Rows the
    // search filter hides are left out, so that nothing acts on a row the user cannot see.
    QList<QModelIndex> shownSelection() const;
    // The shown selection by row, then column.
    QList<QModelIndex> sortedSelectedIndexes() const;
    // Writes an open cell editor's text into its cell and closes it; a typing into several cells
    // ends as Return ends it. Returns what the grid refused of the text (reported through the
    // delegate's editRefused as it happened), empty where it took all of it.
    QString commitOpenEditor();
    // Closes an open cell editor without writing its text; a typing into several cells ends as
    // Escape ends it.
    void discardOpenEditor();
    // Whether a cell editor is open with a text other than the one it opened on, which closing
    // it would write into its cell, or a typing into several cells is under way.
    bool hasUnsavedEditorText() const;

    // Down below the last row adds a row only on the last page.
    void setOnLastPage(bool lastPage);
    // A new page: the history and a multi-cell typing end.
    void resetForNewPage();
    // Undo and redo forget what they hold: after a discard, nothing of it comes back.
    void clearHistory();
    // While a save or deletion runs, undo and redo wait (they may remove rows it sends).
    void setWriteRunning(bool running);

    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    bool isMultiCellTyping() const { return m_multiEditActive; }

signals:
    void deleteRowsRequested(const QSet<int> &rows);

private:
    bool handleGridKey(QKeyEvent *event);
    bool handleShortcutOverride(QKeyEvent *event);
    bool isFocusInGrid() const;
    QLineEdit *openEditor() const;
    bool isShown(const QModelIndex &index) const;
    bool keepTypingOutOfHiddenCell(const QKeyEvent *event, const QList<QModelIndex> &selected);
    GridShownRows shownRows() const;
    void startMultiCellTyping(const QList<QModelIndex> &cells, const QString &text);
    void onEditorCreated(QWidget *editor, const QModelIndex &index);
    void onEditorTextChanged(const QString &text);
    void onEditorClosed(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);
    void onCurrentCellChanged(const QModelIndex &previous);
    void finishMultiCellTyping(const QString &text);
    QVariant typedCellValue(qsizetype cell, const QString &text, QString *refusal) const;
    void reportRefusedCells(const QStringList &refusals) const;
    void revertMultiCellTyping();
    void endMultiCellTyping();
    bool addRowBelowLastRow();

    QTableView *m_view;
    EditableSqlModel *m_model;
    HighlightDelegate *m_delegate;
    GridEditHistory m_history;
    bool m_onLastPage = true;
    bool m_writeRunning = false;

    // The cells of the multi-cell typing under way, their values before it and what of those the
    // user had given them (EditableSqlModel::unsavedValue); the first has the editor.
    QList<QPersistentModelIndex> m_multiEditIndexes;
    QList<QVariant> m_multiEditBefore;
    QList<std::optional<QVariant>> m_multiEditUnsaved;
    GridEditHistory m_historyBeforeTyping; // what undo undid before the typing
    QString m_multiEditText;               // the text typed that started it
    bool m_multiEditActive = false;
    QPointer<QLineEdit> m_multiEditor;
};
