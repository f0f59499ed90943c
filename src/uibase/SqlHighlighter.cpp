#include "SqlHighlighter.h"

#include "AppTheme.h"

#include <QColor>
#include <QFont>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 48> keywords = {
    "SELECT",   "FROM",     "WHERE", "INSERT",  "UPDATE", "DELETE",   "CREATE", "DROP",
    "TABLE",    "DATABASE", "ALTER", "JOIN",    "LEFT",   "RIGHT",    "INNER",  "OUTER",
    "ON",       "GROUP",    "BY",    "ORDER",   "HAVING", "LIMIT",    "OFFSET", "SET",
    "INTO",     "VALUES",   "AND",   "OR",      "NOT",    "NULL",     "IS",     "AS",
    "DISTINCT", "UNION",    "ALL",   "EXPLAIN", "CASE",   "WHEN",     "THEN",   "ELSE",
    "END",      "IN",       "LIKE",  "BETWEEN", "EXISTS", "DESCRIBE", "SHOW",   "USE"};

constexpr std::array<std::string_view, 16> functionWords = {
    "COUNT", "SUM",  "AVG",  "MIN", "MAX",     "CONCAT", "COALESCE", "IFNULL",
    "NOW",   "DATE", "TIME", "INT", "VARCHAR", "TEXT",   "DATETIME", "DECIMAL"};

constexpr qsizetype kWordRules = qsizetype(keywords.size() + functionWords.size());
constexpr size_t kLongestWord = 8;

enum class WordKind { None, Keyword, Function };

// The word table in sorted order, for a lookup without allocating.
struct WordEntry
{
    std::string_view word;
    WordKind kind;
};

std::array<WordEntry, kWordRules> sortedWords()
{
    std::array<WordEntry, kWordRules> table{};
    size_t i = 0;
    for (const auto word : keywords)
        table[i++] = {word, WordKind::Keyword};
    for (const auto word : functionWords)
        table[i++] = {word, WordKind::Function};
    std::sort(table.begin(), table.end(),
              [](const WordEntry &a, const WordEntry &b) { return a.word < b.word; });
    return table;
}

bool isAsciiWordChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
           c == u'_';
}

WordKind wordKind(const char16_t *word, qsizetype length)
{
    static const auto table = sortedWords();
    if (length < 2 || size_t(length) > kLongestWord)
        return WordKind::None;
    char upper[kLongestWord];
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = word[i];
        upper[i] = char(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c);
    }
    const std::string_view key(upper, size_t(length));
    const auto it =
        std::lower_bound(table.begin(), table.end(), key,
                         [](const WordEntry &e, std::string_view k) { return e.word < k; });
    return it != table.end() && it->word == key ? it->kind : WordKind::None;
}

// The word patterns match without regard to case in the Unicode sense, which also takes the long
// s for an s and the Kelvin sign for a k, so that they match across what the scan of plain ASCII
// words sees as a break. A line holding one of them runs the patterns themselves.
bool hasCaselessAsciiTwin(QStringView text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() == 0x017F || c.unicode() == 0x212A; });
}

QTextCharFormat foreground(const char *colour)
{
    QTextCharFormat format;
    format.setForeground(QColor(QLatin1StringView(colour)));
    return format;
}

} // namespace

SqlHighlighter::SqlHighlighter(QTextDocument *parent)
    : QSyntaxHighlighter(parent)
{
    keywordFormat = foreground(AppTheme::syntaxKeyword);
    keywordFormat.setFontWeight(QFont::Bold);
    functionFormat = foreground(AppTheme::syntaxFunction);
    numberFormat = foreground(AppTheme::syntaxNumber);
    stringFormat = foreground(AppTheme::syntaxString);
    commentFormat = foreground(AppTheme::syntaxComment);
    identifierFormat = foreground(AppTheme::syntaxVar);

    const auto wordRule = [](std::string_view word, const QTextCharFormat &format) {
        const QString pattern =
            QStringLiteral("\\b%1\\b").arg(QLatin1StringView(word.data(), qsizetype(word.size())));
        return HighlightingRule{
            QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption), format};
    };
    for (const auto word : keywords)
        highlightingRules.append(wordRule(word, keywordFormat));
    for (const auto word : functionWords)
        highlightingRules.append(wordRule(word, functionFormat));
    const auto rule = [](const QString &pattern, const QTextCharFormat &format) {
        return HighlightingRule{QRegularExpression(pattern), format};
    };
    highlightingRules.append(rule(QStringLiteral("\\b\\d+\\.?\\d*\\b"), numberFormat));
    highlightingRules.append(rule(QStringLiteral("'[^']*'"), stringFormat));
    highlightingRules.append(rule(QStringLiteral("\"[^\"]*\""), stringFormat));
    highlightingRules.append(rule(QStringLiteral("`[^`]*`"), identifierFormat));
    highlightingRules.append(rule(QStringLiteral("--[^\n]*"), commentFormat));
    highlightingRules.append(rule(QStringLiteral("#[^\n]*"), commentFormat));
    for (const HighlightingRule &r : std::as_const(highlightingRules))
        r.pattern.optimize();
}

SqlHighlighter::~SqlHighlighter() = default;

// The rules apply in list order and a later match replaces the format of an earlier one. Most
// rules cannot match most lines, so a rule runs only when the line holds what it needs; the
// word rules are one scan over the line's words instead of 64 patterns. Both give the formats
// the rules would give.
void SqlHighlighter::highlightBlock(const QString &text)
{
    if (text.isEmpty())
        return;
    if (hasCaselessAsciiTwin(text)) {
        applyRules(text, 0, highlightingRules.size());
        return;
    }
    applyWordRules(text);

    bool digit = false, quote = false, doubleQuote = false, backtick = false, dash = false,
         hash = false;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\'':
            quote = true;
            break;
        case u'"':
            doubleQuote = true;
            break;
        case u'`':
            backtick = true;
            break;
        case u'-':
            dash = true;
            break;
        case u'#':
            hash = true;
            break;
        default:
            digit = digit || (c >= u'0' && c <= u'9');
            break;
        }
    }
    const bool needed[] = {
        digit, quote, doubleQuote, backtick, dash && text.contains(QLatin1StringView("--")), hash};
    for (qsizetype i = kWordRules; i < highlightingRules.size(); ++i) {
        if (needed[i - kWordRules])
            applyRules(text, i, i + 1);
    }
}

void SqlHighlighter::applyRules(const QString &text, qsizetype firstRule, qsizetype endRule)
{
    for (qsizetype i = firstRule; i < endRule; ++i) {
        const HighlightingRule &rule = highlightingRules.at(i);
        auto matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), rule.format);
        }
    }
}

// A word pattern "\bWORD\b" matches exactly the maximal runs of ASCII word characters that
// equal the word, ignoring case.
void SqlHighlighter::applyWordRules(const QString &text)
{
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        if (!isAsciiWordChar(chars[pos])) {
            ++pos;
            continue;
        }
        const qsizetype start = pos;
        while (pos < size && isAsciiWordChar(chars[pos]))
            ++pos;
        switch (wordKind(chars + start, pos - start)) {
        case WordKind::Keyword:
            setFormat(int(start), int(pos - start), keywordFormat);
            break;
        case WordKind::Function:
            setFormat(int(start), int(pos - start), functionFormat);
            break;
        case WordKind::None:
            break;
        }
    }
}
