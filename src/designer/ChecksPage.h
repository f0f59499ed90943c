#pragma once

#include "CheckDefinition.h"
#include "DesignerTablePage.h"

class QTableWidget;

// The Checks page: the table's CHECK constraints as rows of a name and an expression. Checks
// that belong to a column are listed read-only (see CheckDefinition).
class ChecksPage final : public DesignerTablePage
{
    Q_OBJECT

public:
    ChecksPage(const QString &database, const QString &table, DatabaseBridge *bridge,
               DesignerLoads *loads, QWidget *parent = nullptr);
    ~ChecksPage() override;

    QTableWidget *grid() const { return m_grid; }
    // The checks as last loaded, in the server's order of names.
    const QList<CheckDefinition> &loadedChecks() const { return m_loaded; }
    // Reads the checks in the background; a failed read empties the page.
    void loadChecks();
    void applyChecks(const ChecksLoad &load);
    // Row `row` as a definition: server name, name exactly as it is and expression trimmed; an
    // empty one for a row that does not exist.
    CheckDefinition readCheckRow(int row) const;
    QList<CheckDefinition> editedChecks() const;

    DesignClauses saveClauses(const QSet<QString> &droppedColumns,
                              const QMap<QString, QString> &nameChanges) const override;
    void removeRowsReferencingColumns(const QSet<QString> &columns) override;
    void reloadTheme() override;

public slots:
    void addCheck();
    // Removes the current row, unless it is a column's check, which goes with its column.
    void removeCheck();

private:
    int appendRow(const CheckDefinition &check);

    QTableWidget *m_grid = nullptr;
    QList<CheckDefinition> m_loaded;
};
