/*
 * Builds the main window's style sheet text from the theme's current colours, along with a
 * separate sheet for the tree's context menu and the tree's palette. window() passes one
 * StyleRules collector through each part's helper in a fixed order, then the toolbar's, and
 * returns the collected text. Later rules land later in the sheet, which only matters where two
 * selectors are equally specific. Every colour is read through colorText at call time, so calling
 * these again after a theme switch yields the new colours.
 */
#include "MainWindowStyle.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "MainToolbar.h"
#include "StyleRules.h"

#include <QPalette>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

namespace MainWindowStyle {

using AppTheme::colorText;

namespace {

// Property names shared by the helpers below; note that "frame" stands for the plain "border"
// property.
const auto background = QLatin1StringView("background-color");
const auto color = QLatin1StringView("color");
const auto frame = QLatin1StringView("border");
// A whole declaration rather than a property name, so it goes in through setText, not set.
const QString transparent = QStringLiteral("background: transparent;");

// The central widget's ground reaches everything in it; the left panel's, which comes later,
// everything in the panel. The rules of the parts below name them, so they outweigh both.
void addGroundRules(StyleRules &sheet)
{
    sheet.rule(QStringLiteral("#centralWidget, #centralWidget *"))
        .set(background, colorText(AppTheme::bgBase));
    sheet.rule(QStringLiteral("#leftPanel, #leftPanel *"))
        .set(background, colorText(AppTheme::bgDeep))
        .set(QLatin1StringView("border-right"), solidBorder(colorText(AppTheme::border)));
}

// The focus rule changes only the border colour, so a focused edit keeps the height, padding and
// colours of the first rule.
void addSearchEditRules(StyleRules &sheet)
{
    sheet.rule(QStringLiteral("QLineEdit#searchEdit"))
        .setText(QStringLiteral("height: 26px; font-size: 13px;"))
        .set(background, colorText(AppTheme::bgBase))
        .set(color, colorText(AppTheme::textPrimary))
        .set(frame, solidBorder(colorText(AppTheme::border)))
        .setText(QStringLiteral("border-radius: 4px; padding: 0 8px;"));
    sheet.rule(QStringLiteral("QLineEdit#searchEdit:focus"))
        .set(frame, solidBorder(colorText(AppTheme::borderFocus)));
}

// Hover and selection backgrounds are painted by the tree's item delegate.
void addConnectionTreeRules(StyleRules &sheet)
{
    // Prefixes a subcontrol or state with the tree's type and object name: tree(QString()) is the
    // widget itself, tree("::item") gives "QTreeWidget#connectionTree::item".
    const auto tree = [](const QString &part) -> QString {
        return QStringLiteral("QTreeWidget#connectionTree") + part;
    };
    // The selection text colour is used twice: as selection-color on the widget and as color on
    // selected items.
    const QString selected = colorText(AppTheme::selectionText);
    // show-decoration-selected: 0 keeps a selected row from spreading over the branch column, and
    // the transparent selection background leaves the sheet painting none.
    sheet.rule(tree(QString()))
        .set(background, colorText(AppTheme::bgDeep))
        .setText(QStringLiteral("border: none; outline: none; font-size: 13px; "
                                "show-decoration-selected: 0; "
                                "selection-background-color: transparent;"))
        .set(QLatin1StringView("selection-color"), selected)
        .setText(QStringLiteral("padding: 0 8px 0 10px;"));
    sheet.rule(tree(QStringLiteral("::item")))
        .setText(QStringLiteral("padding: 3px 5px; border: none;"))
        .setText(transparent);
    sheet.rule(tree(QStringLiteral("::item:selected"))).setText(transparent).set(color, selected);
    sheet.rule(tree(QStringLiteral("::item:hover:!selected"))).setText(transparent);
    sheet.rule(tree(QStringLiteral("::branch")))
        .setText(transparent)
        .setText(QStringLiteral("border: none;"));
    // Ten branch states share one rule: each becomes e.g.
    // "QTreeWidget#connectionTree::branch:hover", and the ten are joined with ", " into a single
    // selector.
    QStringList plainBranches;
    for (const char *state :
         {":hover", ":selected", ":selected:active", ":selected:!active", ":has-siblings",
          ":has-siblings:selected", ":adjoins-item", ":adjoins-item:selected", ":!has-children",
          ":!has-children:selected"})
        plainBranches.append(tree(QStringLiteral("::branch") + QLatin1StringView(state)));
    sheet.rule(plainBranches.join(QStringLiteral(", "))).setText(transparent);
    // Only branches with children get an arrow: right while closed, down while open. The shared
    // rule above sets just a transparent background, so it leaves these images alone.
    sheet.rule(tree(QStringLiteral("::branch:has-children:closed")))
        .setText(QStringLiteral("image: url(:/icons/chevron_right_small.svg);"));
    sheet.rule(tree(QStringLiteral("::branch:has-children:open")))
        .setText(QStringLiteral("image: url(:/icons/chevron_down_small.svg);"));
}

// The page tabs. The rules reach the tab widgets inside the pages too.
void addTabRules(StyleRules &sheet)
{
    const QString tab = QStringLiteral("#tabWidget QTabBar::tab");
    const QString closeButton = QStringLiteral("#tabWidget QTabBar::close-button");
    // The pane selector names both the top tab widget's pane and the panes of tab widgets nested
    // in it.
    sheet.rule(QStringLiteral("QTabWidget#tabWidget::pane, #tabWidget QTabWidget::pane"))
        .set(QLatin1StringView("border-top"), solidBorder(colorText(AppTheme::border)))
        .set(background, colorText(AppTheme::bgBase));
    sheet.rule(tab)
        .setText(QStringLiteral("height: 28px; padding-left: 10px; padding-right: 10px; "
                                "font-size: 11px;"))
        .set(color, colorText(AppTheme::textMuted))
        .set(background, colorText(AppTheme::bgPanel))
        .setText(QStringLiteral("border: none; margin-right: 1px;"));
    // The selected tab takes the pane's own base background, so it joins the pane, and a 2px
    // accent line underneath.
    sheet.rule(tab + u":selected")
        .set(background, colorText(AppTheme::bgBase))
        .set(color, colorText(AppTheme::textWhite))
        .set(QLatin1StringView("border-bottom"),
             QStringLiteral("2px solid ") + colorText(AppTheme::accent));
    sheet.rule(closeButton)
        .setText(QStringLiteral("image: url(:/icons/close.svg); subcontrol-position: right;"));
    sheet.rule(closeButton + u":hover")
        .set(background, colorText(AppTheme::borderLight))
        .setText(QStringLiteral("border-radius: 2px;"));
}

void addStatusBarRules(StyleRules &sheet)
{
    // The child combinator matches only a status bar that is a direct child of a main window.
    sheet.rule(QStringLiteral("QMainWindow > QStatusBar"))
        .set(background, colorText(AppTheme::bgBase))
        .set(color, colorText(AppTheme::textMuted))
        .set(QLatin1StringView("border-top"), solidBorder(colorText(AppTheme::border)));
    // Clears the frame drawn around each widget placed in the status bar.
    sheet.rule(QStringLiteral("QMainWindow > QStatusBar::item"))
        .setText(QStringLiteral("border: none;"));
    // What a close waits for stays on show beside the passing messages, and reads as clearly.
    sheet.rule(QStringLiteral("QLabel#saveWaitLabel"))
        .set(color, colorText(AppTheme::textPrimary))
        .setText(QStringLiteral("padding: 0 8px;"));
    // Its way out, as quiet as the line it stands on.
    addButtonRules(sheet, {.selector = QStringLiteral("QPushButton#saveWaitStopButton"),
                           .normal = {.color = colorText(AppTheme::textPrimary),
                                      .border = solidBorder(colorText(AppTheme::border)),
                                      .padding = QStringLiteral("0 10px"),
                                      .radius = 3,
                                      .fontSize = 12},
                           .hover = {.background = colorText(AppTheme::bgHover)},
                           .disabled = {.color = colorText(AppTheme::textDisabled)}});
}

} // namespace

// Each call builds a fresh sheet; the toolbar's rules are added last, after the window's own
// parts.
QString window()
{
    StyleRules sheet;
    addGroundRules(sheet);
    addSearchEditRules(sheet);
    addConnectionTreeRules(sheet);
    addTabRules(sheet);
    addStatusBarRules(sheet);
    MainToolbar::addStyleRules(sheet);
    return sheet.text();
}

// The menu's colours fill %1 to %5 in order: panel background, border, item text, selected-item
// background (the accent) and separator. Selected item text is plain white, not a theme colour.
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

// Starts from the tree's current palette, so roles not set here stay as they were.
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
