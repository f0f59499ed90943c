#pragma once

#include "DesignerPage.h"

#include <QPointer>

#include <functional>

class DatabaseBridge;
class DesignerLoads;
class QTableWidget;
class QVBoxLayout;
struct QueryResult;

// A designer page that reads its part of one table's design in the background: it knows the
// table, the connection and the designer's loads, and reports user edits but not its own
// filling.
class DesignerTablePage : public DesignerPage
{
    Q_OBJECT

protected:
    DesignerTablePage(const QString &database, const QString &table, DatabaseBridge *bridge,
                      DesignerLoads *loads, QWidget *parent);

    // Styles the page with its one sheet and gives it a column layout without margins or
    // spacing.
    QVBoxLayout *createPageLayout(const QString &pageSheet);
    // A grid of whole-row selection, with `headers` as its columns and its last column
    // stretched; the page's sheet styles it by `objectName` (see addDesignerGridRules).
    QTableWidget *createGrid(const QString &objectName, const QList<QString> &headers);
    // Runs `sql` in the background and hands its result to `apply`, unless the page goes or a
    // newer load begins first. Nothing happens without a connection.
    void watchQuery(const QString &sql, std::function<void(const QueryResult &)> apply);
    // Empties `grid` and runs `fill` as a load, not as an edit.
    template <typename Fill> void refillGrid(QTableWidget *grid, Fill fill)
    {
        m_filling = true;
        clearGrid(grid);
        fill();
        m_filling = false;
    }
    void markEdited();

    QString m_database;
    QString m_table;
    QPointer<DatabaseBridge> m_bridge;
    DesignerLoads *m_loads;
    bool m_filling = false; // a load fills the page: no edit to report

private:
    static void clearGrid(QTableWidget *grid);
};
