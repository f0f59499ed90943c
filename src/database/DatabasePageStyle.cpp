/*
 * Builds the theme's style sheet for the database pages from two parts. One part styles the
 * panels: toolbar, filter box, table list with its header and scroll bar, diagram view and bottom
 * bar. The other styles the buttons of the toolbar and of the bottom bar through the shared
 * button-style builder. Every color is read from AppTheme each time the sheet is built, so
 * building it again after a theme switch picks up the new colors.
 */
#include "DatabasePageStyle.h"

#include "AppTheme.h"
#include "ButtonStyle.h"

#include <QString>

namespace {

// The toolbar's and the status bar's buttons: flat until hovered; the status bar's stay lit
// while checked.
QString buttonsStyleSheet()
{
    using namespace AppTheme;
    // The shared base look: a transparent border keeps the button the same size when a hovered or
    // checked state draws a visible border.
    const ButtonLook flat = {.color = textPrimary,
                             .border = solidBorder(QStringLiteral("transparent")),
                             .padding = QStringLiteral("3px 8px"),
                             .radius = 3,
                             .fontSize = 12};
    // The status bar's buttons copy the toolbar's look with one pixel less vertical padding, so
    // the bottom strip stays lower than the toolbar.
    ButtonLook statusFlat = flat;
    statusFlat.padding = QStringLiteral("2px 8px");
    // The two sheets are joined with a space into one string. Only the toolbar hides the menu
    // indicator, and only the status bar's buttons have a checked look.
    return buttonStyleSheet({.selector = QStringLiteral("QWidget#dbInfoToolbar QToolButton"),
                             .normal = flat,
                             .hover = {.background = bgHover, .color = textPrimary},
                             .pressed = {.background = bgControl},
                             .menuIndicator = QStringLiteral("image: none;")}) +
           u' ' +
           buttonStyleSheet({.selector = QStringLiteral("QWidget#dbInfoStatusBar QToolButton"),
                             .normal = statusFlat,
                             .hover = {.background = bgHover},
                             .pressed = {.background = bgControl},
                             .checked = {.background = selectionBg,
                                         .color = selectionText,
                                         .border = solidBorder(QLatin1String(borderFocus))}});
}

// Colors are filled in by placeholder number. The filter box's border (%10) and the scroll handle
// (%9) both take borderLight, and the focused filter box takes borderFocus (%11).
QString panelsStyleSheet()
{
    using namespace AppTheme;
    // Each chained single-argument arg() replaces the lowest-numbered marker still left, so the
    // eleven calls below map in order to %1 through %11. Reordering them would recolor the panels.
    return QStringLiteral(
               "QWidget#dbInfoToolbar { background-color: %2; border-bottom: 1px solid %3; } "
               "QLineEdit#dbInfoSearch {   background-color: %1; color: %4; border: 1px solid "
               "%10;   border-radius: 12px; padding: 2px 10px; font-size: 12px; } "
               "QLineEdit#dbInfoSearch:focus { border: 1px solid %11; background-color: %7; } "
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
               "background-color: %1; color: %8; border-top: 1px solid %3; } ")
        .arg(QString(bgBase))
        .arg(QString(bgSurface))
        .arg(QString(border))
        .arg(QString(textPrimary))
        .arg(QString(selectionBg))
        .arg(QString(selectionText))
        .arg(QString(bgPanel))
        .arg(QString(textMuted))
        .arg(QString(borderLight))
        .arg(QString(borderLight))
        .arg(QLatin1String(borderFocus));
}

} // namespace

// Panels come first and buttons after, joined with no separator; the buttons' sheet starts with
// its own selector, so the two parts do not run together.
QString databaseInfoViewStyleSheet()
{
    return panelsStyleSheet() + buttonsStyleSheet();
}
