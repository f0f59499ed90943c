#include "DatabasePageStyle.h"

#include "AppTheme.h"

#include <QString>

QString databaseInfoViewStyleSheet()
{
    using namespace AppTheme;
    return QStringLiteral(
               "QWidget#dbInfoToolbar { background-color: %2; border-bottom: 1px solid %3; } "
               "QWidget#dbInfoToolbar QToolButton {   color: %4; border: 1px solid transparent; "
               "padding: 3px 8px;   font-size: 12px; border-radius: 3px; } "
               "QWidget#dbInfoToolbar QToolButton:hover { background-color: %10; color: %4; } "
               "QWidget#dbInfoToolbar QToolButton:pressed { background-color: %11; } "
               "QWidget#dbInfoToolbar QToolButton::menu-indicator { image: none; } "
               "QLineEdit#dbInfoSearch {   background-color: %1; color: %4; border: 1px solid "
               "%12;   border-radius: 12px; padding: 2px 10px; font-size: 12px; } "
               "QLineEdit#dbInfoSearch:focus { border: 1px solid %13; background-color: %7; } "
               "QTableWidget#dbInfoTableList { background-color: %1; color: %4; gridline-color: "
               "%3; outline: none; } QTableWidget#dbInfoTableList::item { padding: 2px 5px; "
               "border: none; } QTableWidget#dbInfoTableList::item:focus { border: none; "
               "outline: none; } QTableWidget#dbInfoTableList::item:selected { "
               "background-color: %5; color: %6; border: none; } "
               "QTableWidget#dbInfoTableList QHeaderView::section { background-color: %7; color: "
               "%8;   border: none; border-bottom: 1px solid %3; padding: 3px 5px; text-align: "
               "left; } QTableWidget#dbInfoTableList QScrollBar:vertical { background: %1; "
               "width: 12px; margin: 0px; } QTableWidget#dbInfoTableList "
               "QScrollBar::handle:vertical { background: %9; min-height: 20px;   "
               "border-radius: 6px; margin: 2px; } QTableWidget#dbInfoTableList "
               "QScrollBar::add-line:vertical, QTableWidget#dbInfoTableList "
               "QScrollBar::sub-line:vertical { height: 0px; } QGraphicsView#dbInfoDiagram { "
               "background-color: %1; border: none; } QWidget#dbInfoStatusBar { "
               "background-color: %1; color: %8; border-top: 1px solid %3; } "
               "QWidget#dbInfoStatusBar QToolButton {   color: %4; border: 1px solid "
               "transparent; padding: 2px 8px;   font-size: 12px; border-radius: 3px; } "
               "QWidget#dbInfoStatusBar QToolButton:hover { background-color: %10; } "
               "QWidget#dbInfoStatusBar QToolButton:pressed { background-color: %11; } "
               "QWidget#dbInfoStatusBar QToolButton:checked {   background-color: %5; color: %6; "
               "border: 1px solid %13; } ")
        .arg(QString(bgBase))
        .arg(QString(bgSurface))
        .arg(QString(border))
        .arg(QString(textPrimary))
        .arg(QString(selectionBg))
        .arg(QString(selectionText))
        .arg(QString(bgPanel))
        .arg(QString(textMuted))
        .arg(QString(borderLight))
        .arg(QString(bgHover))
        .arg(QString(bgControl))
        .arg(QString(borderLight))
        .arg(QLatin1String(borderFocus));
}
