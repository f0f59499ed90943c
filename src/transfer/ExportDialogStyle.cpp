/*
 * Builds the export dialog's Qt style sheet as one text by adding rules to a StyleRules object,
 * with colours taken from AppTheme. sheet() calls the helpers in a fixed order: the dialog panel,
 * lists, progress bar and log, tables, radio buttons and check boxes, push buttons, then the rules
 * for named parts. The helpers share only the property-name constants and the sheet being filled.
 * Under the style sheet cascade, a later rule of equal weight wins, so this order decides
 * conflicts between rules of equal weight.
 */
#include "ExportDialogStyle.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "StyleRules.h"

using namespace Qt::StringLiterals;
using namespace AppTheme;

namespace {

// Property names used by several helpers, so each rule spells them the same way.
const auto backgroundColor = QLatin1StringView("background-color");
const auto color = QLatin1StringView("color");
const auto borderProperty = QLatin1StringView("border");

// A check box's or radio button's box.
void addIndicatorRules(StyleRules &sheet, const QString &indicator, int size, int radius)
{
    // The radius sets the box's shape: radio buttons pass 14 and 7, half the size, which makes a
    // circle, while check boxes pass 16 and 2 for a square with slightly rounded corners.
    sheet.rule(indicator)
        .setPixels(QLatin1StringView("width"), size)
        .setPixels(QLatin1StringView("height"), size)
        .setPixels(QLatin1StringView("border-radius"), radius)
        .set(borderProperty, solidBorder(borderLight))
        .set(backgroundColor, bgControl);
}

// The box when ticked.
void addCheckedRule(StyleRules &sheet, const QString &indicator, const QString &image)
{
    // The tick image is a Qt resource path; a ticked box takes the accent colour for both its fill
    // and its border, so the image is drawn on a solid accent square or circle.
    sheet.rule(indicator + u":checked")
        .set(backgroundColor, colorText(accent))
        .set(borderProperty, solidBorder(colorText(accent)))
        .set(QLatin1StringView("image"), u"url(" + image + u')');
}

void addPanelRules(StyleRules &sheet)
{
    // Every widget inside the dialog inherits this font unless a later rule names another, as the
    // log and the elapsed time do.
    sheet.rule(u"QDialog"_s)
        .set(backgroundColor, bgSurface)
        .set(color, textPrimary)
        .setText(u"font-family: 'Segoe UI', sans-serif;"_s);
    sheet.rule(u"QLabel"_s).set(color, textPrimary);
    sheet.rule(u"QGroupBox"_s)
        .set(borderProperty, solidBorder(bgControl))
        .setText(u"margin-top: 12px; font-weight: bold;"_s);
    sheet.rule(u"QGroupBox::title"_s)
        .setText(u"subcontrol-origin: margin; subcontrol-position: top left; padding: 0 3px;"_s);
    sheet.rule(u"QLineEdit"_s)
        .set(backgroundColor, bgControl)
        .set(color, textPrimary)
        .set(borderProperty, solidBorder(border))
        .setText(u"padding: 5px; border-radius: 2px;"_s);
    sheet.rule(u"QLineEdit:focus"_s).set(borderProperty, solidBorder(colorText(accent)));
}

void addListRules(StyleRules &sheet)
{
    sheet.rule(u"QListWidget"_s)
        .set(backgroundColor, bgPanel)
        .set(borderProperty, solidBorder(bgControl))
        .set(color, textPrimary)
        .set(QLatin1StringView("alternate-background-color"), bgSurface)
        .setText(u"outline: none;"_s);
    sheet.rule(u"QListWidget::item"_s)
        .setText(u"border: none; padding: 0px; height: 24px; outline: none;"_s);
    // The list's check boxes are built here rather than with addIndicatorRules because they also
    // need a left margin inside each 24-pixel row.
    sheet.rule(u"QListWidget::indicator"_s)
        .setText(u"width: 14px; height: 14px; border-radius: 2px;"_s)
        .set(borderProperty, solidBorder(borderLight))
        .set(backgroundColor, bgControl)
        .setText(u"margin-left: 5px;"_s);
    addCheckedRule(sheet, u"QListWidget::indicator"_s, u":/icons/apply.svg"_s);
    sheet.rule(u"QListWidget::item:selected"_s).set(backgroundColor, colorText(accent));
}

void addProgressRules(StyleRules &sheet)
{
    sheet.rule(u"QProgressBar"_s)
        .set(borderProperty, solidBorder(bgControl))
        .setText(u"text-align: center;"_s)
        .set(backgroundColor, bgPanel);
    sheet.rule(u"QProgressBar::chunk"_s).set(backgroundColor, colorText(accent));
    sheet.rule(u"QTextEdit"_s)
        .set(backgroundColor, bgBase)
        .set(color, textSecondary)
        .set(borderProperty, solidBorder(bgControl))
        .setText(u"font-family: Consolas, monospace;"_s);
}

void addTableRules(StyleRules &sheet)
{
    sheet.rule(u"QHeaderView::section"_s)
        .set(backgroundColor, bgPanel)
        .set(color, textPrimary)
        .setText(u"padding: 4px;"_s)
        .set(borderProperty, solidBorder(bgControl));
    sheet.rule(u"QTableWidget"_s)
        .set(backgroundColor, bgPanel)
        .set(color, textPrimary)
        .set(QLatin1StringView("gridline-color"), bgControl)
        .set(borderProperty, solidBorder(bgControl));
}

void addChoiceRules(StyleRules &sheet)
{
    sheet.rule(u"QRadioButton"_s)
        .set(color, textPrimary)
        .setText(u"spacing: 8px; padding: 5px 0;"_s);
    addIndicatorRules(sheet, u"QRadioButton::indicator"_s, 14, 7);
    addCheckedRule(sheet, u"QRadioButton::indicator"_s, u":/icons/radio_checked.svg"_s);
    sheet.rule(u"QCheckBox"_s).set(color, textPrimary).setText(u"spacing: 8px;"_s);
    addIndicatorRules(sheet, u"QCheckBox::indicator"_s, 16, 2);
    addCheckedRule(sheet, u"QCheckBox::indicator"_s, u":/icons/apply.svg"_s);
    // An option that cannot be chosen looks as the disabled buttons do.
    sheet.rule(u"QCheckBox:disabled"_s).set(color, textDisabled);
    // For a box that is both ticked and disabled, this rule and the checked rule have equal
    // weight, so this later one sets the background and border while the tick image from the
    // checked rule still shows.
    sheet.rule(u"QCheckBox::indicator:disabled"_s)
        .set(backgroundColor, bgSurface)
        .set(borderProperty, solidBorder(bgControl));
}

void addButtons(StyleRules &sheet)
{
    // The pressed state fills with the accent colour, matching ticked boxes and selected list
    // rows.
    addButtonRules(sheet,
                   {.normal = {.background = bgControl,
                               .color = textPrimary,
                               .border = solidBorder(borderLight),
                               .padding = u"4px 12px"_s,
                               .radius = 2,
                               .minWidth = 60},
                    .hover = {.background = bgHover, .border = solidBorder(borderLight)},
                    .focus = {.border = solidBorder(borderLight), .more = u"outline: none;"_s},
                    .pressed = {.background = accent, .border = solidBorder(accent)},
                    .disabled = {.background = bgSurface,
                                 .color = textDisabled,
                                 .border = solidBorder(bgControl)}});
}

// The footer, the pages' headings and the elapsed time, after the rules of the whole dialog.
void addPartRules(StyleRules &sheet)
{
    // Rules naming an object (#) outweigh the plain QLabel and QFrame rules above, so the heading
    // and time colours here replace the primary text colour.
    sheet.rule(u"QFrame#exportWizardFooter"_s)
        .set(backgroundColor, bgSurface)
        .set(QLatin1StringView("border-top"), solidBorder(bgControl));
    sheet.rule(u"QLabel#exportWizardHeading"_s)
        .set(color, colorText(accent))
        .setText(u"font-size: 14px;"_s);
    // Adds one rule for each allowed margin, matched on a property of the heading label. For
    // example, a margin of 8 gives a selector ending in ="8" that sets an 8-pixel bottom margin. A
    // heading whose property holds a value outside headingMargins gets no bottom margin from these
    // rules.
    for (const int margin : ExportDialogStyle::headingMargins) {
        sheet
            .rule(u"QLabel#exportWizardHeading[%1=\"%2\"]"_s
                      .arg(QLatin1StringView(ExportDialogStyle::headingMarginProperty))
                      .arg(margin))
            .setPixels(QLatin1StringView("margin-bottom"), margin);
    }
    sheet.rule(u"QLabel#exportWizardTime"_s)
        .set(color, textMuted)
        .setText(u"font-size: 11px; font-family: Consolas, monospace;"_s);
}

} // namespace

namespace ExportDialogStyle {

// Returns the rules in the order they were added; the part rules come last so that, in the
// cascade, they follow the rules for the whole dialog.
QString sheet()
{
    StyleRules sheet;
    addPanelRules(sheet);
    addListRules(sheet);
    addProgressRules(sheet);
    addTableRules(sheet);
    addChoiceRules(sheet);
    addButtons(sheet);
    addPartRules(sheet);
    return sheet.text();
}

} // namespace ExportDialogStyle
