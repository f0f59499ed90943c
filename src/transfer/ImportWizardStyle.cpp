/*
 * Builds the import wizard's style sheet text by adding rules from the current theme colours to a
 * StyleRules builder and returning its text. The anonymous helpers each add one group: rules for
 * the whole dialog together with the shared button rules, the mapping table, and the progress bar
 * with the log. sheet() calls them in between the rules of the header, page and footer parts.
 * Order matters because, where two selectors weigh the same, the later rule wins. The green Done
 * look is keyed on a dynamic property, so it shows only while that property reads "true".
 */
#include "ImportWizardStyle.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "StyleRules.h"

using namespace Qt::StringLiterals;
using namespace AppTheme;

namespace {

const auto backgroundColor = QLatin1StringView("background-color");
const auto color = QLatin1StringView("color");

// Starts the rule of a part that styles it and everything in it. `type` names the part's class
// when the part sits in another one, so that its rules outweigh the outer part's.
StyleRules &addPart(StyleRules &sheet, const QString &type, const QString &name)
{
    // For type "QTextEdit" and name "importWizardLog" this gives "QTextEdit#importWizardLog,
    // QTextEdit#importWizardLog *". An empty type gives "#importWizardHeader, #importWizardHeader
    // *", which matches the part and every widget under it.
    return sheet.rule(type + u'#' + name + u", " + type + u'#' + name + u" *");
}

// The rules of the dialog as a whole: panels, lists, fields and buttons.
void addDialogRules(StyleRules &sheet)
{
    sheet.rule(u"QDialog"_s).set(backgroundColor, bgBase).set(color, textPrimary);
    sheet.rule(u"QLabel"_s).set(color, textSecondary).setText(u"font-size: 13px;"_s);
    sheet.rule(u"QLineEdit, QTableWidget, QTextEdit"_s)
        .set(backgroundColor, bgSurface)
        .set(color, textPrimary)
        .set(QLatin1StringView("border"), solidBorder(border))
        .setText(u"border-radius: 4px; padding: 4px;"_s);
    sheet.rule(u"QHeaderView::section"_s)
        .set(backgroundColor, bgControl)
        .set(color, textSecondary)
        .set(QLatin1StringView("border"), solidBorder(border))
        .setText(u"padding: 4px;"_s);
    // "border: none" comes before "border-right", so the later declaration puts the right edge's
    // line back.
    sheet.rule(u"QListWidget"_s)
        .set(backgroundColor, bgPanel)
        .setText(u"border: none;"_s)
        .set(QLatin1StringView("border-right"), solidBorder(border))
        .setText(u"outline: none;"_s);
    // Every item keeps a transparent 3px left border, so the accent border of the selected item
    // takes no extra room and its text does not shift.
    sheet.rule(u"QListWidget::item"_s)
        .setText(u"padding: 8px 10px;"_s)
        .set(color, textMuted)
        .setText(u"border-left: 3px solid transparent; font-size: 12px;"_s);
    sheet.rule(u"QListWidget::item:hover"_s)
        .set(backgroundColor, bgSurface)
        .set(color, textPrimary);
    sheet.rule(u"QListWidget::item:selected"_s)
        .set(backgroundColor, bgControl)
        .set(color, textPrimary)
        .set(QLatin1StringView("border-left"), u"3px solid "_s + accent)
        .setText(u"font-weight: 600;"_s);
    addButtonRules(
        sheet,
        {.normal = {.background = bgControl,
                    .color = textPrimary,
                    .border = solidBorder(borderLight),
                    .padding = u"6px 15px"_s,
                    .radius = 4,
                    .bold = true},
         .hover = {.background = bgHover, .border = solidBorder(borderLight)},
         .focus = {.border = solidBorder(borderLight), .more = u"outline: none;"_s},
         .pressed = {.background = accent, .border = solidBorder(accent)},
         .disabled = {.background = bgSurface, .color = textDisabled, .borderColor = border}});
}

void addMappingTable(StyleRules &sheet)
{
    // The id selector outweighs the generic QTableWidget rule above, so this table alone drops the
    // surface fill and shows what lies behind it.
    sheet.rule(u"QTableWidget#importWizardMapping"_s)
        .setText(u"background-color: transparent;"_s)
        .set(color, textPrimary);
    sheet.rule(u"QTableWidget#importWizardMapping::item"_s)
        .setText(u"padding: 0px;"_s)
        .set(QLatin1StringView("border-bottom"), solidBorder(bgSurface));
    // The descendant selector with an id outranks the plain "QHeaderView::section" rule, so only
    // this table's header loses its fill and border.
    sheet.rule(u"#importWizardMapping QHeaderView::section"_s)
        .setText(u"background-color: transparent;"_s)
        .set(color, colorText(accent))
        .setText(u"border: none;"_s)
        .set(QLatin1StringView("border-bottom"), solidBorder(border))
        .setText(u"font-weight: bold; padding: 4px; font-size: 11px;"_s);
}

void addProgressRules(StyleRules &sheet)
{
    sheet.rule(u"QProgressBar#importWizardProgress"_s)
        .set(backgroundColor, bgControl)
        .set(QLatin1StringView("border"), solidBorder(border))
        .setText(u"border-radius: 6px;"_s);
    sheet.rule(u"QProgressBar#importWizardProgress::chunk"_s)
        .set(backgroundColor, colorText(accent))
        .setText(u"border-radius: 5px;"_s);
    // The class name lifts the log's rule above "#importWizardPage *", which holds one id and no
    // type. Without it the page's bgBase background would win over bgDeep.
    addPart(sheet, u"QTextEdit"_s, u"importWizardLog"_s)
        .setText(u"font-family: 'Consolas', monospace; font-size: 11px;"_s)
        .set(color, textMuted)
        .set(backgroundColor, bgDeep);
}

} // namespace

