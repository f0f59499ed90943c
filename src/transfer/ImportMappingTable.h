#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QTableWidget>

class QComboBox;

// The import wizard's column mapping: one row per source column, its name beside a combo box
// of the target table's columns. A row starts on the target its name matches
// (matchTargetColumn) or on none; the user may choose another or type a name.
class ImportMappingTable final : public QTableWidget
{
public:
    explicit ImportMappingTable(QWidget *parent = nullptr);

    // A row per source column (setupMappingTable).
    void setColumns(const QList<QString> &sourceNames, const QList<QString> &targetNames);
    // No rows (clearMappingTable).
    void clearMapping();

    QComboBox *comboAt(int row) const;
    // The target column a row names (resolveDbColumnFromCombo): its chosen entry, else the
    // target its typed text names; empty when the row stays unmapped.
    QString chosenTarget(int row) const;
    // Target position to source row, for every mapped row; when two rows name the same
    // target, the later one wins.
    QMap<int, int> mapping() const;

private:
    QComboBox *createDbColumnMappingCombo();

    QList<QString> m_targets;
};
