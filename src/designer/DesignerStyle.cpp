/*
 * Builds the designer's Qt style sheets from the current theme's colours by adding selector rules
 * to a StyleRules and returning its text. designerSheet stacks the page background, then the
 * toolbar, page tabs, load-failure notice and put-back notice, in that order. Pages build their
 * own sheets from the public add functions, each keyed by the object name it is given;
 * designerPageSheet is the background-only case. designerToolbarIcon loads an icon from the icons
 * resource, either in its own colours or in the theme's.
 */
#include "DesignerStyle.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "StyleRules.h"

using namespace Qt::StringLiterals;

namespace {

// Property names that several rules set, written once.
const auto background = QLatin1StringView("background");
const auto backgroundColor = QLatin1StringView("background-color");
const auto color = QLatin1StringView("color");

// The bar paints every widget in it in its colour, with a line below; the buttons and the
// separators, selected under its name, outweigh that.
void addToolbar(StyleRules &sheet)
{
    sheet.rule(u"#designerToolbar, #designerToolbar QWidget"_s)
        .set(backgroundColor, AppTheme::bgSurface)
        .set(QLatin1StringView("border-bottom"), solidBorder(AppTheme::border));
    // hoverOnlyWhenEnabled is set here but not for the primary button below.
    addButtonRules(sheet,
                   {.selector = u"#designerToolbar QToolButton"_s,
                    .normal = {.color = AppTheme::textPrimary,
                               .border = u"none"_s,
                               .padding = u"4px 8px"_s,
                               .radius = 4,
                               .fontSize = 12},
                    .hover = {.background = AppTheme::bgHover, .color = AppTheme::textWhite},
                    .hoverOnlyWhenEnabled = true,
                    .pressed = {.background = AppTheme::accent, .color = AppTheme::textWhite},
                    .disabled = {.color = AppTheme::textDisabled}});
    // The background between its margins is the line.
    sheet.rule(u"QFrame#designerSeparator"_s)
        .set(backgroundColor, AppTheme::borderLight)
        .setText(u"margin-top: 8px; margin-bottom: 8px;"_s);
}

void addPageTabs(StyleRules &sheet)
{
    // The pane has no frame except a line along its top under the tabs, and takes the pages' base
    // colour.
    sheet.rule(u"QTabWidget#designerTabs::pane"_s)
        .setText(u"border: none;"_s)
        .set(QLatin1StringView("border-top"), solidBorder(AppTheme::border))
        .set(background, AppTheme::bgBase);
    // The state rules below add a pseudo-state to this selector, which makes them more specific
    // than the plain tab rule for a tab in that state.
    const QString tab = u"#designerTabs QTabBar::tab"_s;
    sheet.rule(tab)
        .set(background, AppTheme::bgSurface)
        .set(color, AppTheme::textMuted)
        .setText(u"padding: 4px 12px; border: none; font-size: 11px; min-width: 60px; "
                 "height: 20px;"_s);
    // A selected tab takes the pane's base colour, so it joins the page below it, and gets a 2px
    // accent line on top.
    sheet.rule(tab + u":selected")
        .set(background, AppTheme::bgBase)
        .set(color, AppTheme::textWhite)
        .set(QLatin1StringView("border-top"), u"2px solid "_s + QString(AppTheme::accent))
        .setText(u"font-weight: bold;"_s);
    // The :selected and :hover rules are equally specific, so for a selected tab under the pointer
    // this later rule sets the background.
    sheet.rule(tab + u":hover").set(background, AppTheme::bgControl);
}

// What stands in place of the pages when the design could not be read.
void addLoadFailure(StyleRules &sheet)
{
    sheet.rule(u"QLabel#designerLoadFailureTitle"_s)
        .set(color, AppTheme::dangerLight)
        .setText(u"font-size: 13px; font-weight: bold;"_s);
    sheet.rule(u"QLabel#designerLoadFailureText"_s)
        .set(color, AppTheme::textPrimary)
        .setText(u"font-size: 12px;"_s);
    // The reload button is drawn as the notice's one action, like a page's primary button.
    addDesignerPrimaryButtonRules(sheet, u"QPushButton#designerLoadFailureReload"_s);
}

// What a save that cannot be stopped waits for, under the toolbar: read at a glance, marked as
// a caution.
void addPutBackNotice(StyleRules &sheet)
{
    // The 3px left border in the warning colour is what marks the notice as a caution.
    sheet.rule(u"QLabel#designerPutBackNotice"_s)
        .set(backgroundColor, AppTheme::bgSurface)
        .set(color, AppTheme::textPrimary)
        .set(QLatin1StringView("border-left"), u"3px solid "_s + QString(AppTheme::warning))
        .set(QLatin1StringView("border-bottom"), solidBorder(AppTheme::border))
        .setText(u"padding: 6px 10px; font-size: 12px;"_s);
}

} // namespace

