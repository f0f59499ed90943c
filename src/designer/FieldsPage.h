#pragma once

#include "ColumnDefinition.h"
#include "DesignerPage.h"

class QCheckBox;
class QComboBox;
class QSplitter;
class QTableWidget;

// The Fields page: the table's columns as rows of one grid, with a details panel below it for
// the default value and the flags that have no visible column.
class FieldsPage final : public DesignerPage
{
    Q_OBJECT

public:
    explicit FieldsPage(QWidget *parent = nullptr);
    ~FieldsPage() override;

    QTableWidget *grid() const { return m_grid; }
    // The columns as last loaded, in server order.
    const QList<ColumnDefinition> &loadedColumns() const { return m_loaded; }
    // Replaces the grid and the loaded columns with a load's columns; a failed load leaves
    // both empty.
    void applyColumns(const ColumnsLoad &load);
    // Row `row` as a column definition: its cells, plus what the grid does not show taken
    // from the loaded column of the same server name (the character set and collation while
    // both types are character types, ON UPDATE while both are date-time types; a type that
    // differs only in letter case is the loaded one). Names are taken exactly as they are. An
    // untouched row equals its loaded column.
    ColumnDefinition columnAt(int row) const;
    // Every row, in order, as columnAt gives it.
    QList<ColumnDefinition> columns() const;

    void reloadTheme() override;

public slots:
    void addColumn();
    void insertColumn();
    void duplicateColumn();
    void removeColumn();
    void togglePrimaryKey();
    void moveColumnUp();
    void moveColumnDown();
    void showContextMenu(const QPoint &pos);
    void onCurrentRowChanged(int row);
    void updateSelectedColumnProperty();

signals:
    // Rows were removed; `names` are their server names (or, for new rows, their names).
    void columnsRemoved(const QSet<QString> &names);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The grid's rows show exactly `columns`, server names included.
    bool showsColumns(const QList<ColumnDefinition> &columns) const;
    void setupGrid();
    QWidget *createDetailsPanel();
    void setupRow(int row);
    void insertNewRow(int row);
    void moveRow(int from, int to, int current);
    void markEdited();

    QSplitter *m_splitter = nullptr;
    QTableWidget *m_grid = nullptr;
    QComboBox *m_defaultCombo = nullptr;
    QCheckBox *m_autoIncrementCheck = nullptr;
    QCheckBox *m_unsignedCheck = nullptr;
    QCheckBox *m_zerofillCheck = nullptr;
    bool m_updatingDetails = false; // the panel is being filled from the current row
    bool m_filling = false;         // a load is filling the grid: no edit to report
    QList<ColumnDefinition> m_loaded;
};
