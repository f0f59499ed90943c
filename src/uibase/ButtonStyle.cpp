/*
 * Turns a ButtonStyle into style sheet rules. addButtonRules opens one rule per state on the
 * shared StyleRules, and declare writes a ButtonLook's properties into the rule just opened.
 * buttonStyleSheet runs the same steps on a fresh sheet and returns its text.
 */
#include "ButtonStyle.h"

#include "StyleRules.h"

namespace {

void declare(StyleRules &sheet, const ButtonLook &look)
{
    sheet.set(QLatin1StringView("background-color"), look.background)
        .set(QLatin1StringView("color"), look.color)
        .set(QLatin1StringView("border"), look.border)
        .set(QLatin1StringView("border-color"), look.borderColor)
        .set(QLatin1StringView("padding"), look.padding)
        .setPixels(QLatin1StringView("border-radius"), look.radius)
        .setPixels(QLatin1StringView("font-size"), look.fontSize);
    // Only true writes font-weight, so a later state cannot turn bold off by setting bold to
    // false.
    if (look.bold)
        sheet.set(QLatin1StringView("font-weight"), QStringLiteral("bold"));
    sheet.setPixels(QLatin1StringView("min-width"), look.minWidth).setText(look.more);
}

} // namespace

QString solidBorder(const QString &colour)
{
    return QLatin1StringView("1px solid ") + colour;
}

void addButtonRules(StyleRules &sheet, const ButtonStyle &style)
{
    const QString &button = style.selector;
    declare(sheet.rule(button), style.normal);
    // With hoverOnlyWhenEnabled, the selector "QPushButton" becomes "QPushButton:hover:enabled".
    declare(sheet.rule(button + (style.hoverOnlyWhenEnabled ? u":hover:enabled" : u":hover")),
            style.hover);
    declare(sheet.rule(button + u":focus"), style.focus);
    declare(sheet.rule(button + u":pressed"), style.pressed);
    declare(sheet.rule(button + u":checked"), style.checked);
    declare(sheet.rule(button + u":disabled"), style.disabled);
    sheet.rule(button + u"::menu-indicator").setText(style.menuIndicator);
}

QString buttonStyleSheet(const ButtonStyle &style)
{
    StyleRules sheet;
    addButtonRules(sheet, style);
    return sheet.text();
}
