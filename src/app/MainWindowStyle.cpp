#include "MainWindowStyle.h"

#include "AppTheme.h"

#include <QPalette>
#include <QString>
#include <QTreeWidget>

namespace MainWindowStyle {

namespace {

QString color(const AppTheme::ThemeColor &themeColor)
{
    return themeColor;
}

QString color(const char *fixedColor)
{
    return QLatin1String(fixedColor);
}

} // namespace

QString centralWidget()
{
    return QStringLiteral("background-color: %1;").arg(color(AppTheme::bgBase));
}

QString leftPanel()
{
    return QStringLiteral("background-color: %1; border-right: 1px solid %2; ")
        .arg(color(AppTheme::bgDeep))
        .arg(color(AppTheme::border));
}

QString searchEdit()
{
    return QStringLiteral("QLineEdit {    height: 26px;    font-size: 13px;    background-color: "
                          "%1;    color: %2;    border: 1px solid %3;    border-radius: 4px;    "
                          "padding: 0 8px; } QLineEdit:focus { border: 1px solid %4; }")
        .arg(color(AppTheme::bgBase))
        .arg(color(AppTheme::textPrimary))
        .arg(color(AppTheme::border))
        .arg(color(AppTheme::borderFocus));
}

QString connectionTree()
{
    // Hover and selection backgrounds are painted by the tree's item delegate.
    return QStringLiteral(
               "QTreeWidget {     background-color: %1;     border: none;     outline: none;     "
               "font-size: 13px;     show-decoration-selected: 0;     "
               "selection-background-color: transparent;     selection-color: %4;     "
               "padding: 0 8px 0 10px; } QTreeWidget::item {     padding: 3px 5px;     border: "
               "none;     background: transparent; } QTreeWidget::item:selected {     "
               "background: transparent;     color: %4; } QTreeWidget::item:hover:!selected {   "
               "  background: transparent; } QTreeWidget::branch {     background: transparent;  "
               "   border: none; } QTreeWidget::branch:hover, QTreeWidget::branch:selected, "
               "QTreeWidget::branch:selected:active, QTreeWidget::branch:selected:!active, "
               "QTreeWidget::branch:has-siblings, QTreeWidget::branch:has-siblings:selected, "
               "QTreeWidget::branch:adjoins-item, QTreeWidget::branch:adjoins-item:selected, "
               "QTreeWidget::branch:!has-children, QTreeWidget::branch:!has-children:selected {  "
               "   background: transparent; } QTreeWidget::branch:has-children:closed {     "
               "image: url(:/icons/chevron_right_small.svg); } "
               "QTreeWidget::branch:has-children:open {     image: "
               "url(:/icons/chevron_down_small.svg); } ")
        .arg(color(AppTheme::bgDeep))
        .arg(color(AppTheme::selectionText));
}

QString tabWidget()
{
    return QStringLiteral(
               "QTabWidget::pane { border-top: 1px solid %1; background-color: %2; } "
               "QTabBar::tab { height: 28px; padding-left: 10px; padding-right: 10px; "
               "font-size: 11px; color: %3; background-color: %4; border: none; margin-right: "
               "1px; } QTabBar::tab:selected { background-color: %2; color: %5; border-bottom: "
               "2px solid %6; } QTabBar::close-button { image: url(:/icons/close.svg); "
               "subcontrol-position: right; } QTabBar::close-button:hover { background-color: "
               "%7; border-radius: 2px; }")
        .arg(color(AppTheme::border))
        .arg(color(AppTheme::bgBase))
        .arg(color(AppTheme::textMuted))
        .arg(color(AppTheme::bgPanel))
        .arg(color(AppTheme::textWhite))
        .arg(color(AppTheme::accent))
        .arg(color(AppTheme::borderLight));
}

QString statusBar()
{
    return QStringLiteral("QStatusBar { background-color: %1; color: %2; border-top: 1px solid "
                          "%3; } QStatusBar::item { border: none; }")
        .arg(color(AppTheme::bgBase))
        .arg(color(AppTheme::textMuted))
        .arg(color(AppTheme::border));
}

QString treeContextMenu()
{
    return QStringLiteral(
               "QMenu { background-color: %1; border: 1px solid %2; padding: 2px; border-radius: "
               "6px; }QMenu::item { padding: 4px 20px 4px 10px; color: %3; border-radius: 4px; "
               "margin: 0px 2px; }QMenu::item:selected { background-color: %4; color: white; "
               "}QMenu::separator { height: 1px; background: %5; margin: 2px 0px; "
               "}QMenu::right-arrow { image: url(:/icons/chevron_right.svg); width: 10px; "
               "height: 10px; right: 5px; }")
        .arg(color(AppTheme::bgPanel))
        .arg(color(AppTheme::border))
        .arg(color(AppTheme::textPrimary))
        .arg(color(AppTheme::accent))
        .arg(color(AppTheme::bgControl));
}

void applyTreePalette(QTreeWidget *tree)
{
    QPalette palette = tree->palette();
    palette.setColor(QPalette::Base, QColor(color(AppTheme::bgDeep)));
    palette.setColor(QPalette::Text, QColor(color(AppTheme::textPrimary)));
    palette.setColor(QPalette::Highlight, QColor(color(AppTheme::selectionBg)));
    palette.setColor(QPalette::HighlightedText, QColor(color(AppTheme::selectionText)));
    tree->setPalette(palette);
}

} // namespace MainWindowStyle
