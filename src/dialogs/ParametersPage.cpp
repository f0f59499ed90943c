/*
 * Builds the wizard page's parameter grid, where each row holds four editor widgets set into table
 * cells rather than table items. Rows are created only by addRow, read back by parameters()
 * through lineText and comboText, and deleted by removeRow at the table's current row. eventFilter
 * keeps that current row in step with whichever cell widget gains focus, because the widgets take
 * the user's input and the table does not.
 */
#include "ParametersPage.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These indices follow the order of the widgets in addRow and of the header labels; ColumnCount is
// the column total, four.
enum Column { NameColumn, TypeColumn, LengthColumn, ModeColumn, ColumnCount };

// A cell that holds no QLineEdit reads as empty text, so a missing widget gives a blank value
// instead of a crash.
QString lineText(const QTableWidget *table, int row, int column)
{
    const auto *edit = qobject_cast<const QLineEdit *>(table->cellWidget(row, column));
    return edit ? edit->text() : QString();
}

QString comboText(const QTableWidget *table, int row, int column)
{
    const auto *combo = qobject_cast<const QComboBox *>(table->cellWidget(row, column));
    return combo ? combo->currentText() : QString();
}

} // namespace

ParametersPage::ParametersPage(QWidget *parent)
    : QWizardPage(parent)
{
    setTitle(QStringLiteral("Parameters"));
    setSubTitle(QStringLiteral("Please enter the parameters of the routine."));

    auto *layout = new QVBoxLayout(this);
    // The table starts with no rows; nothing appears until "+" is pressed.
    table = new QTableWidget(0, ColumnCount);
    table->setObjectName(QStringLiteral("parameterTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"),
                                      QStringLiteral("Length"), QStringLiteral("Mode")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setDefaultSectionSize(32);
    layout->addWidget(table);

    auto *buttons = new QHBoxLayout;
    auto *addButton = new QPushButton(QStringLiteral("+"));
    addButton->setObjectName(QStringLiteral("addParameterButton"));
    addButton->setFixedWidth(40);
    auto *removeButton = new QPushButton(QStringLiteral("-"));
    removeButton->setObjectName(QStringLiteral("removeParameterButton"));
    removeButton->setFixedWidth(40);
    // Style sheets set a push button's minimum width from their own box sizes, which would undo
    // the fixed width: 38 pixels inside a 1-pixel border, without side padding, is 40.
    for (QPushButton *button : {addButton, removeButton}) {
        button->setStyleSheet(
            QStringLiteral("min-width: 38px; padding-left: 0px; padding-right: 0px;"));
    }
    buttons->addWidget(addButton);
    buttons->addWidget(removeButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(addButton, &QPushButton::clicked, this, &ParametersPage::addRow);
    connect(removeButton, &QPushButton::clicked, this, &ParametersPage::removeRow);
}

void ParametersPage::initializePage() {}

QList<RoutineParameter> ParametersPage::parameters() const
{
    QList<RoutineParameter> parameters;
    // Every row is returned, including rows with a blank name; routineStatement is the step that
    // leaves those out.
    for (int row = 0; row < table->rowCount(); ++row) {
        parameters.append({lineText(table, row, NameColumn), comboText(table, row, TypeColumn),
                           lineText(table, row, LengthColumn), comboText(table, row, ModeColumn)});
    }
    return parameters;
}

void ParametersPage::addRow()
{
    const int row = table->rowCount();
    // Inserting at rowCount() puts the new row last, so parameters() lists rows in the order they
    // were added.
    table->insertRow(row);

    auto *nameEdit = new QLineEdit;
    auto *typeCombo = new QComboBox;
    typeCombo->addItems(routineParameterTypes());
    // The first type offered is INT, and the connection below is made after addItems has set it,
    // so no default is applied at start. "255" then stays in the field, and INT ignores it when
    // the statement is built.
    auto *lengthEdit = new QLineEdit(QStringLiteral("255"));
    // A length, or a precision and a scale: nothing else belongs between the parentheses.
    lengthEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*(,[0-9]*)?")), lengthEdit));
    auto *modeCombo = new QComboBox;
    modeCombo->addItems({QStringLiteral("IN"), QStringLiteral("OUT"), QStringLiteral("INOUT")});

    // Each type that takes a length starts with one that suits it.
    connect(typeCombo, &QComboBox::currentTextChanged, lengthEdit,
            [lengthEdit](const QString &type) {
                // A change to a type without a length keeps the old text, which the statement then
                // ignores. A change from VARCHAR to DECIMAL replaces "255" with "10,2".
                if (routineTypeTakesLength(type))
                    lengthEdit->setText(defaultRoutineParameterLength(type));
            });

    const QList<QWidget *> cells{nameEdit, typeCombo, lengthEdit, modeCombo};
    for (int column = 0; column < cells.size(); ++column) {
        // Each of the four widgets gets the filter, so focusing any cell of a row, not only its
        // name, makes that row current.
        cells[column]->installEventFilter(this);
        table->setCellWidget(row, column, cells[column]);
    }
}

void ParametersPage::removeRow()
{
    const int row = table->currentRow();
    // currentRow() is -1 when no cell is current, and then "-" does nothing.
    if (row >= 0)
        table->removeRow(row);
}

bool ParametersPage::eventFilter(QObject *watched, QEvent *event)
{
    // Typing into a cell's widget does not make its row current by itself; "-" must remove the
    // row the user is working in.
    if (event->type() == QEvent::FocusIn) {
        // Each cell of each row is checked against the watched widget, so the work grows with the
        // row count, but it runs only on focus-in.
        for (int row = 0; row < table->rowCount(); ++row) {
            for (int column = 0; column < ColumnCount; ++column) {
                if (table->cellWidget(row, column) == watched)
                    table->setCurrentCell(row, column);
            }
        }
    }
    // The event still goes on to the base filter, so the widget receives its focus as usual.
    return QWizardPage::eventFilter(watched, event);
}
