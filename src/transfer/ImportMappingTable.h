#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QTableWidget>

class QComboBox;
struct ImportTargetColumn;

// The import wizard's column mapping: one row per source column, its name beside a combo box
// of the target table's columns. A row starts on the target its name matches
// (matchTargetColumn; never a generated column) or on none; the user may choose another, type
// a name or empty the box. What a box shows is what is imported.
class ImportMappingTable final : public QTableWidget
{
public:
    explicit ImportMappingTable(QWidget *parent = nullptr);

    // A row per source column (setupMappingTable).
    void setColumns(const QList<QString> &sourceNames, const QList<ImportTargetColumn> &targets);
    // No rows (clearMappingTable).
    void clearMapping();

    QComboBox *comboAt(int row) const;
    // The target column a row's box names (resolveDbColumnFromCombo, targetColumnForBox);
    // empty when the row stays unmapped.
    QString chosenTarget(int row) const;
    // Target position to source row, for every mapped row; when two rows name the same
    // target, the later one wins.
    QMap<int, int> mapping() const;

private:
    QComboBox *createDbColumnMappingCombo();

    QList<QString> m_targets; // the target column names, the entries of every box
};
