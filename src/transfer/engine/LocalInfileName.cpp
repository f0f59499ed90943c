/*
 * Finds LOAD DATA or LOAD XML LOCAL INFILE statements by walking the tokens from tokenizeSql and
 * matching keywords case-insensitively. For each match it turns the file name's string literal
 * into the bytes it stands for, using stringValue. Each matched statement adds one entry, which
 * stays empty unless the name is one plain literal.
 */
#include "LocalInfileName.h"

#include "SqlTextHelpers.h"

#include <QList>

namespace {

// The value of a string literal, quotes included in `literal`, as the server reads it.
QByteArray stringValue(QByteArrayView literal, bool backslashEscapes)
{
    // The caller has already checked that the literal opens and closes with the same quote
    // character.
    const char quote = literal.front();
    QByteArray value;
    const qsizetype end = literal.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const char c = literal.at(i);
        if (c == quote) {
            // Inside the literal a quote can only be the first of a doubled pair, so one is kept
            // and the second skipped: 'it''s' gives it's.
            value += quote; // doubled: the tokenizer ends the literal at a lone one
            ++i;
        } else if (c == '\\' && backslashEscapes && i + 1 < end) {
            const char next = literal.at(++i);
            switch (next) {
            case '0':
                value += '\0';
                break;
            case 'b':
                value += '\b';
                break;
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            case 't':
                value += '\t';
                break;
            case 'Z':
                value += '\x1a';
                break;
            case '%':
            case '_':
                // Unlike other escapes, \% and \_ keep their backslash, so 'a\%b' gives the bytes
                // a\%b.
                value += '\\'; // kept, for patterns
                value += next;
                break;
            default:
                value += next;
                break;
            }
        } else {
            value += c;
        }
    }
    return value;
}

bool isWord(QByteArrayView statement, const SqlToken &token, QByteArrayView word)
{
    return token.kind == SqlToken::Kind::Word &&
           QLatin1StringView(statement.sliced(token.start, token.length))
                   .compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<QByteArray> localInfileNames(QByteArrayView statements, SqlQuoting quoting)
{
    const QList<SqlToken> tokens = tokenizeSql(statements, quoting);
    const auto word = [&](qsizetype i, QByteArrayView expected) {
        return i < tokens.size() && isWord(statements, tokens.at(i), expected);
    };
    QList<QByteArray> names;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // LOAD {DATA | XML} [LOW_PRIORITY | CONCURRENT] LOCAL INFILE 'name'
        if (!word(i, "LOAD") || !(word(i + 1, "DATA") || word(i + 1, "XML")))
            continue;
        // At most one of LOW_PRIORITY or CONCURRENT may sit before LOCAL.
        qsizetype local = i + 2;
        if (word(local, "LOW_PRIORITY") || word(local, "CONCURRENT"))
            ++local;
        if (!word(local, "LOCAL") || !word(local + 1, "INFILE"))
            continue;
        const qsizetype at = local + 2;
        QByteArray name;
        // A string token straight after the name means adjacent literals that join, so the entry
        // is left empty.
        if (at < tokens.size() && tokens.at(at).kind == SqlToken::Kind::String &&
            (at + 1 >= tokens.size() || tokens.at(at + 1).kind != SqlToken::Kind::String)) {
            const QByteArrayView literal =
                statements.sliced(tokens.at(at).start, tokens.at(at).length);
            if (literal.size() >= 2 && literal.back() == literal.front())
                name = stringValue(literal, quoting.backslashEscapes);
        }
        names.append(name);
        // The search resumes after the name token, so this statement's keywords are not read
        // again.
        i = at;
    }
    return names;
}
