#pragma once

#include "DataTableViewer.h"

#include <QKeyCombination>
#include <QString>
#include <QStringList>

class DatabaseBridge;
class EditableSqlModel;
class QLineEdit;
class QSignalSpy;
class QTableView;
class QToolButton;

// An open data tab over one table, shown as its own window and driven by the keys a user
// presses, for tests that go through the grid to the server and back.
class GridTab
{
public:
    GridTab(const QString &database, const QString &table, DatabaseBridge *bridge);

    DataTableViewer &viewer() { return m_viewer; }
    QTableView *grid() const;
    EditableSqlModel *model() const;
    // The cell's text as the grid shows it.
    QString shown(int row, int column) const;
    // The open cell editor, if any.
    QLineEdit *editor() const;
    QToolButton *button(const QString &toolTip);

    // Waits until no load or save runs.
    bool waitIdle() const;
    void press(QKeyCombination key);
    void copyRow(int row);
    // Pastes the clipboard with one cell selected, the block's top left.
    void pasteAt(int row, int column);
    void addRow();
    // Types `text` into the cell's editor and leaves it with Return.
    bool type(int row, int column, const QString &text);
    // Makes `cells` ((column, row) each) the selection, the first one current.
    void select(const QList<QPoint> &cells);
    void save();

private:
    DataTableViewer m_viewer;
};

// The message of the last statusMessage `messages` caught from a tab, empty when none came.
QString lastMessage(const QSignalSpy &messages);

// One line per row in the order of the first column: the columns' values joined by "|", as the
// server gives `columns` (SQL expressions) for each, read on a connection of its own.
QStringList serverTableRows(const QString &database, const QString &table, const QString &columns);
