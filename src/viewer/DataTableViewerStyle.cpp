#include "DataTableViewerStyle.h"

#include "AppTheme.h"
#include "ButtonStyle.h"

namespace DataTableViewerStyle {

namespace {

QString c(const AppTheme::ThemeColor &themeColor)
{
    return themeColor;
}

QString c(const char *fixedColor)
{
    return QLatin1String(fixedColor);
}

} // namespace

QString viewer()
{
    return QStringLiteral("background-color: %1;").arg(c(AppTheme::bgBase));
}

QString toolbar()
{
    return QStringLiteral("background-color: %1; border-bottom: 1px solid %2;")
        .arg(c(AppTheme::bgSurface), c(AppTheme::border));
}

QString toolbarButton()
{
    return buttonStyleSheet(
        {.selector = QStringLiteral("QToolButton"),
         .normal = {.color = c(AppTheme::textSecondary),
                    .border = solidBorder(QStringLiteral("transparent")),
                    .padding = QStringLiteral("3px 8px"),
                    .radius = 4,
                    .fontSize = 12},
         .hover = {.background = c(AppTheme::bgHover), .color = c(AppTheme::textWhite)},
         .pressed = {.background = c(AppTheme::bgControl)}});
}

QString searchBox()
{
    return QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3; "
                          "border-radius: 12px; padding: 2px 10px; font-size: 12px; }"
                          "QLineEdit:focus { border: 1px solid %4; background-color: %5; }")
        .arg(c(AppTheme::bgBase), c(AppTheme::textPrimary), c(AppTheme::borderLight),
             c(AppTheme::borderFocus), c(AppTheme::bgPanel));
}

QString verticalHeader()
{
    return QStringLiteral("QHeaderView::section { background-color: %1; color: %2; border: none; "
                          "border-right: 1px solid %3; border-bottom: 1px solid %3; "
                          "padding: 0 4px; font-size: 10px; }")
        .arg(c(AppTheme::bgSurface), c(AppTheme::textMuted), c(AppTheme::border));
}

QString grid()
{
    return QStringLiteral("QTableView { background-color: %1; color: %2; gridline-color: %3; "
                          "border: none; font-size: 11px; outline: none; }"
                          "QTableView::item { padding: 0 4px; border: none; outline: none; }"
                          "QTableView::item:selected { background-color: %4; color: %5; }"
                          "QTableView::item:focus { border: none; }"
                          "QTableView QLineEdit { border: none; outline: none; padding: 0 4px; "
                          "background-color: %1; color: %2; }")
        .arg(c(AppTheme::bgBase), c(AppTheme::textPrimary), c(AppTheme::border),
             c(AppTheme::selectionBg), c(AppTheme::selectionText));
}

QString bottomBar()
{
    return QStringLiteral("background-color: %1; border-top: 1px solid %2; color: %3;")
        .arg(c(AppTheme::bgSurface), c(AppTheme::border), c(AppTheme::textMuted));
}

QString bottomButton()
{
    return buttonStyleSheet({.selector = QStringLiteral("QToolButton"),
                             .normal = {.border = QStringLiteral("none"),
                                        .padding = QStringLiteral("4px"),
                                        .radius = 3},
                             .hover = {.background = c(AppTheme::border)},
                             .pressed = {.background = c(AppTheme::borderLight)}});
}

QString rowsLabel()
{
    return QStringLiteral("color: %1; font-size: 11px;").arg(c(AppTheme::textMuted));
}

QString pageSizeCombo()
{
    return QStringLiteral("QComboBox { background-color: %1; color: %2; border: 1px solid %3; "
                          "border-radius: 2px; height: 18px; font-size: 11px; padding-left: 5px; }"
                          "QComboBox::drop-down { border: none; }"
                          "QComboBox::down-arrow { image: url(%4); width: 8px; height: 8px; }")
        .arg(c(AppTheme::bgBase), c(AppTheme::textPrimary), c(AppTheme::border),
             AppTheme::menuChevronResource());
}

QString pageBox()
{
    return QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3; "
                          "border-radius: 2px; height: 18px; font-size: 11px; "
                          "selection-background-color: %4; }")
        .arg(c(AppTheme::bgBase), c(AppTheme::textPrimary), c(AppTheme::border),
             c(AppTheme::accent));
}

QString overlay()
{
    return QStringLiteral("QWidget#loadingOverlay { background-color: %1; border-radius: 8px; }")
        .arg(AppTheme::isDark() ? QStringLiteral("rgba(30, 30, 30, 210)")
                                : QStringLiteral("rgba(240, 240, 240, 220)"));
}

QString overlayLabel()
{
    return QStringLiteral("color: %1; font-weight: bold; font-size: 13px; background: transparent;")
        .arg(c(AppTheme::textPrimary));
}

QString overlayErrorLabel()
{
    return QStringLiteral("color: %1; font-weight: bold; font-size: 13px; background: transparent;")
        .arg(c(AppTheme::dangerLight));
}

QString columnMenu()
{
    return QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; "
                          "padding: 4px; }"
                          "QMenu::item { padding: 3px 10px 3px 12px; border-radius: 4px; }"
                          "QMenu::item:selected { background-color: %4; color: white; }"
                          "QMenu::icon { padding-left: 4px; }"
                          "QMenu::separator { height: 1px; background: %3; margin: 4px 8px; }")
        .arg(c(AppTheme::bgSurface), c(AppTheme::textPrimary), c(AppTheme::border),
             c(AppTheme::accent));
}

QString contextMenu()
{
    return QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; "
                          "padding: 4px; }"
                          "QMenu::item { padding: 4px 20px 4px 10px; border-radius: 4px; }"
                          "QMenu::item:selected { background-color: %4; color: white; }")
        .arg(c(AppTheme::bgSurface), c(AppTheme::textPrimary), c(AppTheme::border),
             c(AppTheme::accent));
}

QString tableCellEditorStyleSheet()
{
    return QStringLiteral("QLineEdit { background-color: %1; color: %2; border: none; padding: 0 "
                          "4px; margin: 0; outline: none; }")
        .arg(c(AppTheme::bgBase), c(AppTheme::textPrimary));
}

} // namespace DataTableViewerStyle
