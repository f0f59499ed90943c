#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QTableWidget;

// The columns of one index as an ordered grid: the column, an optional prefix length and the
// sort order of each. Opened from the "..." button of an index row with the row's field list;
// getResult gives the edited list back in the same form: «`title`(20) DESC, `id` ASC».
class IndexFieldDialog final : public QDialog
{
    Q_OBJECT

public:
    IndexFieldDialog(const QString &fields, const QList<QString> &columns,
                     QWidget *parent = nullptr);
    ~IndexFieldDialog() override;

    // The grid as a field list; read after exec() returned Accepted. An empty grid gives "".
    QString getResult() const;

    void moveUp();
    void moveDown();
    void addRow();
    void removeRow();

private:
    void parseFields(const QString &fields);
    void setupRow(int row);
    void swap(int a, int b);
    QComboBox *columnCombo(int row) const;
    QComboBox *orderCombo(int row) const;
    QString subPart(int row) const;

    QTableWidget *m_grid = nullptr;
    QList<QString> m_columns;
};
