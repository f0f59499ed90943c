#pragma once

#include "DesignerPage.h"
#include "ForeignKeyDefinition.h"

#include <QPointer>

class DatabaseBridge;
class DesignerLoads;
class QComboBox;
class QTableWidget;

// The Foreign Keys page: the table's foreign keys as plain rows of a name, the constrained
// columns, the referenced schema, table and columns, and the two rules.
class ForeignKeysPage final : public DesignerPage
{
    Q_OBJECT

public:
    ForeignKeysPage(const QString &database, const QString &table, DatabaseBridge *bridge,
                    DesignerLoads *loads, QWidget *parent = nullptr);
    ~ForeignKeysPage() override;

    QTableWidget *grid() const { return m_grid; }
    // The keys as last loaded, in ascending order of name.
    const QList<ForeignKeyDefinition> &loadedForeignKeys() const { return m_loaded; }
    // Empties the page and reads the keys in the background; a failed read leaves it empty.
    void loadForeignKeys();
    void applyForeignKeys(const QList<ForeignKeyDefinition> &keys);
    ForeignKeyDefinition readForeignKeyRow(int row) const;
    QList<ForeignKeyDefinition> editedForeignKeys() const;

    DesignClauses saveClauses(const QSet<QString> &droppedColumns,
                              const QMap<QString, QString> &nameChanges) const override;
    void removeRowsReferencingColumns(const QSet<QString> &columns) override;
    void reloadTheme() override;

public slots:
    void addForeignKey();
    void removeForeignKey();

private:
    int appendRow(const ForeignKeyDefinition &key);
    QComboBox *createRuleCombo(const QString &rule);
    QComboBox *ruleCombo(int row, int column) const;
    void markEdited();

    QString m_database;
    QString m_table;
    QPointer<DatabaseBridge> m_bridge;
    DesignerLoads *m_loads;
    QTableWidget *m_grid = nullptr;
    QList<ForeignKeyDefinition> m_loaded;
    bool m_filling = false; // a load fills the grid: no edit to report
};
