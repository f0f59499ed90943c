#include "ExportDialogStyle.h"

#include "AppTheme.h"
#include "ButtonStyle.h"

namespace ExportDialogStyle {

namespace {

QString panels()
{
    using namespace AppTheme;
    return QStringLiteral(
               "QDialog { background-color: %1; color: %2; font-family: 'Segoe UI', sans-serif; } "
               "QLabel { color: %2; } "
               "QGroupBox { border: 1px solid %3; margin-top: 12px; font-weight: bold; } "
               "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; "
               "padding: 0 3px; } "
               "QLineEdit { background-color: %4; color: %2; border: 1px solid %5; padding: 5px; "
               "border-radius: 2px; } QLineEdit:focus { border: 1px solid %6; } "
               "QListWidget { background-color: %7; border: 1px solid %3; color: %2; "
               "alternate-background-color: %1; outline: none; } "
               "QListWidget::item { border: none; padding: 0px; height: 24px; outline: none; } "
               "QListWidget::indicator { width: 14px; height: 14px; border-radius: 2px; "
               "border: 1px solid %8; background-color: %4; margin-left: 5px; } "
               "QListWidget::indicator:checked { background-color: %6; border: 1px solid %6; "
               "image: url(:/icons/apply.svg); } "
               "QListWidget::item:selected { background-color: %6; } "
               "QProgressBar { border: 1px solid %3; text-align: center; background-color: %7; } "
               "QProgressBar::chunk { background-color: %6; } "
               "QTextEdit { background-color: %9; color: %10; border: 1px solid %3; "
               "font-family: Consolas, monospace; } "
               "QHeaderView::section { background-color: %7; color: %2; padding: 4px; "
               "border: 1px solid %3; } "
               "QTableWidget { background-color: %7; color: %2; gridline-color: %3; "
               "border: 1px solid %3; } "
               "QRadioButton { color: %2; spacing: 8px; padding: 5px 0; } "
               "QRadioButton::indicator { width: 14px; height: 14px; border-radius: 7px; "
               "border: 1px solid %8; background-color: %4; } "
               "QRadioButton::indicator:checked { background-color: %6; border: 1px solid %6; "
               "image: url(:/icons/radio_checked.svg); } "
               "QCheckBox { color: %2; spacing: 8px; } "
               "QCheckBox::indicator { width: 16px; height: 16px; border-radius: 2px; "
               "border: 1px solid %8; background-color: %4; } "
               "QCheckBox::indicator:checked { background-color: %6; border: 1px solid %6; "
               "image: url(:/icons/apply.svg); } ")
        .arg(QString(bgSurface))
        .arg(QString(textPrimary))
        .arg(QString(bgControl))
        .arg(QString(bgControl))
        .arg(QString(border))
        .arg(QLatin1String(accent))
        .arg(QString(bgPanel))
        .arg(QString(borderLight))
        .arg(QString(bgBase))
        .arg(QString(textSecondary));
}

QString buttons()
{
    using namespace AppTheme;
    return buttonStyleSheet(
        {.normal = {.background = bgControl,
                    .color = textPrimary,
                    .border = solidBorder(borderLight),
                    .padding = QStringLiteral("4px 12px"),
                    .radius = 2,
                    .minWidth = 60},
         .hover = {.background = bgHover, .border = solidBorder(borderLight)},
         .focus = {.border = solidBorder(borderLight), .more = QStringLiteral("outline: none;")},
         .pressed = {.background = accent, .border = solidBorder(accent)},
         .disabled = {
             .background = bgSurface, .color = textDisabled, .border = solidBorder(bgControl)}});
}

} // namespace

QString dialog()
{
    return panels() + u' ' + buttons();
}

QString footer()
{
    return QStringLiteral("QFrame { background-color: %1; border-top: 1px solid %2; }")
        .arg(QString(AppTheme::bgSurface), QString(AppTheme::bgControl));
}

QString heading(int marginBottom)
{
    return QStringLiteral("color: %1; font-size: 14px; margin-bottom: %2px;")
        .arg(QLatin1String(AppTheme::accent))
        .arg(marginBottom);
}

QString timeLabel()
{
    return QStringLiteral("color: %1; font-size: 11px; font-family: Consolas, monospace;")
        .arg(QString(AppTheme::textMuted));
}

} // namespace ExportDialogStyle
