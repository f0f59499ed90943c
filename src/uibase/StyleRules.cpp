/*
 * Builds style sheet text from a list of selector and declaration pairs. Every setter appends to
 * the last rule started, and text() leaves out rules that stayed empty.
 */
#include "StyleRules.h"

StyleRules &StyleRules::rule(const QString &selector)
{
    m_rules.append({selector, QString()});
    return *this;
}

StyleRules &StyleRules::set(QLatin1StringView property, const QString &value)
{
    // An empty value adds nothing, so optional values can be chained without checks; setPixels
    // relies on it for negative numbers.
    if (!value.isEmpty())
        setText(property + u": " + value + u';');
    return *this;
}

StyleRules &StyleRules::setPixels(QLatin1StringView property, int pixels)
{
    if (pixels >= 0)
        set(property, QString::number(pixels) + u"px");
    return *this;
}

StyleRules &StyleRules::setText(const QString &declarations)
{
    Q_ASSERT(!m_rules.isEmpty()); // a declaration before any rule is our own mistake
    if (!declarations.isEmpty())
        m_rules.last().declarations += u' ' + declarations;
    return *this;
}

StyleRules &StyleRules::add(const StyleRules &other)
{
    m_rules.append(other.m_rules);
    return *this;
}

QString StyleRules::text() const
{
    QString sheet;
    for (const Rule &each : m_rules) {
        if (each.declarations.isEmpty())
            continue;
        if (!sheet.isEmpty())
            sheet += u' ';
        sheet += each.selector + u" {" + each.declarations + u" }";
    }
    return sheet;
}
