#include "MainWindowStyle.h"

#include "AppTheme.h"

#include <QPalette>
#include <QString>
#include <QTreeWidget>

namespace MainWindowStyle {

using AppTheme::colorText;

QString centralWidget()
{
    return QStringLiteral("background-color: %1;").arg(colorText(AppTheme::bgBase));
}

QString leftPanel()
{
    return QStringLiteral("background-color: %1; border-right: 1px solid %2; ")
        .arg(colorText(AppTheme::bgDeep))
        .arg(colorText(AppTheme::border));
}

QString searchEdit()
{
    return QStringLiteral("QLineEdit {    height: 26px;    font-size: 13px;    background-color: "
                          "%1;    color: %2;    border: 1px solid %3;    border-radius: 4px;    "
                          "padding: 0 8px; } QLineEdit:focus { border: 1px solid %4; }")
        .arg(colorText(AppTheme::bgBase))
        .arg(colorText(AppTheme::textPrimary))
        .arg(colorText(AppTheme::border))
        .arg(colorText(AppTheme::borderFocus));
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
        .arg(colorText(AppTheme::bgDeep))
        .arg(colorText(AppTheme::selectionText));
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
        .arg(colorText(AppTheme::border))
        .arg(colorText(AppTheme::bgBase))
        .arg(colorText(AppTheme::textMuted))
        .arg(colorText(AppTheme::bgPanel))
        .arg(colorText(AppTheme::textWhite))
        .arg(colorText(AppTheme::accent))
        .arg(colorText(AppTheme::borderLight));
}

QString statusBar()
{
    return QStringLiteral("QStatusBar { background-color: %1; color: %2; border-top: 1px solid "
                          "%3; } QStatusBar::item { border: none; }")
        .arg(colorText(AppTheme::bgBase))
        .arg(colorText(AppTheme::textMuted))
        .arg(colorText(AppTheme::border));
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
        .arg(colorText(AppTheme::bgPanel))
        .arg(colorText(AppTheme::border))
        .arg(colorText(AppTheme::textPrimary))
        .arg(colorText(AppTheme::accent))
        .arg(colorText(AppTheme::bgControl));
}

void applyTreePalette(QTreeWidget *tree)
{
    QPalette palette = tree->palette();
    palette.setColor(QPalette::Base, QColor(colorText(AppTheme::bgDeep)));
    palette.setColor(QPalette::Text, QColor(colorText(AppTheme::textPrimary)));
    palette.setColor(QPalette::Highlight, QColor(colorText(AppTheme::selectionBg)));
    palette.setColor(QPalette::HighlightedText, QColor(colorText(AppTheme::selectionText)));
    tree->setPalette(palette);
}

} // namespace MainWindowStyle
