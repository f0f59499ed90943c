#pragma once

#include "SqlQuoting.h"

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
// `name`: the name between backticks, every backtick inside doubled; safe for any name.
QString quoteName(const QString &name);
// The name a quoted name stands for, read back from quoteName's form: `a``b` gives a`b. A quote
// left open runs to the end of the text (as tokenizeSql reads it); text that does not start
// with a backtick is a bare name, returned as written.
QString unquoteName(QStringView quoted);
// `database`.`table`, both quoted as quoteName does; an empty database gives ``.`table`.
QString quoteTable(const QString &database, const QString &table);
// The body of a single-quoted string literal with backslash escapes, without the quotes. Read
// right only where backslashes escape, that is not under the sql_mode NO_BACKSLASH_ESCAPES: for
// dump text after writeDumpPreamble, which sets the mode. Other SQL takes its literals from
// toSqlLiteral or passes values as `?` parameters.
QString escapeSqlStringContents(const QString &text);
// One complete SQL literal that the server reads as exactly `value` whatever its sql_mode: NULL,
// a bare number, X'hex' for bytes (X'' for none), 1 or 0 for a bool, or a text literal as
// appendSqlTextLiteral writes it.
QString toSqlLiteral(const QVariant &value);

// The appending forms of the functions above, for loops that build long statements in one
// buffer; the QByteArray forms work on UTF-8 text.
void appendEscapedSqlStringContents(QString &out, QStringView text);
void appendEscapedSqlStringContents(QByteArray &out, QByteArrayView utf8);
void appendSqlLiteral(QString &out, const QVariant &value);
// A text literal: 'text' with its quotes doubled or, when the text holds a backslash or a
// control character, _utf8mb4 X'hex' of its UTF-8 bytes. Both mean the same with and without
// NO_BACKSLASH_ESCAPES, and neither holds a raw line break.
void appendSqlTextLiteral(QString &out, QStringView text);
void appendSqlTextLiteral(QByteArray &out, QByteArrayView utf8);
// X'hex' (upper case); X'' for no bytes.
void appendSqlHexLiteral(QString &out, QByteArrayView bytes);
void appendSqlHexLiteral(QByteArray &out, QByteArrayView bytes);
// The same two literals written into a raw buffer, for loops that format millions of cells:
// `out` must have room for sqlLiteralRoom(size) bytes; each returns the end of what it wrote.
constexpr qsizetype sqlLiteralRoom(qsizetype bytes)
{
    return 2 * bytes + 12; // _utf8mb4 X'…' of every byte
}
char *writeSqlTextLiteral(char *out, QByteArrayView utf8);
char *writeSqlHexLiteral(char *out, QByteArrayView bytes);

