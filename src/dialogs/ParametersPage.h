#pragma once

#include "RoutineSql.h"

#include <QWizardPage>

class QTableWidget;

// Second page of the routine wizard: the routine's parameters, one row each (name, type,
// length, mode), added with "+" and removed with "-".
class ParametersPage final : public QWizardPage
{
    Q_OBJECT

public:
    explicit ParametersPage(QWidget *parent = nullptr);

    // Keeps the rows when the page is entered again.
    void initializePage() override;

    // The rows from top to bottom, as entered.
    QList<RoutineParameter> parameters() const;

public slots:
    void addRow();
    // Removes the row the user is on: the one whose cell was last focused or selected.
    void removeRow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *table = nullptr;
};