QString designerSheet()
{
    // The background rule comes first: its universal selector is the least specific, so every
    // named rule added after it overrides it.
    StyleRules sheet;
    addDesignerPageRules(sheet);
    addToolbar(sheet);
    addPageTabs(sheet);
    addLoadFailure(sheet);
    addPutBackNotice(sheet);
    return sheet.text();
}

void addDesignerPageRules(StyleRules &sheet)
{
    // "*" reaches every widget under the widget the sheet is set on, so none falls back to the
    // platform's colour.
    sheet.rule(u"*"_s).set(backgroundColor, AppTheme::bgBase);
}

void addDesignerGridRules(StyleRules &sheet, const QString &grid)
{
    // `table` selects the grid itself; `inside` is a descendant prefix, so for a grid named
    // fields, "#fields QComboBox" matches a combo box in any of its cells.
    const QString table = u"QTableWidget#"_s + grid;
    const QString inside = u'#' + grid + u' ';
    sheet.rule(table)
        .set(backgroundColor, AppTheme::bgBase)
        .set(color, AppTheme::textPrimary)
        .set(QLatin1StringView("gridline-color"), AppTheme::border)
        .setText(u"border: none; outline: none;"_s);
    sheet.rule(inside + u"QHeaderView::section")
        .set(backgroundColor, AppTheme::bgPanel)
        .set(color, AppTheme::textSecondary)
        .setText(u"padding: 4px; border: none;"_s)
        .set(QLatin1StringView("border-right"), solidBorder(AppTheme::border))
        .set(QLatin1StringView("border-bottom"), solidBorder(AppTheme::border));
    // Items keep 4px of padding but lose the focus frame, so a focused cell looks like the others.
    sheet.rule(table + u"::item").setText(u"padding: 4px; border: none; outline: none;"_s);
    sheet.rule(table + u"::item:focus").setText(u"border: none; outline: none;"_s);
    sheet.rule(table + u"::item:selected")
        .set(backgroundColor, AppTheme::selectionBg)
        .set(color, AppTheme::selectionText);
    // Cell editors lose border, margin and padding so that they fill the cell up to its grid
    // lines.
    for (const QString &editor : {u"QLineEdit"_s, u"QComboBox"_s}) {
        sheet.rule(inside + editor)
            .set(background, AppTheme::bgBase)
            .set(color, AppTheme::textPrimary)
            .setText(u"border: none; margin: 0; padding: 0;"_s);
    }
    // The combo boxes in the cells: after the plain rule above, so that they outweigh it.
    AppTheme::addComboRules(sheet, inside + u"QComboBox"_s, false);
}

void addDesignerSplitterRules(StyleRules &sheet, const QString &splitter)
{
    // Painted in the border colour, the handle reads as a plain line between the two panes.
    sheet.rule(u"QSplitter#"_s + splitter + u"::handle").set(background, AppTheme::border);
}

void addDesignerPrimaryButtonRules(StyleRules &sheet, const QString &button)
{
    // Accent fill with white text; hover and press switch to the accent's own shades, and a
    // disabled button drops to the control background with muted text.
    addButtonRules(
        sheet, {.selector = button,
                .normal = {.background = AppTheme::accent,
                           .color = AppTheme::textWhite,
                           .border = u"none"_s,
                           .padding = u"4px 16px"_s,
                           .radius = 4,
                           .fontSize = 12},
                .hover = {.background = AppTheme::accentHover},
                .pressed = {.background = AppTheme::accentPress},
                .disabled = {.background = AppTheme::bgControl, .color = AppTheme::textDisabled}});
}

void addDesignerFormLabelRules(StyleRules &sheet, const QString &labels)
{
    // A label shorter than 140px is widened to that, so the fields beside a column of short labels
    // start at the same place.
    sheet.rule(labels).set(color, AppTheme::textPrimary).setText(u"min-width: 140px;"_s);
}

QString designerPageSheet()
{
    StyleRules sheet;
    addDesignerPageRules(sheet);
    return sheet.text();
}

QIcon designerToolbarIcon(const QString &iconFile, int size)
{
    // For example, "save.svg" becomes ":/icons/save.svg".
    const QString path = ":/icons/"_L1 + iconFile;
    if (iconFile == "save.svg"_L1 || iconFile == "key.svg"_L1)
        return AppTheme::coloredIcon(path, size);
    return AppTheme::themedIcon(path, size);
}
