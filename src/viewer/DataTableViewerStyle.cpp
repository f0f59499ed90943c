/*
 * Builds the data tab's style sheets as text from the current AppTheme colours. sheet() collects
 * every rule in one StyleRules object: a universal background rule first, then the toolbar, grid,
 * paging bar and loading overlay helpers, each appending to the same object before text() renders
 * it. The two menus and the cell editor get short standalone sheets instead, made from format
 * strings whose %1..%4 slots are filled with theme colours.
 */
#include "DataTableViewerStyle.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "StyleRules.h"

using namespace Qt::StringLiterals;

namespace DataTableViewerStyle {

namespace {

// Hands the theme colour back as a QString through its own conversion, so the rule setters below
// can take it like any other text.
QString c(const AppTheme::ThemeColor &themeColor)
{
    return themeColor;
}

QString c(const char *fixedColor)
{
    return QLatin1String(fixedColor);
}

// Property names shared by most rules below, kept in one place so each is spelled once.
const auto backgroundColor = QLatin1StringView("background-color");
const auto color = QLatin1StringView("color");

// Starts the rule of a bar that styles it and everything in it.
StyleRules &addBar(StyleRules &sheet, const QString &name)
{
    // For the name "dataTableToolbar" the selector reads "#dataTableToolbar, #dataTableToolbar *",
    // so the background and border set on the result also land on every child widget unless a more
    // specific rule overrides them.
    return sheet.rule(u'#' + name + u", #" + name + u" *");
}

void addToolbar(StyleRules &sheet)
{
    addBar(sheet, u"dataTableToolbar"_s)
        .set(backgroundColor, c(AppTheme::bgSurface))
        .set(QLatin1StringView("border-bottom"), solidBorder(c(AppTheme::border)));
    // Every tool button in the bar, the search box's icon button too.
    addButtonRules(sheet,
                   {.selector = u"#dataTableToolbar QToolButton"_s,
                    .normal = {.color = c(AppTheme::textSecondary),
                               .border = solidBorder(u"transparent"_s),
                               .padding = u"3px 8px"_s,
                               .radius = 4,
                               .fontSize = 12},
                    .hover = {.background = c(AppTheme::bgHover), .color = c(AppTheme::textWhite)},
                    .pressed = {.background = c(AppTheme::bgControl)}});
    // A type plus id selector outweighs the bar's "#dataTableToolbar *" rule, so the search box
    // keeps its own colours and its 12px rounded frame instead of the bar's.
    sheet.rule(u"QLineEdit#dataTableSearch"_s)
        .set(backgroundColor, c(AppTheme::bgBase))
        .set(color, c(AppTheme::textPrimary))
        .set(QLatin1StringView("border"), solidBorder(c(AppTheme::borderLight)))
        .setText(u"border-radius: 12px; padding: 2px 10px; font-size: 12px;"_s);
    // Comes after the plain rule and adds :focus, so while the box has focus only its border and
    // background change.
    sheet.rule(u"QLineEdit#dataTableSearch:focus"_s)
        .set(QLatin1StringView("border"), solidBorder(c(AppTheme::borderFocus)))
        .set(backgroundColor, c(AppTheme::bgPanel));
}

void addGrid(StyleRules &sheet)
{
    // The "border: none" shorthand clears all four sides first; the border-right and border-bottom
    // set after it redraw lines on those two sides only, so this order of setters matters.
    sheet.rule(u"QHeaderView#dataTableRowHeader::section"_s)
        .set(backgroundColor, c(AppTheme::bgSurface))
        .set(color, c(AppTheme::textMuted))
        .setText(u"border: none;"_s)
        .set(QLatin1StringView("border-right"), solidBorder(c(AppTheme::border)))
        .set(QLatin1StringView("border-bottom"), solidBorder(c(AppTheme::border)))
        .setText(u"padding: 0 4px; font-size: 10px;"_s);
    const QString grid = u"QTableView#dataTableGrid"_s;
    sheet.rule(grid)
        .set(backgroundColor, c(AppTheme::bgBase))
        .set(color, c(AppTheme::textPrimary))
        .set(QLatin1StringView("gridline-color"), c(AppTheme::border))
        .setText(u"border: none; font-size: 11px; outline: none;"_s);
    // Items draw no border or focus outline, so the grid's lines are the only cell separators.
    sheet.rule(grid + u"::item").setText(u"padding: 0 4px; border: none; outline: none;"_s);
    sheet.rule(grid + u"::item:selected")
        .set(backgroundColor, c(AppTheme::selectionBg))
        .set(color, c(AppTheme::selectionText));
    sheet.rule(grid + u"::item:focus").setText(u"border: none;"_s);
    // Matches line editors opened inside the grid, giving an in-cell editor the grid's colours and
    // no frame.
    sheet.rule(grid + u" QLineEdit")
        .setText(u"border: none; outline: none; padding: 0 4px;"_s)
        .set(backgroundColor, c(AppTheme::bgBase))
        .set(color, c(AppTheme::textPrimary));
}

// The rows-per-page combo and the page number box.
void addPagingFields(StyleRules &sheet)
{
    const QString combo = u"QComboBox#pageSizeCombo"_s;
    sheet.rule(combo)
        .set(backgroundColor, c(AppTheme::bgBase))
        .set(color, c(AppTheme::textPrimary))
        .set(QLatin1StringView("border"), solidBorder(c(AppTheme::border)))
        .setText(u"border-radius: 2px; height: 18px; font-size: 11px; padding-left: 5px;"_s);
    sheet.rule(combo + u"::drop-down").setText(u"border: none;"_s);
    // The arrow image is "url(" + the theme's chevron resource path + ")", drawn at 8×8 pixels.
    sheet.rule(combo + u"::down-arrow")
        .set(QLatin1StringView("image"), u"url("_s + AppTheme::menuChevronResource() + u')')
        .setText(u"width: 8px; height: 8px;"_s);
    // The page number box uses the accent colour behind its selected text.
    sheet.rule(u"QLineEdit#pageEdit"_s)
        .set(backgroundColor, c(AppTheme::bgBase))
        .set(color, c(AppTheme::textPrimary))
        .set(QLatin1StringView("border"), solidBorder(c(AppTheme::border)))
        .setText(u"border-radius: 2px; height: 18px; font-size: 11px;"_s)
        .set(QLatin1StringView("selection-background-color"), c(AppTheme::accent));
}

void addPagingBar(StyleRules &sheet)
{
    addBar(sheet, u"dataTablePagingBar"_s)
        .set(backgroundColor, c(AppTheme::bgSurface))
        .set(QLatin1StringView("border-top"), solidBorder(c(AppTheme::border)))
        .set(color, c(AppTheme::textMuted));
    // Paging bar buttons have no border; on hover and press they take the border colours as
    // background.
    addButtonRules(sheet, {.selector = u"#dataTablePagingBar QToolButton"_s,
                           .normal = {.border = u"none"_s, .padding = u"4px"_s, .radius = 3},
                           .hover = {.background = c(AppTheme::border)},
                           .pressed = {.background = c(AppTheme::borderLight)}});
    addPagingFields(sheet);
}

void addOverlay(StyleRules &sheet)
{
    // A translucent fixed colour chosen by isDark() when the sheet is built, with alpha 210 for
    // dark themes and 220 for light, so the grid stays faintly visible under the overlay.
    sheet.rule(u"QWidget#loadingOverlay"_s)
        .set(backgroundColor,
             AppTheme::isDark() ? u"rgba(30, 30, 30, 210)"_s : u"rgba(240, 240, 240, 220)"_s)
        .setText(u"border-radius: 8px;"_s);
    const QString label = u"QLabel#loaderLabel"_s;
    sheet.rule(label)
        .set(color, c(AppTheme::textPrimary))
        .setText(u"font-weight: bold; font-size: 13px; background: transparent;"_s);
    // The selector reads QLabel#loaderLabel[loadFailed="true"]; being more specific than the plain
    // label rule, it changes only the label's colour.
    sheet.rule(label + u'[' + QLatin1StringView(loadFailedProperty) + u"=\"true\"]")
        .set(color, c(AppTheme::dangerLight));
    // The Stop button greys its text with textDisabled while it is disabled.
    addButtonRules(sheet, {.selector = u"QPushButton#loaderStopButton"_s,
                           .normal = {.background = c(AppTheme::bgControl),
                                      .color = c(AppTheme::textPrimary),
                                      .border = solidBorder(c(AppTheme::borderLight)),
                                      .padding = u"3px 16px"_s,
                                      .radius = 4},
                           .hover = {.background = c(AppTheme::bgHover)},
                           .disabled = {.color = c(AppTheme::textDisabled)}});
}

} // namespace

// The tab's background lies under every part; each part's rules name it by object name, so
// they outweigh that background as a sheet of the part's own would.
QString sheet()
{
    StyleRules sheet;
    // The universal rule must come first so that the named rules after it win over it.
    sheet.rule(u"*"_s).set(backgroundColor, c(AppTheme::bgBase));
    addToolbar(sheet);
    addGrid(sheet);
    addPagingBar(sheet);
    addOverlay(sheet);
    return sheet.text();
}

QString rowsLabel()
{
    return QStringLiteral("color: %1; font-size: 11px;").arg(c(AppTheme::textMuted));
}

QString columnMenu()
{
    // The %3 border colour is reused for the separator line; a selected item's text is always
    // white whatever the theme.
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
    // Unlike the column menu it has no icon or separator rules, and its items have more padding on
    // the right.
    return QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; "
                          "padding: 4px; }"
                          "QMenu::item { padding: 4px 20px 4px 10px; border-radius: 4px; }"
                          "QMenu::item:selected { background-color: %4; color: white; }")
        .arg(c(AppTheme::bgSurface), c(AppTheme::textPrimary), c(AppTheme::border),
             c(AppTheme::accent));
}

QString tableCellEditorStyleSheet()
{
    // Matches any QLineEdit within the widget it is set on and adds margin: 0 to the grid's own
    // editor rule.
    return QStringLiteral("QLineEdit { background-color: %1; color: %2; border: none; padding: 0 "
                          "4px; margin: 0; outline: none; }")
        .arg(c(AppTheme::bgBase), c(AppTheme::textPrimary));
}

} // namespace DataTableViewerStyle
