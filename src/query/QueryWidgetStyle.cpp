/*
 * Builds the query tab's Qt style sheet text from the theme's colours. Each helper appends the
 * rules of one part of the tab (top bar with pickers and run, stop and explain buttons, result
 * tabs, grid, message lists, summary page, paging bar) to one shared StyleRules builder, and
 * sheet() calls them in order and returns the text. Rules select widgets by object name, so a
 * widget whose name differs gets none of them. The stop button is styled by a dynamic property
 * that must hold "idle", "running" or "finished"; Qt does not re-apply a property selector on its
 * own when the property changes, so the widget must be re-polished after setting it.
 */
#include "QueryWidgetStyle.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "StyleRules.h"

using namespace AppTheme;
using namespace Qt::StringLiterals;

namespace {

// Property names used by many rules, kept once so a misspelt name cannot silently drop a
// declaration.
const auto background = QLatin1StringView("background");
const auto backgroundColor = QLatin1StringView("background-color");
const auto color = QLatin1StringView("color");

// Starts the rule of a bar that styles it and everything in it.
StyleRules &addBar(StyleRules &sheet, const QString &name)
{
    // For name "pagingBar" the selector is "#pagingBar, #pagingBar *", so labels and buttons
    // inside the bar take its background too; the rule is returned so the caller chains its
    // declarations.
    return sheet.rule(u'#' + name + u", #" + name + u" *");
}

// Applies to every QComboBox whose object name is queryPicker, whatever picker it is.
void addPickers(StyleRules &sheet)
{
    const QString picker = u"QComboBox#queryPicker"_s;
    sheet.rule(picker)
        .set(backgroundColor, bgControl)
        .set(QLatin1StringView("border"), solidBorder(border))
        .setText(u"border-radius: 3px;"_s)
        .set(color, textPrimary)
        .setText(u"padding-left: 10px;"_s);
    // The hover rule changes only the border colour and background; padding, radius and text
    // colour still come from the base rule.
    sheet.rule(picker + u":hover")
        .set(QLatin1StringView("border-color"), borderLight)
        .set(backgroundColor, bgHover);
    // The drop-down area loses its border and keeps a fixed 22px width, and the arrow becomes the
    // chevron image from the resources.
    sheet.rule(picker + u"::drop-down").setText(u"border: none; width: 22px;"_s);
    sheet.rule(picker + u"::down-arrow")
        .setText(u"image: url(:/icons/chevron_down.svg); width: 10px; height: 10px;"_s);
    // The open list of the combo, with the accent colour behind the highlighted entry.
    sheet.rule(picker + u" QAbstractItemView")
        .set(background, bgPanel)
        .set(QLatin1StringView("border"), solidBorder(borderLight))
        .set(QLatin1StringView("selection-background-color"), colorText(accent))
        .set(color, textPrimary)
        .setText(u"outline: none;"_s);
}

// The run and explain buttons: bold coloured text on a control-coloured button.
void addActionButton(StyleRules &sheet, const QString &name, const char *textColour,
                     const QString &more)
{
    // Fields not given keep the defaults of ButtonStyle; `more` adds raw text to the normal state,
    // as the explain button's left margin does.
    addButtonRules(sheet, {.selector = u"QToolButton#"_s + name,
                           .normal = {.background = bgControl,
                                      .color = colorText(textColour),
                                      .border = solidBorder(bgControl),
                                      .padding = u"0px 10px"_s,
                                      .radius = 3,
                                      .fontSize = 11,
                                      .bold = true,
                                      .more = more},
                           .hover = {.background = bgHover, .borderColor = borderLight}});
}

// The stop button in one run phase: filled with `colour`; a button that can be pressed lights
// up under the mouse.
void addStopButton(StyleRules &sheet, QLatin1StringView phase, const QString &colour,
                   const QString &padding, bool lightsUp)
{
    // With phase "running" the selector reads
    // QToolButton#stopButton[<runPhaseProperty>="running"], so each phase gets its own rule and
    // only the matching one applies.
    ButtonStyle style = {
        .selector = u"QToolButton#stopButton["_s +
                    QLatin1StringView(QueryWidgetStyle::runPhaseProperty) + u"=\"" + phase + u"\"]",
        .normal = {
            .background = colour, .border = solidBorder(colour), .padding = padding, .radius = 3}};
    // Only idle and finished pass true: the red running button keeps its look under the mouse and
    // gets no disabled state, while in the others a disabled button drops to 0.4 opacity.
    if (lightsUp) {
        style.hover = {.background = bgHover, .borderColor = borderLight};
        style.hoverOnlyWhenEnabled = true;
        style.disabled = {.more = u"opacity: 0.4;"_s};
    }
    addButtonRules(sheet, style);
}

void addTopBar(StyleRules &sheet)
{
    // The bar and all its children share the surface background, with one border line under it.
    addBar(sheet, u"queryTopBar"_s)
        .set(backgroundColor, bgSurface)
        .set(QLatin1StringView("border-bottom"), solidBorder(border));
    addPickers(sheet);
    addActionButton(sheet, u"runButton"_s, runGreen, QString());
    // Idle uses less vertical padding (0px) than the running and finished phases (4px).
    addStopButton(sheet, QLatin1StringView("idle"), bgControl, u"0px 6px"_s, true);
    // While running, the button is filled with the danger colour.
    addStopButton(sheet, QLatin1StringView("running"), colorText(danger), u"4px 6px"_s, false);
    addStopButton(sheet, QLatin1StringView("finished"), bgControl, u"4px 6px"_s, true);
    addActionButton(sheet, u"explainButton"_s, explainCyan, u"margin-left: 5px;"_s);
}

void addResultTabs(StyleRules &sheet)
{
    // The pane's top border draws the line under the tab row.
    sheet.rule(u"QTabWidget#resultTabs::pane"_s)
        .set(QLatin1StringView("border-top"), solidBorder(border))
        .set(backgroundColor, bgBase);
    sheet.rule(u"#resultTabs QTabBar::tab"_s)
        .setText(u"height: 26px; padding: 0 12px; font-size: 11px;"_s)
        .set(color, textMuted)
        .set(background, bgPanel)
        .setText(u"border: none;"_s)
        .set(QLatin1StringView("border-right"), solidBorder(bgBase));
    // The selected tab takes the pane's base background so it joins the pane, and a 2px accent
    // line marks its top.
    sheet.rule(u"#resultTabs QTabBar::tab:selected"_s)
        .set(background, bgBase)
        .set(color, textSecondary)
        .set(QLatin1StringView("border-top"), u"2px solid "_s + accent);
    // `:!selected` keeps hover from changing the look of the tab already chosen.
    sheet.rule(u"#resultTabs QTabBar::tab:hover:!selected"_s).set(background, bgSurface);
}

void addResultView(StyleRules &sheet)
{
    sheet.rule(u"QTableView#resultView"_s)
        .set(backgroundColor, bgSurface)
        .set(color, textPrimary)
        .set(QLatin1StringView("gridline-color"), border)
        .setText(u"border: none;"_s)
        .set(QLatin1StringView("selection-background-color"), colorText(accent))
        .set(QLatin1StringView("selection-color"), textWhite);
    // Column headers and the top-left corner button share the control colour so the header strip
    // reads as one band.
    sheet.rule(u"#resultView QHeaderView::section"_s)
        .set(backgroundColor, bgControl)
        .set(color, textMuted)
        .setText(u"padding: 4px; border: none;"_s);
    sheet.rule(u"#resultView QCornerButton::section"_s)
        .set(backgroundColor, bgControl)
        .setText(u"border: none;"_s);
}

// The message list and the summary's list: monospaced rows with a rule under each.
void addMessageList(StyleRules &sheet, const QString &name, const QString &frame)
{
    // `frame` is the whole border value: "none" for the message list, a solid border for the
    // summary's list.
    sheet.rule(u"QTreeWidget#"_s + name)
        .set(background, bgBase)
        .set(QLatin1StringView("border"), frame)
        .set(color, textSecondary)
        .setText(u"font-family: Consolas, monospace; font-size: 12px;"_s);
    sheet.rule(u'#' + name + u" QHeaderView::section")
        .set(background, bgPanel)
        .set(color, textMuted)
        .setText(u"border: none; padding: 4px;"_s);
    // The bottom border of each item in the surface colour draws the line between rows.
    sheet.rule(u"QTreeWidget#"_s + name + u"::item")
        .setText(u"padding: 4px;"_s)
        .set(QLatin1StringView("border-bottom"), solidBorder(bgSurface));
}

void addSummaryPage(StyleRules &sheet)
{
    addBar(sheet, u"summaryPage"_s).set(backgroundColor, bgBase);
    // Every key and value label on the summary page shares these two object names.
    sheet.rule(u"QLabel#summaryKey"_s).set(color, textMuted).setText(u"font-size: 11px;"_s);
    sheet.rule(u"QLabel#summaryValue"_s)
        .set(color, textSecondary)
        .setText(u"font-weight: bold; font-size: 11px;"_s);
    addMessageList(sheet, u"summaryTree"_s, solidBorder(border));
}

void addPagingBar(StyleRules &sheet)
{
    addBar(sheet, u"pagingBar"_s)
        .set(backgroundColor, bgPanel)
        .set(QLatin1StringView("border-top"), solidBorder(border));
    // Transparent and borderless until hovered, when it gets the hover background and white text.
    addButtonRules(sheet, {.selector = u"QToolButton#exportButton"_s,
                           .normal = {.background = u"transparent"_s,
                                      .color = textSecondary,
                                      .border = u"none"_s,
                                      .padding = u"2px 6px"_s,
                                      .radius = 2,
                                      .fontSize = 11},
                           .hover = {.background = bgHover, .color = textWhite}});
    sheet.rule(u"QLabel#timeLabel"_s)
        .set(color, textMuted)
        .setText(u"font-size: 11px; margin-left: 10px;"_s);
    // All four page buttons share the object name pageButton; a disabled one shows at half
    // opacity.
    addButtonRules(sheet, {.selector = u"QToolButton#pageButton"_s,
                           .normal = {.background = u"transparent"_s,
                                      .border = u"none"_s,
                                      .padding = u"2px"_s,
                                      .radius = 2},
                           .hover = {.background = bgHover},
                           .disabled = {.more = u"opacity: 0.5;"_s}});
    sheet.rule(u"QLabel#pageLabel"_s)
        .set(color, textMuted)
        .setText(u"margin: 0 8px; font-size: 11px;"_s);
    sheet.rule(u"QLabel#limitLabel"_s)
        .set(color, textMuted)
        .setText(u"margin-left: 8px; font-size: 11px;"_s);
    // A smaller, borderless version of the picker combo, using the muted accent for the
    // highlighted entry.
    const QString limit = u"QComboBox#limitCombo"_s;
    sheet.rule(limit)
        .setText(u"background: transparent;"_s)
        .set(color, textSecondary)
        .setText(u"border: none; padding: 2px; font-size: 11px;"_s);
    sheet.rule(limit + u":hover")
        .set(color, textWhite)
        .set(background, bgHover)
        .setText(u"border-radius: 2px;"_s);
    sheet.rule(limit + u"::drop-down").setText(u"border: none; width: 14px;"_s);
    sheet.rule(limit + u"::down-arrow")
        .setText(u"image: url(:/icons/chevron_down.svg); width: 8px; height: 8px;"_s);
    sheet.rule(limit + u" QAbstractItemView")
        .set(background, bgPanel)
        .set(QLatin1StringView("border"), solidBorder(borderLight))
        .set(QLatin1StringView("selection-background-color"), accentMuted)
        .setText(u"outline: none;"_s);
}

} // namespace

namespace QueryWidgetStyle {

// The tab's own colour first, then each part in the order of the tab's widgets, a part after the
// part it sits in, so that the nearer part's rule wins where two weigh the same.
QString sheet(bool withTabBackground)
{
    StyleRules sheet;
    // The "*" rule has the lowest weight of all, so every named rule after it overrides this base
    // colour.
    if (withTabBackground)
        sheet.rule(u"*"_s).set(backgroundColor, bgBase);
    addTopBar(sheet);
    addResultTabs(sheet);
    addResultView(sheet);
    // The message list has no frame; its selected-item rule comes after the list's own rules so it
    // wins at equal weight.
    addMessageList(sheet, u"messageTree"_s, u"none"_s);
    sheet.rule(u"QTreeWidget#messageTree::item:selected"_s)
        .set(background, colorText(accent))
        .set(color, u"white"_s);
    addSummaryPage(sheet);
    addPagingBar(sheet);
    return sheet.text();
}

} // namespace QueryWidgetStyle
