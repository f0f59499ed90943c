/*
 * Builds a three-page wizard that creates one routine on the given connection and restyles itself
 * with the application theme. Page ids 0, 1 and 2 are the kind and name, the parameter rows and
 * the code preview. The wizard keeps pointers to the last two: generateSql reads the parameter
 * rows, and done asks the preview page whether a creation is running. The database and bridge go
 * straight to the preview page.
 */
#include "FunctionWizard.h"

#include "CodePreviewPage.h"
#include "ParametersPage.h"
#include "RoutineSql.h"
#include "RoutineTypePage.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "ThemeManager.h"

FunctionWizard::FunctionWizard(const QString &database, DatabaseBridge *bridge, QWidget *parent)
    : QWizard(parent)
    , m_database(database)
    , m_bridge(bridge)
{
    setWindowTitle(QStringLiteral("Function Wizard"));
    resize(650, 550);
    setWizardStyle(QWizard::ClassicStyle);
    parametersPage = new ParametersPage;
    codePage = new CodePreviewPage(bridge, database);
    setPage(0, new RoutineTypePage);
    setPage(1, parametersPage);
    setPage(2, codePage);
    setButtonText(QWizard::FinishButton, QStringLiteral("Create"));
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this,
            &FunctionWizard::reloadTheme);
    // Called once here so the sheet is in place before the first show; the connection above covers
    // later theme changes.
    reloadTheme();
}

QString FunctionWizard::generateSql() const
{
    // Both values are looked up by field name in whichever page registered them; a name that no
    // page registered gives an invalid QVariant, read here as an empty string and false.
    return routineStatement(m_database, field(QStringLiteral("routineName")).toString(),
                            field(QStringLiteral("isProcedure")).toBool(),
                            parametersPage->parameters());
}

void FunctionWizard::done(int result)
{
    // While the preview page reports a creation in progress, every way of ending the wizard is
    // ignored, since Create, Cancel, Escape and the close button all reach done; once it reports
    // none, the call goes through.
    if (codePage->isCreating())
        return;
    QWizard::done(result);
}

void FunctionWizard::reloadTheme()
{
    // Multi-argument arg() fills the lowest place markers first, so the first call sets %1 to %9
    // and the second sets %10 to %12: %10 becomes border for the table grid lines, %11 bgDeep and
    // %12 selectionBg for the text editor. accent goes in twice, as %3 and %7, and the button
    // rules are appended after the widget rules.
    setStyleSheet(
        QStringLiteral(
            "QWizard, QWizardPage { background-color: %1; color: %2; }"
            "QLabel { color: %2; font-size: 13px; }"
            "QLabel#wizardTitle { color: %3; font-size: 18px; font-weight: bold; }"
            "QLabel#wizardSubTitle { color: %4; font-size: 12px; }"
            "QLineEdit { background-color: %5; color: %2; border: 1px solid %6; padding: 2px "
            "6px; border-radius: 3px; }"
            "QLineEdit:focus { border: 1px solid %7; }"
            "QRadioButton { color: %2; spacing: 8px; font-weight: 500; margin-top: 10px; }"
            "QRadioButton::indicator { width: 14px; height: 14px; border: 2px solid %8; "
            "border-radius: 9px; background-color: %1; }"
            "QRadioButton::indicator:hover { border-color: %7; background-color: %9; }"
            "QRadioButton::indicator:checked { border-color: %7; background-color: "
            "qradialgradient(cx:0.5, cy:0.5, radius:0.4, fx:0.5, fy:0.5, stop:0.5 %7, stop:0.6 "
            "%1); }"
            "QTableWidget { background-color: %1; color: %2; gridline-color: %10; border: 1px "
            "solid %6; outline: none; }"
            "QHeaderView::section { background-color: %5; color: %4; border: 1px solid %6; "
            "padding: 4px; font-weight: bold; }"
            "QComboBox { background-color: %5; color: %2; border: 1px solid %6; padding: 2px "
            "4px; border-radius: 2px; }"
            "QTextEdit { background-color: %11; color: %2; border: 1px solid %6; font-family: "
            "'Consolas', monospace; font-size: 12px; selection-background-color: %12; }")
            .arg(QString(AppTheme::bgBase), QString(AppTheme::textPrimary),
                 QLatin1String(AppTheme::accent), QString(AppTheme::textMuted),
                 QString(AppTheme::bgSurface), QString(AppTheme::border),
                 QLatin1String(AppTheme::accent), QString(AppTheme::borderLight),
                 QString(AppTheme::bgPanel))
            .arg(QString(AppTheme::border), QString(AppTheme::bgDeep),
                 QString(AppTheme::selectionBg)) +
        buttonStyleSheet(
            {.normal = {.background = AppTheme::bgControl,
                        .color = AppTheme::textPrimary,
                        .border = solidBorder(AppTheme::borderLight),
                        .padding = QStringLiteral("6px 15px"),
                        .radius = 3},
             .hover = {.background = AppTheme::bgHover, .border = solidBorder(AppTheme::border)},
             .pressed = {.background = AppTheme::accent}}));
}
