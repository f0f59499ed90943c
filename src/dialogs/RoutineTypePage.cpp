/*
 * Lays out the routine's name field and a procedure/function radio pair, and exposes both to the
 * wizard as fields. The "*" on routineName makes that field mandatory, and isComplete adds a
 * stricter test, so Next stays disabled for a name made only of spaces.
 */
#include "RoutineTypePage.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

RoutineTypePage::RoutineTypePage(QWidget *parent)
    : QWizardPage(parent)
{
    setTitle(QStringLiteral("Routine Type"));
    setSubTitle(
        QStringLiteral("Please select the type of routine you want to create and enter its name."));

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    nameEdit = new QLineEdit;
    nameEdit->setObjectName(QStringLiteral("routineNameEdit"));
    nameEdit->setPlaceholderText(QStringLiteral("Routine Name"));
    procedureRadio = new QRadioButton(QStringLiteral("Procedure"));
    // Procedure is checked from the start, so isProcedure stays true unless Function is chosen.
    // Both radios end up as children of the page, so checking one unchecks the other.
    procedureRadio->setChecked(true);
    functionRadio = new QRadioButton(QStringLiteral("Function"));
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(procedureRadio);
    kinds->addWidget(functionRadio);
    kinds->addStretch();
    form->addRow(QStringLiteral("Name:"), nameEdit);
    form->addRow(QStringLiteral("Type:"), kinds);
    layout->addLayout(form);
    layout->addStretch();

    registerField(QStringLiteral("routineName*"), nameEdit);
    registerField(QStringLiteral("isProcedure"), procedureRadio);
    // Blanks count as no name, which the mandatory field alone would not notice.
    connect(nameEdit, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
}

bool RoutineTypePage::isComplete() const
{
    return !nameEdit->text().trimmed().isEmpty();
}

int RoutineTypePage::nextId() const
{
    return 1;
}