namespace ImportWizardStyle {

// The dialog's own rules first, then each part after the part it sits in, so that the nearer
// part's rule wins where two weigh the same.
QString sheet()
{
    StyleRules sheet;
    addDialogRules(sheet);
    // With no type, every widget in the header, labels included, gets the panel background.
    addPart(sheet, QString(), u"importWizardHeader"_s).set(backgroundColor, bgPanel);
    sheet.rule(u"QLabel#importWizardTitle"_s)
        .setText(u"font-size: 14px; font-weight: bold;"_s)
        .set(color, colorText(accent));
    // "#importWizardPage *" holds an id, so it outweighs the plain type rules of addDialogRules. A
    // line edit inside a page therefore takes bgBase rather than bgSurface.
    addPart(sheet, QString(), u"importWizardPage"_s).set(backgroundColor, bgBase);
    sheet.rule(u"QLabel#importWizardHint"_s)
        .set(color, textMuted)
        .setText(u"margin-bottom: 10px;"_s);
    sheet.rule(u"QLabel#importWizardNote"_s).set(color, textMuted);
    addMappingTable(sheet);
    addProgressRules(sheet);
    addPart(sheet, QString(), u"importWizardFooter"_s)
        .set(backgroundColor, bgPanel)
        .set(QLatin1StringView("border-top"), solidBorder(border));
    // With doneProperty this reads QPushButton#importWizardMainButton[importDone="true"]. It comes
    // last, so its green normal and hover looks win over the generic button rules.
    addButtonRules(sheet, {.selector = u"QPushButton#importWizardMainButton["_s +
                                       QLatin1StringView(doneProperty) + u"=\"true\"]",
                           .normal = {.background = colorText(success),
                                      .color = u"white"_s,
                                      .border = u"none"_s,
                                      .padding = u"6px 15px"_s,
                                      .radius = 4,
                                      .bold = true},
                           .hover = {.background = colorText(successLight)}});
    return sheet.text();
}

} // namespace ImportWizardStyle