// The statements of a script, trimmed, without their delimiters, in script order. Understands
// quotes, comments (removed ones leave a blank behind), DELIMITER lines and USE lines without a
// delimiter.
QList<QString> splitSqlStatements(const QString &script);
// One token of SQL text. Blanks and comments are not tokens; the text inside an executable
// comment (/*!nnnnn ... */, MariaDB's /*M!nnnnnn ... */) is, since the server runs it.
struct SqlToken
{
    enum class Kind {
        Word,       // a keyword or an unquoted name
        Number,     // 42, 3.14, 1e5
        String,     // '...' or "...", quotes included
        QuotedName, // `...` (or "..." under ANSI_QUOTES), quotes included
        Variable,   // @name, @@name
        Symbol,     // any other single character
    };
    Kind kind;
    qsizetype start;
    qsizetype length;
};
// The tokens of a text in order, with the quote and comment rules of splitSqlStatements, and
// strings and names read as `quoting` says. An unclosed quote runs to the end of the text.
QList<SqlToken> tokenizeSql(QStringView text, SqlQuoting quoting = {});
// The same for a statement as UTF-8 bytes.
QList<SqlToken> tokenizeSql(QByteArrayView utf8, SqlQuoting quoting = {});
// Where the `?` parameters of a statement are: the offsets of the `?` tokens, in order. A `?` in
// a string, a quoted name or a comment is text, not a parameter.
QList<qsizetype> sqlParameterPositions(QStringView statement);
// False for an empty statement and for a plain /* */ comment. Executable comments (/*! */ and
// MariaDB's /*M! */) are statements.
bool isExecutableSqlStatement(const QString &statement);
// A single statement that only reads, so that sending it once more after the connection was
// lost cannot change anything: SELECT, SHOW, DESCRIBE and EXPLAIN, but not EXPLAIN ANALYZE and
// not a SELECT with INTO, FOR UPDATE, FOR SHARE or LOCK IN SHARE MODE. When unsure, false; so
// also when some sql_mode would read a second statement in it (NO_BACKSLASH_ESCAPES, ANSI_QUOTES).
bool isReadOnlySqlStatement(const QString &statement);
// A SET statement that touches max_allowed_packet, which a script run must not change.
bool isSkippableDumpTuningStatement(const QString &statement);
// A statement that acts on a database as a whole, which a script run in a chosen database must
// leave out: USE (before any blank or a quoted name), CREATE [OR REPLACE] DATABASE or SCHEMA,
// and DROP DATABASE or SCHEMA, also inside an executable comment (/*!40000 ... */) and with
// comments or line breaks between the words.
bool isSkippableDumpDatabaseSwitchStatement(const QString &statement);
// DROP DATABASE or DROP SCHEMA, read as isSkippableDumpDatabaseSwitchStatement reads.
bool isDatabaseDropStatement(const QString &statement);
// The leading words of a statement's UTF-8 text that the tests below need, upper-cased, read
// as tokenizeSql reads them however far into the text they stand: blanks, comments and the
// markers of executable comments are passed over, and the list ends at the first token that is
// not a word. Only the text up to the last of them is read, so a long statement costs no more
// than a short one.
QList<QString> databaseSwitchWords(QByteArrayView statement);
// isSkippableDumpDatabaseSwitchStatement and isDatabaseDropStatement on a statement's leading
// words (databaseSwitchWords).
bool leadingWordsActOnDatabase(const QList<QString> &words);
bool leadingWordsDropDatabase(const QList<QString> &words);
// Whether a statement with these leading words may be one that isReadOnlySqlStatement accepts:
// it starts with a reading verb or with no word at all, as "(SELECT ...)" does. False tells a
// statement that does not only read without a reading of the rest of its text.
bool leadingWordsMayOnlyRead(const QList<QString> &words);
// Whether a statement with these leading words, other than SET, runs inside the open transaction
// without ending it: it reads or changes rows (INSERT, UPDATE, DELETE, SELECT, DO, ...), sets or
// releases a savepoint, prepares a statement, makes or drops a temporary table, or stops a
// session (KILL). The server commits the open transaction before every other statement, except
// those that run statements of their own (CALL, EXECUTE, a compound statement), which may end it
// inside. (A SET ends it only when it turns autocommit on.)
bool leadingWordsStayInTransaction(const QList<QString> &words);

// Text for a comment of a dump or script: line breaks and other control characters become blanks
// and "*/" is broken up, so that a name or other outside text written into a "--" line or a
// /* */ block cannot end the comment and run as SQL.
QString sqlCommentText(const QString &text);

// Dump text. Every line ends with a line feed.
void writeDumpPreamble(QTextStream &out, const QString &charset);
void writeDumpEpilogue(QTextStream &out);
// The pair around the statements of a dump whose rows were read in UTC (StoredColumns.h): the
// file's session takes TIMESTAMP values in UTC, whatever its zone, and gets its own zone back
// at the end. The first goes after the preamble, the second before the epilogue.
void writeDumpTimeZoneUtc(QTextStream &out);
void writeDumpTimeZoneRestore(QTextStream &out);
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
