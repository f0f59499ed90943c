#pragma once

#include <QWizardPage>

class QLineEdit;
class QRadioButton;

// First page of the routine wizard: the routine's name and whether it is a procedure or a
// function (the wizard fields "routineName" and "isProcedure").
class RoutineTypePage final : public QWizardPage
{
    Q_OBJECT

public:
    explicit RoutineTypePage(QWidget *parent = nullptr);

    // A name that is not blank.
    bool isComplete() const override;
    int nextId() const override;

private:
    QLineEdit *nameEdit = nullptr;
    QRadioButton *procedureRadio = nullptr;
    QRadioButton *functionRadio = nullptr;
};
