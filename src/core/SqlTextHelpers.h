#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

class QTextStream;
class QVariant;

// SQL and dump text shared by the data viewer and the data-transfer jobs. All functions are
// pure and re-entrant; the writers append to a stream the caller opened and checks.

// A name for use between backticks: every backtick doubled, no enclosing backticks added.
QString sqlEscapeIdentifier(const QString &name);
// The body of a single-quoted string literal (backslash-aware), without the quotes.
QString escapeSqlStringContents(const QString &text);
// One complete SQL literal: NULL, a bare number, X'hex' for bytes, or a quoted string.
QString toSqlLiteral(const QVariant &value);

// The appending forms of the two above, for loops that build long statements in one buffer;
// the QByteArray forms work on UTF-8 text.
void appendEscapedSqlStringContents(QString &out, QStringView text);
void appendEscapedSqlStringContents(QByteArray &out, QByteArrayView utf8);
void appendSqlLiteral(QString &out, const QVariant &value);
// X'hex' (upper case); X'' for no bytes.
void appendSqlHexLiteral(QString &out, QByteArrayView bytes);
void appendSqlHexLiteral(QByteArray &out, QByteArrayView bytes);

// The statements of a script, trimmed, without their delimiters, in script order. Understands
// quotes, comments (removed ones leave a blank behind) and DELIMITER lines.
QList<QString> splitSqlStatements(const QString &script);
// One token of SQL text. Blanks and comments are not tokens; the text inside a versioned comment
// (/*!nnnnn ... */) is, since the server runs it.
struct SqlToken
{
    enum class Kind {
        Word,       // a keyword or an unquoted name
        Number,     // 42, 3.14, 1e5
        String,     // '...' or "...", quotes included
        QuotedName, // `...`, backticks included
        Variable,   // @name, @@name
        Symbol,     // any other single character
    };
    Kind kind;
    qsizetype start;
    qsizetype length;
};
// The tokens of a text in order, with the quote and comment rules of splitSqlStatements. An
// unclosed quote runs to the end of the text.
QList<SqlToken> tokenizeSql(QStringView text);
// False for an empty statement and for a plain /* */ comment.
bool isExecutableSqlStatement(const QString &statement);
// A SET statement that touches max_allowed_packet, which a script run must not change.
bool isSkippableDumpTuningStatement(const QString &statement);
// USE and CREATE DATABASE, which would take a script run away from the chosen database.
bool isSkippableDumpDatabaseSwitchStatement(const QString &statement);

// Dump text. Every line ends with a line feed.
void writeDumpPreamble(QTextStream &out, const QString &charset);
void writeDumpEpilogue(QTextStream &out);
void writeDumpSessionCharset(QTextStream &out, const QString &charset, const QString &collation);
void writeDumpSessionCharsetRestore(QTextStream &out);
void writeDumpSourceDatabaseComment(QTextStream &out, const QString &database,
                                    const QString &charset, const QString &collation);
// The pair around one table's rows; pass both the same charset. An empty charset writes nothing,
// so the restore never reads a variable the begin did not set.
void writeDumpTableDataCharsetBegin(QTextStream &out, const QString &charset);
void writeDumpTableDataCharsetEnd(QTextStream &out, const QString &charset);

// `a`, `b`, ... (without parentheses)
QString formatInsertColumnList(const QList<QString> &columns);
// (literal, literal, ...)
QString formatInsertValuesTuple(const QList<QVariant> &values);
void appendInsertValuesTuple(QString &out, const QList<QVariant> &values);
// One "INSERT INTO <table> VALUES <tuples>;" line; nothing for no tuples. The table text is
// written as given (already quoted by the caller).
void writeDumpInsertBatch(QTextStream &out, const QString &table, const QList<QString> &tuples);
void writeDumpInsertRow(QTextStream &out, const QString &table, const QList<QVariant> &values);
