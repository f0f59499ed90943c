/*
 * Drives a DataTableViewer, shown as its own window, the way a user would. The accessors find the
 * grid, its EditableSqlModel, the open cell editor and tool buttons by object name, type or
 * tooltip on every call. The actions set the current cell or selection and send key clicks to the
 * grid. Since loads and saves finish through the event loop, waitIdle is the step between an
 * action and reading its result. lastMessage and serverTableRows read the outcome: the last status
 * message a spy caught, and the table as a separate connection sees it.
 */
#include "GridTab.h"

#include "EditableSqlModel.h"
#include "TableLoadRunner.h"

#include "DatabaseBridge.h"
#include "TestDatabase.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

GridTab::GridTab(const QString &database, const QString &table, DatabaseBridge *bridge)
    : m_viewer(database, table, bridge)
{
    // A fixed size gives the grid room to lay out its cells, and an active window lets keyboard
    // focus and key clicks land in this viewer.
    m_viewer.resize(900, 400);
    m_viewer.show();
    m_viewer.activateWindow();
}

QTableView *GridTab::grid() const
{
    // The grid is looked up by its object name each time, so callers get whatever grid the viewer
    // holds at that moment.
    return m_viewer.findChild<QTableView *>("dataTableGrid");
}

EditableSqlModel *GridTab::model() const
{
    // qobject_cast yields null when the grid's model is of some other type.
    return qobject_cast<EditableSqlModel *>(grid()->model());
}

QString GridTab::shown(int row, int column) const
{
    return model()->index(row, column).data().toString();
}

QLineEdit *GridTab::editor() const
{
    // The delegate creates its editor as a child of the viewport, so the editor can be found there
    // only while a cell is being edited.
    return grid()->viewport()->findChild<QLineEdit *>();
}

QToolButton *GridTab::button(const QString &toolTip)
{
    // Returns the first button whose tooltip matches exactly, or null when none does; the button
    // text is not compared.
    for (QToolButton *button : m_viewer.findChildren<QToolButton *>()) {
        if (button->toolTip() == toolTip)
            return button;
    }
    return nullptr;
}

bool GridTab::waitIdle() const
{
    const auto *overlay = m_viewer.findChild<QWidget *>("loadingOverlay");
    const auto *runner = m_viewer.findChild<TableLoadRunner *>();
    // Idle means the loading overlay is hidden and the runner is not reading a row count. The wait
    // gives up after 20 seconds and then returns false.
    return QTest::qWaitFor([&] { return !overlay->isVisible() && !runner->isCounting(); }, 20000);
}

void GridTab::press(QKeyCombination key)
{
    // Focus goes to the grid before the key is sent, so handling that depends on focus sees the
    // grid.
    grid()->setFocus();
    QTest::keyClick(grid(), key.key(), key.keyboardModifiers());
}

void GridTab::copyRow(int row)
{
    // Selecting the whole row makes Ctrl+C copy every cell of it.
    grid()->selectRow(row);
    press(Qt::ControlModifier | Qt::Key_C);
}

void GridTab::pasteAt(int row, int column)
{
    // Clearing the selection leaves only the current cell, which the paste then uses as its top
    // left.
    grid()->clearSelection();
    grid()->setCurrentIndex(model()->index(row, column));
    press(Qt::ControlModifier | Qt::Key_V);
}

void GridTab::addRow()
{
    // Does nothing when no button has that tooltip.
    if (QToolButton *add = button(QStringLiteral("Add Row")))
        add->click();
}

bool GridTab::type(int row, int column, const QString &text)
{
    const QModelIndex cell = model()->index(row, column);
    grid()->setCurrentIndex(cell);
    // edit() opens the delegate's editor at once. Without an open editor the lookup below finds
    // nothing and type returns false.
    grid()->edit(cell);
    QLineEdit *lineEdit = editor();
    if (!lineEdit)
        return false;
    lineEdit->setText(text);
    // Return commits the text, and the wait until the editor is gone means the model already holds
    // the value when this returns true.
    QTest::keyClick(lineEdit, Qt::Key_Return);
    return QTest::qWaitFor([&] { return !editor(); });
}

void GridTab::select(const QList<QPoint> &cells)
{
    grid()->clearSelection();
    // The first point's y is the row and its x the column; that cell becomes current and selected,
    // and the rest are added with Select. cells must hold at least one point, because first() is
    // read.
    grid()->setCurrentIndex(model()->index(cells.first().y(), cells.first().x()));
    for (const QPoint cell : cells.sliced(1))
        grid()->selectionModel()->select(model()->index(cell.y(), cell.x()),
                                         QItemSelectionModel::Select);
}

void GridTab::save()
{
    press(Qt::ControlModifier | Qt::Key_S);
}

QString lastMessage(const QSignalSpy &messages)
{
    // Each spy entry holds one signal's arguments, and argument 0 is the message text.
    return messages.isEmpty() ? QString() : messages.last().at(0).toString();
}

QStringList serverTableRows(const QString &database, const QString &table, const QString &columns)
{
    DatabaseBridge observer;
    // Reads through its own DatabaseBridge, so the rows show what the server stored rather than
    // what the viewer's model holds. A failed connection or a query error comes back as a one-item
    // list, so the test's comparison fails while showing the reason.
    if (!TestDatabase::connect(observer, database))
        return {QStringLiteral("not connected")};
    const QueryResult result = observer.executeNativeQuerySync(
        QStringLiteral("SELECT CONCAT_WS('|', %1) FROM %2 ORDER BY 1").arg(columns, table));
    if (!result.error.isEmpty())
        return {result.error};
    QStringList rows;
    for (const QList<QVariant> &row : result.rows)
        rows.append(row.value(0).toString());
    return rows;
}
