/*
 * Finds and rewrites column references in constraint text: the field lists of indexes and foreign
 * keys, and check expressions. A field list is split on commas outside backticks, and each entry
 * is read into a name and a tail. Walks over field lists go through forEachFieldEntry, which can
 * stop early. Check expressions are scanned by forEachQuotedName, which uses closingQuote to skip
 * string literals and reports each backtick-quoted name with its position, so that names can be
 * spliced in place. Field-list names compare exactly, while check-expression names compare after
 * case folding.
 */
#include "ColumnReferences.h"

#include "SqlTextHelpers.h"

#include <QHash>

#include <algorithm>
#include <functional>

namespace {

struct FieldEntry
{
    QString name;
    QString tail; // sub-part and order word, kept as written
};

// `entry` is trimmed and not empty.
FieldEntry readFieldEntry(QStringView entry)
{
    if (entry.startsWith(u'`')) {
        const qsizetype last = entry.lastIndexOf(u'`');
        // The name runs to the last backtick, so a name with doubled backticks stays whole:
        // `a`(10) DESC gives the tail (10) DESC. A single backtick falls through to the unquoted
        // reading.
        if (last > 0)
            return {unquoteName(entry.left(last + 1)), entry.mid(last + 1).toString()};
    }
    qsizetype blank = 0;
    // Unquoted, the name ends at the first whitespace: id DESC gives id and the tail " DESC".
    while (blank < entry.size() && !entry.at(blank).isSpace())
        ++blank;
    return {entry.left(blank).toString(), entry.mid(blank).toString()};
}

template <typename Visit> void forEachFieldEntry(const QString &fields, Visit visit)
{
    for (const QString &entry : splitFieldList(fields)) {
        if (!visit(readFieldEntry(entry)))
            return;
    }
}

// The end of the quoted text that starts at `open` (the index of its closing quote), or -1
// when it is not closed. A doubled quote stands for itself; in strings a backslash escapes.
qsizetype closingQuote(QStringView text, qsizetype open)
{
    const QChar quote = text.at(open);
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside backticks a backslash is ordinary; inside ' or " it skips the next character, so
        // 'a\'b' closes at its final quote.
        if (c == u'\\' && quote != u'`') {
            ++i;
        } else if (c == quote) {
            // A doubled quote is skipped as one character, so 'it''s' closes at the last quote.
            if (i + 1 < text.size() && text.at(i + 1) == quote)
                ++i;
            else
                return i;
        }
    }
    return -1;
}

// Walks the expression and hands every backtick-quoted name outside string literals to
// `visit` (the name unescaped, the quoted text's start and length). `visit` returns false to
// stop.
void forEachQuotedName(QStringView expression,
                       const std::function<bool(const QString &, qsizetype, qsizetype)> &visit)
{
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression.at(i);
        if (c != u'`' && c != u'\'' && c != u'"')
            continue;
        const qsizetype close = closingQuote(expression, i);
        // An unclosed quote ends the walk, and names after it are not reported.
        if (close < 0)
            return;
        if (c == u'`' && !visit(unquoteName(expression.mid(i, close - i + 1)), i, close - i + 1)) {
            return;
        }
        // The walk resumes after the closing quote, so backticks inside a string are never taken
        // as names: 'x `y`' reports nothing.
        i = close;
    }
}

// Column names compare without letter case on the server.
QString nameKey(const QString &name)
{
    return name.toCaseFolded();
}

} // namespace

QList<QString> splitFieldList(const QString &fields)
{
    QList<QString> entries;
    const auto add = [&entries](QStringView part) {
        const QStringView entry = part.trimmed();
        if (!entry.isEmpty())
            entries.append(entry.toString());
    };
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i) == u'`') {
            // `a,b`, c splits into `a,b` and c.
            quoted = !quoted; // a doubled backtick toggles twice
        } else if (fields.at(i) == u',' && !quoted) {
            add(QStringView(fields).mid(start, i - start));
            start = i + 1;
        }
    }
    // The part after the last comma, or the whole text when there is no comma.
    add(QStringView(fields).mid(start));
    return entries;
}

QList<QString> parseFieldColumns(const QString &fields)
{
    QList<QString> names;
    forEachFieldEntry(fields, [&names](const FieldEntry &entry) {
        if (!entry.name.isEmpty())
            names.append(entry.name);
        return true;
    });
    return names;
}

bool fieldsReferenceAny(const QString &fields, const QSet<QString> &columns)
{
    const QList<QString> names = parseFieldColumns(fields);
    return std::any_of(names.cbegin(), names.cend(),
                       [&columns](const QString &name) { return columns.contains(name); });
}

QString rewriteConstraintFields(const QString &fields, const QMap<QString, QString> &nameChanges,
                                const QSet<QString> &droppedColumns)
{
    // Blank input comes back unchanged, not normalized.
    if (fields.trimmed().isEmpty())
        return fields;
    QList<QString> entries;
    bool abandoned = false;
    forEachFieldEntry(fields, [&](const FieldEntry &entry) {
        if (droppedColumns.contains(entry.name)) {
            abandoned = true;
            return false;
        }
        // Every name is requoted, renamed or not, and the tail is kept: with id renamed to key,
        // `id` DESC becomes `key` DESC.
        entries.append(quoteName(nameChanges.value(entry.name, entry.name)) + entry.tail);
        return true;
    });
    return abandoned ? QString() : entries.join(QLatin1String(", "));
}

QString displayCheckExpression(const QString &expression)
{
    const QString trimmed = expression.trimmed();
    if (trimmed.size() > 1 && trimmed.startsWith(u'(') && trimmed.endsWith(u')'))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return trimmed;
}

QString formatCheckExpression(const QString &expression)
{
    const QString trimmed = expression.trimmed();
    // Empty text stays empty rather than becoming ().
    if (trimmed.isEmpty() || (trimmed.startsWith(u'(') && trimmed.endsWith(u')')))
        return trimmed;
    return QLatin1Char('(') + trimmed + QLatin1Char(')');
}

bool expressionReferencesAny(const QString &expression, const QSet<QString> &columns)
{
    QSet<QString> keys;
    for (const QString &column : columns)
        keys.insert(nameKey(column));
    bool found = false;
    forEachQuotedName(expression, [&](const QString &name, qsizetype, qsizetype) {
        // Case folding makes `Price` match price, and the walk stops at the first match.
        found = keys.contains(nameKey(name));
        return !found;
    });
    return found;
}

QString rewriteCheckExpression(const QString &expression, const QMap<QString, QString> &nameChanges,
                               const QSet<QString> &droppedColumns)
{
    // Any mention of a dropped column empties the whole expression before any renaming.
    if (expressionReferencesAny(expression, droppedColumns))
        return QString();
    QHash<QString, QString> newNames;
    for (auto it = nameChanges.cbegin(); it != nameChanges.cend(); ++it)
        newNames.insert(nameKey(it.key()), it.value());

    QString rewritten;
    qsizetype copied = 0;
    // Each name is looked up in the original text and spliced once, and replacements are never
    // rescanned, so a swap of a and b works.
    forEachQuotedName(expression, [&](const QString &name, qsizetype start, qsizetype length) {
        const auto renamed = newNames.constFind(nameKey(name));
        if (renamed != newNames.cend()) {
            rewritten += QStringView(expression).mid(copied, start - copied);
            rewritten += quoteName(renamed.value());
            copied = start + length;
        }
        return true;
    });
    // The text after the last replaced name, or the whole expression when nothing was renamed.
    rewritten += QStringView(expression).mid(copied);
    return rewritten;
}
