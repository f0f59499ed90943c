#pragma once

#include "DesignerTablePage.h"
#include "IndexDefinition.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QTableWidget;

// The Indexes page: the table's secondary indexes as rows of a name, a field list (typed, or
// edited in the index field dialog), a kind, a method and a comment.
class IndexesPage final : public DesignerTablePage
{
    Q_OBJECT

public:
    IndexesPage(const QString &database, const QString &table, DatabaseBridge *bridge,
                DesignerLoads *loads, QWidget *parent = nullptr);
    ~IndexesPage() override;

    // Where the index field dialog takes the table's column names from (the Fields page).
    void setColumnNames(std::function<QList<QString>()> columnNames);

    QTableWidget *grid() const { return m_grid; }
    // The indexes as last loaded, sorted by name.
    const QList<IndexDefinition> &loadedIndexes() const { return m_loaded; }
    // Empties the page and reads the indexes in the background; a failed read leaves it empty.
    void loadIndexes();
    void applyIndexes(const QList<IndexDefinition> &indexes);
    // Row `row` as a definition: its server name, its name exactly as it is and its cells. The
    // method is empty for a kind that has none.
    IndexDefinition readIndexRow(int row) const;
    QList<IndexDefinition> editedIndexes() const;
    QLineEdit *fieldsEdit(int row) const;

    DesignClauses saveClauses(const QSet<QString> &droppedColumns,
                              const QMap<QString, QString> &nameChanges) const override;
    void removeRowsReferencingColumns(const QSet<QString> &columns) override;
    void reloadTheme() override;

public slots:
    void addIndex();
    void removeIndex();
    void openIndexFieldDialog(int row);

private:
    QWidget *createFieldsCell();
    QComboBox *kindCombo(int row) const;
    QComboBox *methodCombo(int row) const;
    void kindChanged(QComboBox *kind);

    std::function<QList<QString>()> m_columnNames;
    QTableWidget *m_grid = nullptr;
    QList<IndexDefinition> m_loaded;
};
