/*
 * Writes names in the one-line form and reads them back. quotedOneLineName escapes each character
 * that would break the line. oneLineName picks between the bare form and the quoted one.
 * nameFromOneLine undoes the quoting through unquoted, which decodes escapes with simpleEscape and
 * hexValue. A quoted text is taken only when writing its decoded name again gives the same text,
 * so the two directions stay exact inverses.
 */
#include "OneLineNames.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Characters that break a line, or that show as nothing or as a box.
bool isHidden(QChar c)
{
    // Other_Control covers the C0 and C1 controls, tab and newline among them, so any of these
    // makes a name need quoting.
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// Reads the digits as one hexadecimal number in either case, and gives nullopt at any other
// character. Four digits fill a char16_t exactly: "00e9" gives 0xE9.
std::optional<char16_t> hexValue(QStringView digits)
{
    char16_t value = 0;
    for (const QChar digit : digits) {
        const int nibble = QStringView(u"0123456789abcdef").indexOf(digit.toLower());
        if (nibble < 0)
            return std::nullopt;
        value = char16_t(value * 16 + nibble);
    }
    return value;
}

// The character that the escape \t, \n, \r or \\ stands for.
std::optional<QChar> simpleEscape(QChar escape)
{
    switch (escape.unicode()) {
    case u't':
        return QChar(u'\t');
    case u'n':
        return QChar(u'\n');
    case u'r':
        return QChar(u'\r');
    case u'\\':
        return QChar(u'\\');
    default:
        return std::nullopt;
    }
}

// The name between the backticks of `inner`, or nothing where `inner` is no quoted name.
std::optional<QString> unquoted(QStringView inner)
{
    QString name;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c == u'`') {
            // A lone backtick, including one at the very end of `inner`, ends no quoted name; only
            // a doubled one stands for a single backtick.
            if (i + 1 >= inner.size() || inner[++i] != u'`')
                return std::nullopt;
            name += c;
            continue;
        }
        if (c != u'\\') {
            name += c;
            continue;
        }
        if (++i >= inner.size())
            return std::nullopt;
        const QChar escape = inner[i];
        if (const std::optional<QChar> simple = simpleEscape(escape)) {
            name += *simple;
            continue;
        }
        const qsizetype digits = escape == u'x' ? 2 : escape == u'u' ? 4 : 0;
        if (digits == 0 || i + digits >= inner.size())
            return std::nullopt;
        const std::optional<char16_t> value = hexValue(inner.sliced(i + 1, digits));
        if (!value)
            return std::nullopt;
        name += QChar(*value);
        i += digits;
    }
    return name;
}

} // namespace

QString quotedOneLineName(const QString &name)
{
    QString text = u"`"_s;
    for (const QChar c : name) {
        switch (c.unicode()) {
        case u'`':
            text += u"``"_s;
            break;
        case u'\\':
            text += u"\\\\"_s;
            break;
        case u'\t':
            text += u"\\t"_s;
            break;
        case u'\n':
            text += u"\\n"_s;
            break;
        case u'\r':
            text += u"\\r"_s;
            break;
        default:
            if (!isHidden(c))
                text += c;
            else if (c.unicode() < 0x100)
                text += u"\\x%1"_s.arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
            else
                text += u"\\u%1"_s.arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        }
    }
    return text + u'`';
}

QString oneLineName(const QString &name)
{
    // A leading backtick forces quoting, so a bare name can never be mistaken for a quoted one.
    if (name.startsWith(u'`') || std::any_of(name.cbegin(), name.cend(), isHidden))
        return quotedOneLineName(name);
    return name;
}

QString nameFromOneLine(QStringView text)
{
    if (text.size() >= 2 && text.startsWith(u'`') && text.endsWith(u'`')) {
        const std::optional<QString> name = unquoted(text.sliced(1, text.size() - 2));
        // Only the form the writer gives that name: "`x`" stays a name of three characters.
        if (name && oneLineName(*name) == text)
            return *name;
    }
    return text.toString();
}
