#include "LocalInfileName.h"

#include "SqlTextHelpers.h"

#include <QList>

namespace {

// The value of a string literal, quotes included in `literal`, as the server reads it.
QByteArray stringValue(QByteArrayView literal, bool backslashEscapes)
{
    const char quote = literal.front();
    QByteArray value;
    const qsizetype end = literal.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        const char c = literal.at(i);
        if (c == quote) {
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

QByteArray localInfileName(QByteArrayView statement, SqlQuoting quoting)
{
    const QList<SqlToken> tokens = tokenizeSql(statement, quoting);
    for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
        if (!isWord(statement, tokens.at(i), "INFILE"))
            continue;
        const SqlToken &name = tokens.at(i + 1);
        const bool alone =
            i + 2 >= tokens.size() || tokens.at(i + 2).kind != SqlToken::Kind::String;
        const QByteArrayView literal = statement.sliced(name.start, name.length);
        if (name.kind != SqlToken::Kind::String || !alone || literal.size() < 2 ||
            literal.back() != literal.front())
            return {};
        return stringValue(literal, quoting.backslashEscapes);
    }
    return {};
}
