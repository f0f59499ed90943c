#include "ButtonStyle.h"

namespace {

void declare(QString &out, QLatin1StringView property, const QString &value)
{
    if (!value.isEmpty())
        out += u' ' + property + u": " + value + u';';
}

void declarePixels(QString &out, QLatin1StringView property, int pixels)
{
    if (pixels >= 0)
        out += u' ' + property + u": " + QString::number(pixels) + u"px;";
}

QString declarations(const ButtonLook &look)
{
    QString out;
    declare(out, QLatin1StringView("background-color"), look.background);
    declare(out, QLatin1StringView("color"), look.color);
    declare(out, QLatin1StringView("border"), look.border);
    declare(out, QLatin1StringView("border-color"), look.borderColor);
    declare(out, QLatin1StringView("padding"), look.padding);
    declarePixels(out, QLatin1StringView("border-radius"), look.radius);
    declarePixels(out, QLatin1StringView("font-size"), look.fontSize);
    if (look.bold)
        out += QLatin1StringView(" font-weight: bold;");
    declarePixels(out, QLatin1StringView("min-width"), look.minWidth);
    if (!look.more.isEmpty())
        out += u' ' + look.more;
    return out;
}

void addRule(QString &sheet, const QString &selector, const QString &body)
{
    if (body.trimmed().isEmpty())
        return;
    if (!sheet.isEmpty())
        sheet += u' ';
    sheet += selector + u" {" + body + u" }";
}

} // namespace

QString solidBorder(const QString &colour)
{
    return QLatin1StringView("1px solid ") + colour;
}

QString buttonStyleSheet(const ButtonStyle &style)
{
    QString sheet;
    addRule(sheet, style.selector, declarations(style.normal));
    addRule(sheet, style.selector + (style.hoverOnlyWhenEnabled ? u":hover:enabled" : u":hover"),
            declarations(style.hover));
    addRule(sheet, style.selector + u":focus", declarations(style.focus));
    addRule(sheet, style.selector + u":pressed", declarations(style.pressed));
    addRule(sheet, style.selector + u":checked", declarations(style.checked));
    addRule(sheet, style.selector + u":disabled", declarations(style.disabled));
    addRule(sheet, style.selector + u"::menu-indicator", u' ' + style.menuIndicator);
    return sheet;
}
