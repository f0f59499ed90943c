/*
 * Unit tests, built on Qt Test, for the SQL text helpers and statement splitters: escaping and
 * quoting names and strings, turning QVariant values into SQL literals, splitting scripts into
 * statements, tokenizing, classifying statements, and writing dump text. Most checks are
 * data-driven: each foo_data() slot fills a table of named columns and rows, QTest then runs foo()
 * once per row, and foo() reads the columns with QFETCH. Scripts are split both from a QString
 * (StatementSplitter) and from bytes that arrive in parts (ScriptBytesSplitter). In the byte form
 * the caller keeps a pending buffer and removes the count that split() reports as consumed.
 * Several tests run the same rows through both paths and require the same statements.
 */
#include "SqlTextHelpers.h"
#include "StatementSplitter.h"

#include <QDateTime>
#include <QTest>
#include <QTextStream>

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;

using StreamWriter = std::function<void(QTextStream &)>;
// Registers the callable type with QMetaType so that writers_data can hold it in a QTest column
// and writers can read it back with QFETCH; without this macro neither addColumn<StreamWriter> nor
// QFETCH(StreamWriter, ...) compiles.
Q_DECLARE_METATYPE(StreamWriter)

class tst_SqlTextHelpers : public QObject
{
    Q_OBJECT

private slots:
    // Every slot named with a _data suffix fills the table for the slot of the same name without
    // it, and QTest runs it first; utf8TextLiteralMatchesTextForm and insertTextFormatting have no
    // table and run once.
    void escapeIdentifier_data();
    void escapeIdentifier();
    void quotedNames_data();
    void quotedNames();
    void unquotedNames_data();
    void unquotedNames();
    void escapeStringContents_data();
    void escapeStringContents();
    void sqlLiteral_data();
    void sqlLiteral();
    void utf8TextLiteralMatchesTextForm();
    void splitStatements_data();
    void splitStatements();
    void splitBytesInParts_data();
    void splitBytesInParts();
    void statementEnds_data();
    void statementEnds();
    void splitUnderSessionQuoting_data();
    void splitUnderSessionQuoting();
    void splitInClientCharset_data();
    void splitInClientCharset();
    void tokens_data();
    void tokens();
    void parameterPositions_data();
    void parameterPositions();
    void executableStatement_data();
    void executableStatement();
    void tuningStatement_data();
    void tuningStatement();
    void databaseSwitchStatement_data();
    void databaseSwitchStatement();
    void readOnlyStatement_data();
    void readOnlyStatement();
    void commentText_data();
    void commentText();
    void writers_data();
    void writers();
    void insertTextFormatting();
};

// sqlEscapeIdentifier only doubles backticks and adds no surrounding quotes: apostrophes and
// double quotes pass through, and an empty name gives an empty result.
void tst_SqlTextHelpers::escapeIdentifier_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"orders"_s << u"orders"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one_backtick") << u"a`b"_s << u"a``b"_s;
    // Once the name is wrapped in backticks, the doubled backtick keeps the "; DROP TABLE" text
    // inside the name, so it cannot end the name and run as a statement.
    QTest::newRow("injection") << u"x`; DROP TABLE t; -- "_s << u"x``; DROP TABLE t; -- "_s;
    QTest::newRow("quotes_untouched") << u"it's \"q\""_s << u"it's \"q\""_s;
}

void tst_SqlTextHelpers::escapeIdentifier()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // Each row checks one name against the text expected for it.
    QCOMPARE(sqlEscapeIdentifier(name), expected);
}

// A dot or a blank inside a name stays inside its backticks, so `a.b` is one name, not a
// database and a table; a backtick anywhere is doubled, so no name can close its quotes early.
void tst_SqlTextHelpers::quotedNames_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("quotedTable");
    QTest::addColumn<QString>("quotedTableName");
    QTest::newRow("plain") << u"shop"_s << u"orders"_s << u"`orders`"_s << u"`shop`.`orders`"_s;
    QTest::newRow("backtick_in_table")
        << u"shop"_s << u"a`b"_s << u"`a``b`"_s << u"`shop`.`a``b`"_s;
    // Each backtick in "x`.`y" is doubled, so the dot between them stays inside one database name:
    // `x``.``y`, then the separating dot and `t`.
    QTest::newRow("backtick_in_database") << u"x`.`y"_s << u"t"_s << u"`t`"_s << u"`x``.``y`.`t`"_s;
    // Worked case: a lone backtick doubles to two, and wrapping gives four; "`t`" becomes "``t``"
    // and then "```t```" once wrapped.
    QTest::newRow("backticks_at_the_ends")
        << u"`"_s << u"`t`"_s << u"```t```"_s << u"````.```t```"_s;
    QTest::newRow("dots") << u"a.b"_s << u"c.d"_s << u"`c.d`"_s << u"`a.b`.`c.d`"_s;
    QTest::newRow("spaces") << u" my db"_s << u"order items "_s << u"`order items `"_s
                            << u"` my db`.`order items `"_s;
    // An empty database name is still written as an empty quoted name, ``, not left out, so
    // quoteTable always writes the database part and the dot.
    QTest::newRow("empty_database") << QString() << u"t"_s << u"`t`"_s << u"``.`t`"_s;
    QTest::newRow("injection") << u"d"_s << u"t`; DROP TABLE u; -- "_s
                               << u"`t``; DROP TABLE u; -- `"_s
                               << u"`d`.`t``; DROP TABLE u; -- `"_s;
}

void tst_SqlTextHelpers::quotedNames()
{
    QFETCH(QString, database);
    QFETCH(QString, table);
    QFETCH(QString, quotedTable);
    QFETCH(QString, quotedTableName);
    // quoteName wraps a single name, and quoteTable joins the quoted database and table with a
    // dot; both are checked against the same row.
    QCOMPARE(quoteName(table), quotedTable);
    QCOMPARE(quoteTable(database, table), quotedTableName);
}

// What a name between backticks stands for. A quoted name reads back to the name quoteName
// wrote it from.
void tst_SqlTextHelpers::unquotedNames_data()
{
    // The quotesBack column marks the rows where quoteName of the unquoted name must rebuild the
    // input exactly; it is false where the input is unclosed, bare or empty, since quoteName would
    // add quotes the input lacks.
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("quotesBack");
    QTest::newRow("plain") << u"`orders`"_s << u"orders"_s << true;
    QTest::newRow("doubled_backtick") << u"`a``b`"_s << u"a`b"_s << true;
    QTest::newRow("backticks_at_the_ends") << u"```t```"_s << u"`t`"_s << true;
    // Trace: the outer pair of the six backticks is removed, which leaves four, and each doubled
    // pair reads as one backtick, so the name is two backticks.
    QTest::newRow("only_backticks") << u"``````"_s << u"``"_s << true;
    QTest::newRow("empty_name") << u"``"_s << QString() << true;
    QTest::newRow("dot_and_blanks") << u"` my db.t `"_s << u" my db.t "_s << true;
    QTest::newRow("injection") << u"`t``; DROP TABLE u; -- `"_s << u"t`; DROP TABLE u; -- "_s
                               << true;
    QTest::newRow("not_latin") << u"`заказы`"_s << u"заказы"_s << true;
    // A quote left open runs to the end of the text, as the tokenizer reads it.
    QTest::newRow("unclosed") << u"`abc"_s << u"abc"_s << false;
    // The doubled backtick reads as one backtick in the name, and the text then ends with no
    // closing backtick; quoteName("a`") would write "`a```", so there is no round trip.
    QTest::newRow("unclosed_after_doubled") << u"`a``"_s << u"a`"_s << false;
    // An opening backtick with nothing after it gives an empty name.
    QTest::newRow("lone_backtick") << u"`"_s << QString() << false;
    // A bare name is the name as written.
    QTest::newRow("bare") << u"orders"_s << u"orders"_s << false;
    // Without an opening backtick nothing is halved: the doubled backticks stay as written.
    QTest::newRow("bare_with_doubled") << u"a``b"_s << u"a``b"_s << false;
    QTest::newRow("nothing") << QString() << QString() << false;
}

void tst_SqlTextHelpers::unquotedNames()
{
    QFETCH(QString, quoted);
    QFETCH(QString, name);
    QFETCH(bool, quotesBack);
    // The first check runs on every row; the round trip runs only where quotesBack is set.
    QCOMPARE(unquoteName(quoted), name);
    if (quotesBack)
        QCOMPARE(quoteName(name), quoted);
}

// The expected texts follow backslash escaping: an apostrophe is doubled rather than backslashed,
// a backslash is doubled, carriage return, line feed, tab, backspace and NUL become backslash
// sequences, and form feed, the other control characters, double quotes and non-ASCII text pass
// through unchanged.
void tst_SqlTextHelpers::escapeStringContents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("apostrophe_doubled") << u"O'Brien"_s << u"O''Brien"_s;
    QTest::newRow("backslash") << u"C:\\dir"_s << u"C:\\\\dir"_s;
    QTest::newRow("windows_line_end") << u"a\r\nb"_s << u"a\\r\\nb"_s;
    QTest::newRow("tab_backspace") << u"\t\b"_s << u"\\t\\b"_s;
    QTest::newRow("form_feed_unchanged") << u"a\fb"_s << u"a\fb"_s;
    QTest::newRow("nul") << QString(QChar(0)) << u"\\0"_s;
    // Only the control characters named in the other rows are rewritten; these three bytes go
    // through as they are.
    QTest::newRow("other_controls_unchanged") << u"\x01\x1a\x1f"_s << u"\x01\x1a\x1f"_s;
    QTest::newRow("double_quote_unchanged") << u"say \"hi\""_s << u"say \"hi\""_s;
    QTest::newRow("non_ascii_unchanged") << u"жж 😀"_s << u"жж 😀"_s;
    // Trace: the backslash is doubled first and then the apostrophe is doubled, so the text cannot
    // close the literal early whether or not the server honours backslash escapes.
    QTest::newRow("backslash_before_quote") << u"\\'"_s << u"\\\\''"_s;
}

void tst_SqlTextHelpers::escapeStringContents()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The same row is checked through three overloads, one returning a QString, one appending to a
    // QString and one appending UTF-8 bytes to a QByteArray, which must all produce the same
    // escaping.
    QCOMPARE(escapeSqlStringContents(text), expected);

    // Starting from a non-empty prefix checks that appending keeps what the target already holds
    // and escapes only the new text.
    QString appended = u"prefix"_s;
    appendEscapedSqlStringContents(appended, text);
    QCOMPARE(appended, u"prefix"_s + expected);

    QByteArray utf8 = "prefix";
    // The byte overload takes the UTF-8 form of the text and is compared against the UTF-8 form of
    // the expected text, so multi-byte characters must pass through byte for byte.
    appendEscapedSqlStringContents(utf8, text.toUtf8());
    QCOMPARE(utf8, "prefix" + expected.toUtf8());
}

// An invalid QVariant is the only value written as NULL: an empty QByteArray gives X'' and a null
// QString gives '', so empty values stay distinct from NULL in the output.
void tst_SqlTextHelpers::sqlLiteral_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QVariant() << u"NULL"_s;
    QTest::newRow("empty_bytes_not_null") << QVariant(QByteArray()) << u"X''"_s;
    // Bytes are written as X'...' with two upper-case hex digits per byte, so 0x0a and 0xff give
    // 0AFF, and a zero byte gives 00 rather than ending the data.
    QTest::newRow("bytes_hex_upper") << QVariant(QByteArray("\x0a\xff", 2)) << u"X'0AFF'"_s;
    QTest::newRow("bytes_with_zero") << QVariant(QByteArray("\0a", 2)) << u"X'0061'"_s;
    QTest::newRow("string_quote") << QVariant(u"it's"_s) << u"'it''s'"_s;
    // Text that looks like a number is still quoted, so it stays a string in SQL.
    QTest::newRow("string_number_quoted") << QVariant(u"12"_s) << u"'12'"_s;
    QTest::newRow("empty_string_not_null") << QVariant(QString()) << u"''"_s;
    // Text with a backslash or a control character goes as hex bytes with their character set:
    // such a literal means the same with and without NO_BACKSLASH_ESCAPES, and holds no raw
    // line break.
    QTest::newRow("string_injection")
        << QVariant(u"x\\'); DROP TABLE t; --"_s)
        << u"_utf8mb4 X'785C27293B2044524F50205441424C4520743B202D2D'"_s;
    // The hex digits after _utf8mb4 are the UTF-8 bytes of the text, two digits per byte; here
    // three characters give three bytes.
    QTest::newRow("string_backslash") << QVariant(u"C:\\"_s) << u"_utf8mb4 X'433A5C'"_s;
    QTest::newRow("string_newline") << QVariant(u"a\nb"_s) << u"_utf8mb4 X'610A62'"_s;
    QTest::newRow("string_nul") << QVariant(QString(QChar(0))) << u"_utf8mb4 X'00'"_s;
    QTest::newRow("string_tab") << QVariant(u"\t"_s) << u"_utf8mb4 X'09'"_s;
    // Non-ASCII characters and double quotes alone do not switch to hex; the text stays an
    // ordinary quoted literal.
    QTest::newRow("string_non_ascii_stays_text") << QVariant(u"жé 😀 \"x\""_s) << u"'жé 😀 \"x\"'"_s;
    // Integer types are written as plain decimal digits, including the extreme values of long
    // long, unsigned long long and uint, with no quotes.
    QTest::newRow("int") << QVariant(12) << u"12"_s;
    QTest::newRow("longlong_min") << QVariant(std::numeric_limits<qlonglong>::min())
                                  << u"-9223372036854775808"_s;
    QTest::newRow("ulonglong_max")
        << QVariant(std::numeric_limits<qulonglong>::max()) << u"18446744073709551615"_s;
    QTest::newRow("uint_max") << QVariant(std::numeric_limits<uint>::max()) << u"4294967295"_s;
    QTest::newRow("short") << QVariant::fromValue<short>(-5) << u"-5"_s;
    QTest::newRow("ushort") << QVariant::fromValue<ushort>(65535) << u"65535"_s;
    // A char is written as its character code, so ';' gives 59, which keeps a punctuation
    // character from entering the SQL text.
    QTest::newRow("char_as_number") << QVariant::fromValue<char>(';') << u"59"_s;
    // A long is expected to come out quoted as text, unlike int, short and the long long types
    // above.
    QTest::newRow("long_quoted") << QVariant::fromValue<long>(5) << u"'5'"_s;
    // Booleans are written as 1 and 0.
    QTest::newRow("true") << QVariant(true) << u"1"_s;
    QTest::newRow("false") << QVariant(false) << u"0"_s;
    // Floating values use the shortest form that reads back to the same value: 0.1 stays 0.1, the
    // largest double keeps all seventeen significant digits, and large or tiny values use an
    // exponent.
    QTest::newRow("double_short_form") << QVariant(0.1) << u"0.1"_s;
    QTest::newRow("double_max") << QVariant(std::numeric_limits<double>::max())
                                << u"1.7976931348623157e+308"_s;
    QTest::newRow("double_tiny") << QVariant(-2.5e-300) << u"-2.5e-300"_s;
    // A float is printed from its own precision, so 3.14f gives 3.14 rather than the longer digits
    // of the same value widened to double.
    QTest::newRow("float_short_form") << QVariant(3.14f) << u"3.14"_s;
    // Date-times, dates and times are quoted, and milliseconds are dropped rather than rounded:
    // 23:59:58.123 gives 23:59:58, and 07:05:03.999 gives 07:05:03.
    QTest::newRow("datetime_drops_ms")
        << QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123)))
        << u"'2024-02-29 23:59:58'"_s;
    QTest::newRow("date") << QVariant(QDate(1000, 1, 1)) << u"'1000-01-01'"_s;
    QTest::newRow("time") << QVariant(QTime(7, 5, 3, 999)) << u"'07:05:03'"_s;
}

void tst_SqlTextHelpers::sqlLiteral()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    // toSqlLiteral builds the literal for one value, and each row compares it with the expected
    // SQL text.
    QCOMPARE(toSqlLiteral(value), expected);
}

// The UTF-8 form reads its text eight bytes at a time: every ASCII character, at every place
// in and around a word of eight, and beside multi-byte characters, must give the literal that
// the text form gives.
void tst_SqlTextHelpers::utf8TextLiteralMatchesTextForm()
{
    // The bases are seventeen ASCII letters (two eight-byte words and one more byte), two-byte
    // Cyrillic letters in UTF-8, and four-byte emoji, so each inserted character lands at a
    // different offset within a word.
    for (const QString &base : {u"abcdefghijklmnopq"_s, u"жжжжжжжжж"_s, u"😀😀😀😀😀"_s}) {
        // The insert point runs over every QChar index up to and including the end; for the emoji
        // base some points fall between the two UTF-16 units of a character, and since both sides
        // go through toUtf8 they get the same conversion.
        for (int at = 0; at <= base.size(); ++at) {
            // All 128 ASCII codes are tried, NUL and the controls included, so each point where
            // the text form switches between a quoted literal and hex is reached in the byte form
            // too.
            for (char16_t c = 0; c < 0x80; ++c) {
                const QString text = QString(base).insert(at, QChar(c));
                QString expected;
                // The QString overload is the reference; the QByteArray overload reads UTF-8
                // bytes, and its output must equal the reference encoded as UTF-8.
                appendSqlTextLiteral(expected, text);
                QByteArray literal;
                appendSqlTextLiteral(literal, text.toUtf8());
                QCOMPARE(literal, expected.toUtf8());
            }
        }
    }
}

// Each expected statement has its delimiter removed and its ends trimmed; empty statements produce
// no entry; plain comments are removed and executable comments kept verbatim.
void tst_SqlTextHelpers::splitStatements_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<QString>>("expected");
    using L = QList<QString>;

    QTest::newRow("two") << u"SELECT 1; SELECT 2"_s << L{u"SELECT 1"_s, u"SELECT 2"_s};
    QTest::newRow("no_final_semicolon") << u"  SELECT 1  "_s << L{u"SELECT 1"_s};
    QTest::newRow("only_semicolons") << u";;\n;"_s << L{};
    QTest::newRow("empty") << QString() << L{};
    QTest::newRow("semicolon_in_apostrophe_string")
        << u"SELECT 'a;b'; SELECT 2"_s << L{u"SELECT 'a;b'"_s, u"SELECT 2"_s};
    QTest::newRow("semicolon_in_double_quote_string")
        << u"SELECT \"a;b\";"_s << L{u"SELECT \"a;b\""_s};
    QTest::newRow("semicolon_in_backtick_name")
        << u"SELECT `a;b` FROM t;x"_s << L{u"SELECT `a;b` FROM t"_s, u"x"_s};
    QTest::newRow("backslash_escaped_apostrophe")
        << u"SELECT 'a\\';b'; SELECT 2"_s << L{u"SELECT 'a\\';b'"_s, u"SELECT 2"_s};
    QTest::newRow("doubled_apostrophe")
        << u"SELECT 'a'';b'; SELECT 2"_s << L{u"SELECT 'a'';b'"_s, u"SELECT 2"_s};
    QTest::newRow("backslash_plain_in_backticks")
        << u"SELECT `a\\`; SELECT 2"_s << L{u"SELECT `a\\`"_s, u"SELECT 2"_s};
    // A dash comment is removed up to its line end, and the line end stays, so the words on either
    // side never join.
    QTest::newRow("dash_comment_keeps_line_end")
        << u"SELECT 1 -- a;b\nFROM t;"_s << L{u"SELECT 1 \nFROM t"_s};
    QTest::newRow("dash_comment_crlf")
        << u"SELECT 1 -- c\r\nFROM t"_s << L{u"SELECT 1 \r\nFROM t"_s};
    // The comment is cut from the dashes onward even with no blank before them; what ends the
    // comment is the line end, which stays and keeps a and FROM apart.
    QTest::newRow("dash_comment_never_joins_tokens")
        << u"SELECT a-- note\nFROM t"_s << L{u"SELECT a\nFROM t"_s};
    QTest::newRow("dash_tab_is_comment") << u"SELECT 1 --\tx;\n"_s << L{u"SELECT 1"_s};
    QTest::newRow("dashes_at_end") << u"SELECT 1 --"_s << L{u"SELECT 1"_s};
    // With no blank or control after them, the two dashes are minus signs, so the statement keeps
    // them and the semicolon after 1 splits it.
    QTest::newRow("double_minus_is_arithmetic")
        << u"UPDATE t SET a=a--1; SELECT 2"_s << L{u"UPDATE t SET a=a--1"_s, u"SELECT 2"_s};
    QTest::newRow("hash_comment_never_joins_tokens")
        << u"SELECT a# x;y\nFROM t"_s << L{u"SELECT a\nFROM t"_s};
    // Trace: the space before the comment, one space in place of the comment and the space after
    // it give three spaces between SELECT and 1.
    QTest::newRow("block_comment") << u"SELECT /* a;b */ 1;"_s << L{u"SELECT   1"_s};
    // A removed block comment leaves one space, so SELECT and 1 stay two tokens.
    QTest::newRow("block_comment_never_joins_tokens") << u"SELECT/*c*/1"_s << L{u"SELECT 1"_s};
    QTest::newRow("comment_only") << u"-- just a note\n/* and more */"_s << L{};
    // Executable comments are SQL to the server, so they are kept whole in the statement text.
    QTest::newRow("versioned_comment_kept")
        << u"/*!40101 SET NAMES utf8 */;"_s << L{u"/*!40101 SET NAMES utf8 */"_s};
    // The second comment is not followed by a delimiter, so it and the SELECT on the next line
    // form one statement.
    QTest::newRow("mariadb_executable_comment_kept")
        << u"/*M!100100 SET @a = 1 */;\n/*M!999999\\- enable the sandbox mode */\nSELECT 1"_s
        << L{u"/*M!100100 SET @a = 1 */"_s,
             u"/*M!999999\\- enable the sandbox mode */\nSELECT 1"_s};
    // A semicolon inside an executable comment is part of its SQL and does not end the statement.
    QTest::newRow("mariadb_executable_comment_semicolon_inside")
        << u"SELECT 1 /*M! ; 2 */;SELECT 3"_s << L{u"SELECT 1 /*M! ; 2 */"_s, u"SELECT 3"_s};
    QTest::newRow("versioned_comment_semicolon_inside")
        << u"/*!50003 a; b */ ;SELECT 1"_s << L{u"/*!50003 a; b */"_s, u"SELECT 1"_s};
    // The server reads an executable comment's text as SQL: its strings and line comments hold a
    // "*/" as text, and a string left open runs on, as it does anywhere.
    QTest::newRow("versioned_comment_end_in_a_string")
        << u"/*!40101 SET @b = '*/' */;SELECT 1"_s
        << L{u"/*!40101 SET @b = '*/' */"_s, u"SELECT 1"_s};
    QTest::newRow("versioned_comment_end_in_a_line_comment")
        << u"/*!40101 SELECT 1 -- x */\n, 2 */;SELECT 3"_s
        << L{u"/*!40101 SELECT 1 -- x */\n, 2 */"_s, u"SELECT 3"_s};
    QTest::newRow("versioned_comment_string_left_open")
        << u"/*!50003 a; 'b */ ;SELECT 1"_s << L{u"/*!50003 a; 'b */ ;SELECT 1"_s};
    // A block comment with no end runs to the end of the script, so only the statement before it
    // remains.
    QTest::newRow("unterminated_block_comment")
        << u"SELECT 1; /* x; SELECT 2"_s << L{u"SELECT 1"_s};
    // A string with no closing quote runs to the end of the script, so the semicolons after it
    // split nothing.
    QTest::newRow("unterminated_string")
        << u"SELECT 'a; SELECT 2; SELECT 3"_s << L{u"SELECT 'a; SELECT 2; SELECT 3"_s};
    // DELIMITER lines change the delimiter and are not emitted as statements; under ";;" the
    // semicolons inside the procedure body stay in it until "DELIMITER ;" restores the usual one.
    QTest::newRow("delimiter_double_semicolon")
        << u"DELIMITER ;;\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END;;\n"
           "DELIMITER ;\nCALL p();"_s
        << L{u"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END"_s, u"CALL p()"_s};
    // The keyword is accepted in lower case, and the blank before the "$$" delimiter is trimmed
    // from the statement.
    QTest::newRow("delimiter_dollars_lower_case")
        << u"delimiter $$\nCREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET "
           "NEW.a = 1; END $$\ndelimiter ;\nSELECT 1;"_s
        << L{u"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; END"_s,
             u"SELECT 1"_s};
    // A DELIMITER line is recognized after a finished statement and a comment line, and the new
    // delimiter then applies to the next statement.
    QTest::newRow("delimiter_after_comment_and_statement")
        << u"SELECT 0; -- setup\nDELIMITER //\nSELECT 1; SELECT 2//SELECT 3"_s
        << L{u"SELECT 0"_s, u"SELECT 1; SELECT 2"_s, u"SELECT 3"_s};
    QTest::newRow("versioned_trigger_between_delimiters")
        << u"/*!50003 SET sql_mode = '' */ ;\nDELIMITER ;;\n/*!50003 CREATE*/ /*!50003 TRIGGER "
           "tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; SET NEW.b = 2; END */;;\n"
           "DELIMITER ;\nSELECT 1;"_s
        << L{u"/*!50003 SET sql_mode = '' */"_s,
             u"/*!50003 CREATE*/ /*!50003 TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET "
             "NEW.a = 1; SET NEW.b = 2; END */"_s,
             u"SELECT 1"_s};
    // Delimiter text inside a string is data and does not end the statement.
    QTest::newRow("custom_delimiter_inside_string")
        << u"DELIMITER $$\nSELECT '$$'$$"_s << L{u"SELECT '$$'"_s};
    // The word DELIMITER is a command only at the start of a statement, not inside a string or as
    // a column name.
    QTest::newRow("delimiter_text_in_string_is_data")
        << u"SELECT 'DELIMITER $$'; SELECT 1"_s << L{u"SELECT 'DELIMITER $$'"_s, u"SELECT 1"_s};
    QTest::newRow("delimiter_word_as_name")
        << u"SELECT delimiter FROM t; SELECT 1"_s << L{u"SELECT delimiter FROM t"_s, u"SELECT 1"_s};
    // The client reads USE as a line of its own: it needs no delimiter.
    QTest::newRow("use_line_without_delimiter")
        << u"USE dl\nCREATE PROCEDURE p() SELECT 1;\nuse `d;b` -- note\r\nSELECT 2;"_s
        << L{u"USE dl"_s, u"CREATE PROCEDURE p() SELECT 1"_s, u"use `d;b`"_s, u"SELECT 2"_s};
    // A USE statement may still end with the usual delimiter, and a tab may follow the keyword.
    QTest::newRow("use_with_delimiter")
        << u"use dl; SELECT 1; USE\tdl;SELECT 2"_s
        << L{u"use dl"_s, u"SELECT 1"_s, u"USE\tdl"_s, u"SELECT 2"_s};
    // When the name is not on the USE line, the line end does not end the statement; it runs on to
    // the delimiter and keeps its line break.
    QTest::newRow("use_name_on_the_next_line")
        << u"USE\n  dl;\nSELECT 1"_s << L{u"USE\n  dl"_s, u"SELECT 1"_s};
    // The delimiter here is the whole word "||;", so "||" alone is ordinary text: the USE line
    // ends at its line end and keeps it, and the next statement ends at "||;".
    QTest::newRow("use_line_under_another_delimiter")
        << u"delimiter ||;\nuse dl||\nCREATE TABLE t (a INT)||;"_s
        << L{u"use dl||"_s, u"CREATE TABLE t (a INT)"_s};
    // A use that is an alias or part of a longer word starts no USE line, so the line ends do not
    // split these statements.
    QTest::newRow("use_word_inside_a_statement")
        << u"SELECT 1 AS use\nFROM t; username\n= 1;"_s
        << L{u"SELECT 1 AS use\nFROM t"_s, u"username\n= 1"_s};
}

void tst_SqlTextHelpers::splitStatements()
{
    QFETCH(QString, script);
    QFETCH(QList<QString>, expected);
    // splitSqlStatements takes the whole script at once; the byte splitter is checked against the
    // same rows in splitBytesInParts.
    QCOMPARE(splitSqlStatements(script), expected);
}

void tst_SqlTextHelpers::splitBytesInParts_data()
{
    // The byte-path test reuses every row of the text-path table, so both splitters must produce
    // the same statements.
    splitStatements_data();
}

// A script read from a file is split as bytes, as its parts come: whatever the parts, the
// statements are those of the whole text.
void tst_SqlTextHelpers::splitBytesInParts()
{
    QFETCH(QString, script);
    QFETCH(QList<QString>, expected);
    QList<QByteArray> expectedBytes;
    for (const QString &statement : std::as_const(expected))
        expectedBytes.append(statement.toUtf8());
    const QByteArray bytes = script.toUtf8();
    // Parts of 1, 2, 3 and 7 bytes cut tokens, delimiters, comments and multi-byte characters at
    // every kind of point; 4096 holds each script here in one part.
    for (const qsizetype part : {1, 2, 3, 7, 4096}) {
        ScriptBytesSplitter splitter;
        QList<QByteArray> statements;
        QByteArray pending;
        qsizetype fed = 0;
        for (bool atEnd = false; !atEnd;) {
            // pending holds the bytes not yet consumed, and the next part is added to its end.
            pending += bytes.mid(fed, part);
            // fed is clamped to the script size so the last short part stops at the end.
            fed = qMin(fed + part, bytes.size());
            // atEnd is set on the call with the last part, which lets the splitter emit a final
            // statement that has no delimiter; for an empty script the first call already has it
            // set.
            atEnd = fed == bytes.size();
            // split returns how many bytes from the front of pending it used, so the caller
            // removes exactly those and keeps the rest for the next call.
            pending.remove(0, splitter.split(pending, atEnd, statements));
        }
        // After the final call nothing may be left unconsumed.
        QVERIFY2(pending.isEmpty(), qPrintable(u"parts of %1"_s.arg(part)));
        QCOMPARE(statements, expectedBytes);
    }
}

void tst_SqlTextHelpers::statementEnds_data()
{
    // Each end is the byte offset just past a statement's delimiter, or the point where the
    // statement text stops when there is none; empty statements, blanks and comments produce no
    // end.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QList<qsizetype>>("ends");
    using E = QList<qsizetype>;
    // Trace: "SELECT 1;" is nine bytes, so it ends at 9; the second starts after the line feed at
    // 10 and ends at 19.
    QTest::newRow("statements_and_line_ends") << QByteArray("SELECT 1;\nSELECT 2;\n") << E{9, 19};
    QTest::newRow("last_without_delimiter") << QByteArray("SELECT 1;\nSELECT 2") << E{9, 18};
    QTest::newRow("blanks_and_comment_after_the_last")
        << QByteArray("SELECT 1;  -- done\n\n") << E{9};
    QTest::newRow("comments_around_and_inside")
        << QByteArray("-- head\nSELECT /* ; */ 1; # tail ;\nSELECT 2;") << E{25, 44};
    QTest::newRow("delimiter_lines")
        << QByteArray("DELIMITER $$\nSELECT 1$$\nSELECT 2; SELECT 3$$\nDELIMITER ;\nSELECT 4;")
        << E{23, 44, 66};
    // Trace: the two leading empty statements give no end, and the delimiter after SELECT 1 sits
    // at index 10, so the one end is 11.
    QTest::newRow("empty_statements") << QByteArray(";;SELECT 1;;") << E{11};
    QTest::newRow("delimiter_in_string") << QByteArray("SELECT ';';SELECT 2;") << E{11, 20};
    QTest::newRow("executable_comment")
        << QByteArray("/*!40101 SET a=1 */;\nSELECT 1;") << E{20, 30};
    // A USE line ends at 6, just before its line feed, which belongs to no statement.
    QTest::newRow("use_line") << QByteArray("USE dl\nSELECT 1;") << E{6, 16};
}

// Where each statement ends in the script, just past its delimiter: the same whatever the
// parts the script arrives in, and the same for the text in memory.
void tst_SqlTextHelpers::statementEnds()
{
    QFETCH(QByteArray, script);
    QFETCH(QList<qsizetype>, ends);
    for (const qsizetype part : {1, 2, 3, 7, 4096}) {
        ScriptBytesSplitter splitter;
        QList<QByteArray> statements;
        QList<qsizetype> found;
        QByteArray pending;
        // split reports ends relative to the front of pending, so adding consumed turns each one
        // into an offset in the whole script.
        qsizetype consumed = 0; // where `pending` starts in the script
        for (bool atEnd = false; !atEnd;) {
            // The next part starts right after everything already read, that is, after consumed
            // bytes plus what pending still holds.
            pending += script.mid(consumed + pending.size(), part);
            atEnd = consumed + pending.size() == script.size();
            QList<qsizetype> partEnds;
            const qsizetype taken = splitter.split(pending, atEnd, statements, &partEnds);
            for (const qsizetype end : std::as_const(partEnds))
                found.append(consumed + end);
            pending.remove(0, taken);
            consumed += taken;
        }
        // Prints the part size before the compare fails, since QCOMPARE cannot show which loop
        // pass it was in.
        if (found != ends)
            qInfo("in parts of %lld bytes", qlonglong(part));
        QCOMPARE(found, ends);
        // One statement must come with each end.
        QCOMPARE(statements.size(), ends.size());
    }
    StatementSplitter text;
    QList<QString> statements;
    QList<qsizetype> found;
    // fromLatin1 gives one QChar per byte, so the text splitter's offsets, counted in characters,
    // can be compared with the byte offsets directly.
    text.split(QString::fromLatin1(script), true, statements, &found);
    QCOMPARE(found, ends);
}

void tst_SqlTextHelpers::splitUnderSessionQuoting_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("backslashEscapes");
    QTest::addColumn<bool>("doubleQuotedNames");
    QTest::addColumn<QList<QString>>("expected");
    using L = QList<QString>;
    // The same script is read two ways below, with and without backslash escapes.
    const QString paths = u"INSERT INTO p VALUES ('C:\\');\nSELECT 'a /* b';\nSELECT 'c */ d'"_s;
    QTest::newRow("no_backslash_escapes")
        << paths << false << false
        << L{u"INSERT INTO p VALUES ('C:\\')"_s, u"SELECT 'a /* b'"_s, u"SELECT 'c */ d'"_s};
    QTest::newRow("backslash_escapes")
        << paths << true << false << L{u"INSERT INTO p VALUES ('C:\\');\nSELECT 'a   d'"_s};
    // The session quoting also applies inside an executable comment: the backslash does not escape
    // the closing apostrophe there.
    QTest::newRow("no_backslash_escapes_in_a_versioned_comment")
        << u"/*!40101 SET @p = 'C:\\' */;SELECT 2"_s << false << false
        << L{u"/*!40101 SET @p = 'C:\\' */"_s, u"SELECT 2"_s};
    // Under no backslash escapes the string closes after the backslash, so the DELIMITER line
    // after it is still seen as a command.
    QTest::newRow("delimiter_line_after_a_string")
        << u"SELECT 'C:\\';\nDELIMITER //\nSELECT 1; SELECT '\\'//"_s << false << false
        << L{u"SELECT 'C:\\'"_s, u"SELECT 1; SELECT '\\'"_s};
    // Under ANSI quotes "a\" is a quoted name, in which a backslash is an ordinary character, so
    // the name ends at the second double quote even though backslash escapes are on.
    QTest::newRow("ansi_quotes") << u"SELECT \"a\\\"; SELECT 2"_s << true << true
                                 << L{u"SELECT \"a\\\""_s, u"SELECT 2"_s};
}

// Strings and quoted names are read as the session that runs the statements reads them: under
// NO_BACKSLASH_ESCAPES a backslash is an ordinary character, under ANSI_QUOTES "..." is a name.
void tst_SqlTextHelpers::splitUnderSessionQuoting()
{
    QFETCH(QString, script);
    QFETCH(bool, backslashEscapes);
    QFETCH(bool, doubleQuotedNames);
    QFETCH(QList<QString>, expected);
    // The first brace value sets backslash escapes and the second double-quoted names, in that
    // order.
    const SqlQuoting quoting{backslashEscapes, doubleQuotedNames};
    StatementSplitter text;
    // Both splitters get the same quoting and the whole script in one call with atEnd set; the
    // byte result is decoded from UTF-8 so the two can be compared with one list.
    text.setQuoting(quoting);
    QList<QString> statements;
    text.split(script, true, statements);
    QCOMPARE(statements, expected);
    ScriptBytesSplitter bytes;
    bytes.setQuoting(quoting);
    QList<QByteArray> found;
    bytes.split(script.toUtf8(), true, found);
    QList<QString> decoded;
    for (const QByteArray &statement : std::as_const(found))
        decoded.append(QString::fromUtf8(statement));
    QCOMPARE(decoded, expected);
}

void tst_SqlTextHelpers::splitInClientCharset_data()
{
    // The charset is kept as an int in the table and turned back into the enum when the row is
    // run.
    QTest::addColumn<int>("charset");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QList<QByteArray>>("expected");
    using L = QList<QByteArray>;
    using Charset = SqlQuoting::Charset;
    // ソ (83 5C), 形 (8C 60) and ポ (83 7C) in Shift-JIS: a backslash, a backtick and a "|" as
    // their second byte.
    QTest::newRow("sjis_backslash_in_a_string")
        << int(Charset::Sjis) << QByteArray("INSERT INTO t VALUES ('\x83\x5c');SELECT 2;")
        << L{"INSERT INTO t VALUES ('\x83\x5c')", "SELECT 2"};
    // The comment markers inside the strings stay text, and the block comment after them is
    // removed along with the apostrophe it holds, leaving spaces.
    QTest::newRow("sjis_comment_markers_in_strings")
        << int(Charset::Sjis)
        << QByteArray("SELECT CONCAT('\x83\x5c', ' /* ', ' */ ', /*'*/ 'z');SELECT 2")
        << L{"SELECT CONCAT('\x83\x5c', ' /* ', ' */ ',   'z')", "SELECT 2"};
    // The character's second byte does not escape anything, but the backslash that follows it
    // does, so \' stays in the string and the statement ends at the next apostrophe and semicolon.
    QTest::newRow("sjis_escape_after_a_character")
        << int(Charset::Sjis) << QByteArray("SELECT '\x83\x5c\\';';SELECT 2")
        << L{"SELECT '\x83\x5c\\';'", "SELECT 2"};
    QTest::newRow("sjis_backtick_in_a_name")
        << int(Charset::Sjis) << QByteArray("CREATE TABLE `\x8c\x60` (i INT);SELECT '`;'")
        << L{"CREATE TABLE `\x8c\x60` (i INT)", "SELECT '`;'"};
    // Under "|" as the delimiter, a character whose second byte reads as "|" does not end the
    // statement.
    QTest::newRow("sjis_delimiter_byte_in_a_name")
        << int(Charset::Sjis) << QByteArray("DELIMITER |\nSELECT 1 AS \x83\x7c|SELECT 2|")
        << L{"SELECT 1 AS \x83\x7c", "SELECT 2"};
    // A first byte that no second byte follows is a character of its own.
    QTest::newRow("sjis_first_byte_alone")
        << int(Charset::Sjis) << QByteArray("SELECT '\x83';SELECT '\x83 \\';'")
        << L{"SELECT '\x83'", "SELECT '\x83 \\';'"};
    // 功 (A5 5C) in Big5, 乗 (81 5C) in GBK; 0x81 starts no Big5 character.
    QTest::newRow("big5_backslash_in_a_string")
        << int(Charset::Big5) << QByteArray("SELECT '\xa5\x5c';SELECT '\x81\\';'")
        << L{"SELECT '\xa5\x5c'", "SELECT '\x81\\';'"};
    QTest::newRow("gbk_backslash_in_a_string")
        << int(Charset::Gbk) << QByteArray("SELECT '\x81\x5c', \"\x81\x5c\";SELECT 2")
        << L{"SELECT '\x81\x5c', \"\x81\x5c\"", "SELECT 2"};
    // UTF-8: its later bytes are never ASCII, and a backslash after one escapes.
    QTest::newRow("utf8_backslash_after_a_character")
        << int(Charset::AsciiSafe) << QByteArray("SELECT '\xe3\x82\xbd\\';';SELECT 2")
        << L{"SELECT '\xe3\x82\xbd\\';'", "SELECT 2"};
}

// A script's bytes are read in its session's client character set, as the server reads them: in
// Shift-JIS, Big5 and GBK the second byte of a character is part of it, whatever ASCII sign it
// reads as alone. The same whatever the parts the script arrives in, a part that ends between the
// two bytes of a character included.
void tst_SqlTextHelpers::splitInClientCharset()
{
    QFETCH(int, charset);
    QFETCH(QByteArray, script);
    QFETCH(QList<QByteArray>, expected);
    SqlQuoting quoting;
    quoting.charset = SqlQuoting::Charset(charset);
    // A one-byte part cuts every two-byte character between its bytes, so the splitter must carry
    // a first byte over to the next call.
    for (const qsizetype part : {1, 2, 3, 4096}) {
        ScriptBytesSplitter splitter;
        splitter.setQuoting(quoting);
        QList<QByteArray> statements;
        QByteArray pending;
        qsizetype fed = 0;
        for (bool atEnd = false; !atEnd;) {
            pending += script.mid(fed, part);
            fed = qMin(fed + part, script.size());
            atEnd = fed == script.size();
            // The same pending-buffer loop as in splitBytesInParts: unconsumed bytes stay at the
            // front of pending and the final call sets atEnd.
            pending.remove(0, splitter.split(pending, atEnd, statements));
        }
        if (statements != expected)
            qInfo("in parts of %lld bytes", qlonglong(part));
        QCOMPARE(statements, expected);
    }
}

void tst_SqlTextHelpers::tokens_data()
{
    QTest::addColumn<QString>("text");
    // Each token is written as its kind letter, a colon and its text, and the tokens are joined by
    // single spaces.
    QTest::addColumn<QString>("expected"); // kind letter and text of each token
    QTest::newRow("statement") << u"SELECT a,b FROM t1"_s << u"W:SELECT W:a ;:, W:b W:FROM W:t1"_s;
    QTest::newRow("strings_and_names")
        << u"'it''s' \"a\\\"b\" `we``ird`"_s << u"S:'it''s' S:\"a\\\"b\" Q:`we``ird`"_s;
    QTest::newRow("comments_dropped") << u"a -- x\nb # y\nc /* z */ d"_s << u"W:a W:b W:c W:d"_s;
    // With no blank after them, the dashes are two minus tokens, as in the splitter.
    QTest::newRow("dashes_without_blank_are_minus") << u"1--2"_s << u"N:1 ;:- ;:- N:2"_s;
    // The markers of an executable comment are dropped, but the SQL inside it is tokenized like
    // any other text.
    QTest::newRow("versioned_comment_text_kept") << u"/*!40101 SET x */ y"_s << u"W:SET W:x W:y"_s;
    QTest::newRow("mariadb_comment_text_kept") << u"/*M!100100 SET x */ y"_s << u"W:SET W:x W:y"_s;
    // A digit run followed by letters, or an exponent with no digits after it, is a word rather
    // than a number.
    QTest::newRow("numbers_and_names_with_digits")
        << u"3.14 1e5 1e 2abc x$1"_s << u"N:3.14 N:1e5 W:1e W:2abc W:x$1"_s;
    // A user or system variable is one token, dots included, and := is two punctuation tokens.
    QTest::newRow("variables") << u"@x := @@session.y"_s << u"V:@x ;:: ;:= V:@@session.y"_s;
    QTest::newRow("unclosed_quote_runs_to_end") << u"a 'b c"_s << u"W:a S:'b c"_s;
    QTest::newRow("keyword_in_string_is_string") << u"'LIMIT 1'"_s << u"S:'LIMIT 1'"_s;
}

void tst_SqlTextHelpers::tokens()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The letters stand for the token kinds in their order from zero, since the kind is used
    // directly as the index.
    static const char kinds[] = {'W', 'N', 'S', 'Q', 'V', ';'};
    QStringList described;
    for (const SqlToken &token : tokenizeSql(text)) {
        // start and length are QChar indices into the original text, so mid gives the token's text
        // as written.
        described.append(QLatin1Char(kinds[int(token.kind)]) + u':' +
                         text.mid(token.start, token.length));
    }
    QCOMPARE(described.join(u' '), expected);
}

void tst_SqlTextHelpers::parameterPositions_data()
{
    // Positions are QChar indices of each ? that is a parameter; a ? inside a quoted name, a
    // string or a plain comment is not counted.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QList<qsizetype>>("positions");
    QTest::newRow("none") << u"SELECT 1"_s << QList<qsizetype>();
    // Trace: in "a = ? AND b = ?" the marks stand at indices 4 and 14.
    QTest::newRow("plain") << u"a = ? AND b = ?"_s << QList<qsizetype>{4, 14};
    QTest::newRow("glued") << u"(?,?)"_s << QList<qsizetype>{1, 3};
    QTest::newRow("in_quoted_name") << u"UPDATE `ge?n` SET `a?b` = ?"_s << QList<qsizetype>{26};
    QTest::newRow("in_single_quoted_string") << u"'?' = ?"_s << QList<qsizetype>{6};
    // The backslash keeps the double-quoted string open past its escaped quote, so only the ? at
    // index 9, after the string closes, counts.
    QTest::newRow("in_double_quoted_string") << u"\"?\\\"?\" = ?"_s << QList<qsizetype>{9};
    // The line comment hides its ?, and the line end ends the comment, so the ? on the next line
    // at index 7 counts.
    QTest::newRow("in_line_comment") << u"? -- ?\n?"_s << QList<qsizetype>{0, 7};
    QTest::newRow("in_hash_comment") << u"? # ?\n?"_s << QList<qsizetype>{0, 6};
    QTest::newRow("in_block_comment") << u"/* ? */ ?"_s << QList<qsizetype>{8};
    // The text of an executable comment is SQL, so a ? inside it is a parameter.
    QTest::newRow("in_executable_comment_counts") << u"/*!50000 ? */"_s << QList<qsizetype>{9};
    // Trace: the name, string and comment marks are skipped, and the one parameter is the ? at
    // index 42, right after "VALUES (".
    QTest::newRow("mixed") << u"INSERT INTO `d?b`.`t?` (`a?b`, c) VALUES (?, '?') /* ? */ -- ?"_s
                           << QList<qsizetype>{42};
}

void tst_SqlTextHelpers::parameterPositions()
{
    QFETCH(QString, statement);
    QFETCH(QList<qsizetype>, positions);
    // sqlParameterPositions returns the positions in order of appearance.
    QCOMPARE(sqlParameterPositions(statement), positions);
}

void tst_SqlTextHelpers::executableStatement_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("expected");
    // Text that is empty, blank or only plain comments is not worth sending to the server; an
    // executable comment is.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("blanks") << u" \n\t "_s << false;
    QTest::newRow("plain_comment") << u" /* note */ "_s << false;
    QTest::newRow("versioned_comment") << u"/*!40101 SET x=1 */"_s << true;
    QTest::newRow("mariadb_executable_comment") << u"/*M!100101 SET x=1 */"_s << true;
    QTest::newRow("plain_comment_starting_with_m") << u"/*M note */"_s << false;
    QTest::newRow("dash_comment_line") << u"-- note"_s << true;
    QTest::newRow("select") << u"SELECT 1"_s << true;
}

void tst_SqlTextHelpers::executableStatement()
{
    QFETCH(QString, statement);
    QFETCH(bool, expected);
    QCOMPARE(isExecutableSqlStatement(statement), expected);
}

void tst_SqlTextHelpers::tuningStatement_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("expected");
    // Statements that set max_allowed_packet, plainly or inside an executable comment with or
    // without a number, count as tuning statements.
    QTest::newRow("set_global_upper") << u"SET GLOBAL MAX_ALLOWED_PACKET=1073741824"_s << true;
    QTest::newRow("versioned_set")
        << u"/*!40101 SET @OLD_MAX_ALLOWED_PACKET=@@MAX_ALLOWED_PACKET */"_s << true;
    QTest::newRow("versioned_no_number") << u"/*! set max_allowed_packet=1 */"_s << true;
    QTest::newRow("mariadb_versioned_set")
        << u"/*M!100100 SET GLOBAL max_allowed_packet=1 */"_s << true;
    // Mentioning the variable in a string or in another kind of statement does not count.
    QTest::newRow("insert_mentioning_it")
        << u"INSERT INTO notes VALUES ('raise max_allowed_packet')"_s << false;
    QTest::newRow("update_mentioning_it") << u"UPDATE t SET note = 'max_allowed_packet'"_s << false;
    QTest::newRow("other_set") << u"SET NAMES utf8mb4"_s << false;
    // SETX is not the keyword SET, so the word must match whole.
    QTest::newRow("word_starting_with_set") << u"SETX max_allowed_packet"_s << false;
}

void tst_SqlTextHelpers::tuningStatement()
{
    QFETCH(QString, statement);
    QFETCH(bool, expected);
    QCOMPARE(isSkippableDumpTuningStatement(statement), expected);
}

// Statements acting on a whole database, as users and dump tools write them: left out of a
// script run (`skip`), and among those the drops (`drop`), which are counted apart.
void tst_SqlTextHelpers::databaseSwitchStatement_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<bool>("drop");
    QTest::newRow("use_lower_backticks") << u"use `shop`;"_s << true << false;
    // USE alone counts, and so does USE followed by a backtick, a tab, a line break, or a comment
    // and CRLF.
    QTest::newRow("use_alone") << u"USE"_s << true << false;
    QTest::newRow("use_backtick_glued") << u"USE`shop`"_s << true << false;
    QTest::newRow("use_tab") << u"USE\tshop"_s << true << false;
    QTest::newRow("use_line_break") << u"USE\nshop"_s << true << false;
    QTest::newRow("use_crlf_after_comment") << u"USE/* here */\r\nshop"_s << true << false;
    // CREATE DATABASE and CREATE SCHEMA count with or without IF NOT EXISTS or OR REPLACE, and
    // with the executable comments dump tools put around parts of it; these are skipped but are
    // not drops.
    QTest::newRow("create_database") << u"CREATE DATABASE IF NOT EXISTS x"_s << true << false;
    QTest::newRow("create_database_dump_tool")
        << u"CREATE DATABASE /*!32312 IF NOT EXISTS*/ `shop` /*!40100 DEFAULT CHARACTER SET "
           "utf8mb4 */"_s
        << true << false;
    QTest::newRow("create_schema") << u"CREATE SCHEMA x"_s << true << false;
    QTest::newRow("create_or_replace_database")
        << u"create or replace database x"_s << true << false;
    // DROP DATABASE and DROP SCHEMA set both columns, also when a line break separates the words
    // or the whole statement is inside an executable comment.
    QTest::newRow("drop_database") << u"DROP DATABASE IF EXISTS t"_s << true << true;
    QTest::newRow("drop_schema_line_break") << u"drop\nschema `t`;"_s << true << true;
    QTest::newRow("versioned_drop_dump_tool")
        << u"/*!40000 DROP DATABASE IF EXISTS `shop`*/"_s << true << true;
    QTest::newRow("mariadb_versioned_drop") << u"/*M!100101 DROP SCHEMA t */"_s << true << true;
    QTest::newRow("versioned_use") << u"/*!USE db*/"_s << true << false;
    QTest::newRow("versioned_numbered_use") << u"/*!40000 USE db*/"_s << true << false;
    // Words that merely start with use, a quoted name "database", the word inside a string, and
    // ALTER DATABASE all fail both checks.
    QTest::newRow("used_word") << u"USED"_s << false << false;
    QTest::newRow("use_in_name") << u"use_db"_s << false << false;
    QTest::newRow("select") << u"SELECT 1"_s << false << false;
    QTest::newRow("drop_table") << u"DROP TABLE db.t"_s << false << false;
    QTest::newRow("create_table_named_database")
        << u"CREATE TABLE `database` (a INT)"_s << false << false;
    QTest::newRow("drop_in_string") << u"SELECT 'DROP DATABASE x'"_s << false << false;
    QTest::newRow("alter_database")
        << u"ALTER DATABASE x CHARACTER SET utf8mb4"_s << false << false;
    // However far into the statement the words stand.
    const QString blanks(300, u' ');
    QTest::newRow("drop_far_from_database") << u"DROP"_s + blanks + u"DATABASE x"_s << true << true;
    QTest::newRow("drop_around_long_executable_comment")
        << u"DROP /*!40000"_s + blanks + u"*/ DATABASE x"_s << true << true;
    QTest::newRow("use_behind_long_comment")
        << u"/* "_s + QString(300, u'x') + u" */ USE x"_s << true << false;
    QTest::newRow("create_far_from_schema")
        << u"CREATE"_s + blanks + u"SCHEMA x"_s << true << false;
    QTest::newRow("select_far_from_database")
        << u"SELECT"_s + blanks + u"DATABASE()"_s << false << false;
}

void tst_SqlTextHelpers::databaseSwitchStatement()
{
    QFETCH(QString, statement);
    QFETCH(bool, skip);
    QFETCH(bool, drop);
    // The QString checks read the statement text itself.
    QCOMPARE(isSkippableDumpDatabaseSwitchStatement(statement), skip);
    QCOMPARE(isDatabaseDropStatement(statement), drop);
    // The same read from the UTF-8 bytes of a script, as a script run reads them.
    const QList<QString> words = databaseSwitchWords(statement.toUtf8());
    QCOMPARE(leadingWordsActOnDatabase(words), skip);
    QCOMPARE(leadingWordsDropDatabase(words), drop);
}

void tst_SqlTextHelpers::readOnlyStatement_data()
{
    QTest::addColumn<QString>("statement");
    // A statement is read-only only when it starts, after any comments, with SELECT, a
    // parenthesized SELECT, SHOW, DESCRIBE, DESC or EXPLAIN, and has no INTO, locking clause or
    // further statement.
    QTest::addColumn<bool>("readOnly");
    // clang-format off
    QTest::newRow("select") << u"SELECT * FROM t"_s << true;
    QTest::newRow("select_lower_after_comments") << u"/* why */ -- note\n# more\n select 1;"_s << true;
    QTest::newRow("select_in_parentheses") << u"(SELECT 1)"_s << true;
    QTest::newRow("show") << u"SHOW TABLES"_s << true;
    QTest::newRow("describe") << u"DESCRIBE t"_s << true;
    QTest::newRow("desc") << u"desc t"_s << true;
    QTest::newRow("explain") << u"EXPLAIN SELECT * FROM t"_s << true;
    // Plain EXPLAIN only describes the plan and does not run the UPDATE, but EXPLAIN ANALYZE and
    // ANALYZE run the statement.
    QTest::newRow("explain_update_does_not_run_it") << u"EXPLAIN UPDATE t SET a = 1"_s << true;
    QTest::newRow("explain_analyze") << u"EXPLAIN ANALYZE SELECT * FROM t"_s << false;
    QTest::newRow("mariadb_analyze") << u"ANALYZE SELECT * FROM t"_s << false;
    // INTO, FOR UPDATE, FOR SHARE and LOCK IN SHARE MODE make a SELECT write or lock, so it is not
    // read-only.
    QTest::newRow("select_into_outfile") << u"SELECT * FROM t INTO OUTFILE '/tmp/x'"_s << false;
    QTest::newRow("select_into_variable") << u"SELECT a INTO @a FROM t"_s << false;
    QTest::newRow("select_for_update") << u"SELECT * FROM t WHERE id = 1 FOR UPDATE"_s << false;
    QTest::newRow("select_for_share") << u"SELECT * FROM t for share"_s << false;
    QTest::newRow("select_lock_in_share_mode") << u"SELECT * FROM t LOCK IN SHARE MODE"_s << false;
    // An INTO inside an executable comment still takes effect, while the same words in a plain
    // comment, a string or a quoted name do not.
    QTest::newRow("into_in_executable_comment") << u"SELECT 1 /*!50000 INTO @x */"_s << false;
    QTest::newRow("into_in_mariadb_comment") << u"SELECT 1 /*M!100000 INTO @x */"_s << false;
    QTest::newRow("into_in_plain_comment") << u"SELECT 1 /* INTO @x */"_s << true;
    QTest::newRow("into_in_string") << u"SELECT 'INTO', \"FOR UPDATE\" FROM t"_s << true;
    QTest::newRow("into_as_quoted_name") << u"SELECT `into` FROM t"_s << true;
    // Any second statement after a semicolon fails the check, whether or not a blank separates it
    // and whatever its first token.
    QTest::newRow("second_statement") << u"SELECT 1; DELETE FROM t"_s << false;
    QTest::newRow("second_statement_glued") << u"SELECT 1;DELETE FROM t"_s << false;
    QTest::newRow("second_statement_quoted") << u"SELECT 1;'x'"_s << false;
    // Extra semicolons and a trailing comment add no statement.
    QTest::newRow("trailing_semicolons_and_comment") << u"SELECT 1;; -- done"_s << true;
    // Without backslash escapes the string closes after the backslash, leaving a DELETE after it;
    // the statement must be read-only however the session treats backslashes and double quotes.
    QTest::newRow("second_statement_without_backslash_escapes") << u"SELECT 'C:\\'; DELETE FROM t"_s << false;
    QTest::newRow("second_statement_under_ansi_quotes") << u"SELECT \"x\\\" FROM t; DELETE FROM t"_s << false;
    // These strings and the double-quoted text leave one statement however the session reads them,
    // so the check passes.
    QTest::newRow("backslashes_and_double_quotes_in_every_mode") << u"SELECT 'a\\\\b', \"c\" FROM t"_s << true;
    QTest::newRow("insert") << u"INSERT INTO t VALUES (1)"_s << false;
    QTest::newRow("insert_select") << u"INSERT INTO t SELECT 1"_s << false;
    // WITH and SET are not in the accepted set, even when they only hold a SELECT.
    QTest::newRow("with_cte") << u"WITH x AS (SELECT 1) SELECT * FROM x"_s << false;
    QTest::newRow("set") << u"SET @a = (SELECT 1)"_s << false;
    // Empty text, a comment alone and a word that only starts with SELECT are not read-only
    // statements.
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("comment_only") << u"-- SELECT 1"_s << false;
    QTest::newRow("word_starting_with_select") << u"SELECTX 1"_s << false;
    // clang-format on
}

void tst_SqlTextHelpers::readOnlyStatement()
{
    QFETCH(QString, statement);
    QFETCH(bool, readOnly);
    // Each row checks isReadOnlySqlStatement against the expected answer.
    QCOMPARE(isReadOnlySqlStatement(statement), readOnly);
}

void tst_SqlTextHelpers::commentText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"shop `x` 'y'"_s << u"shop `x` 'y'"_s;
    // The leading line feed becomes a space, so the rest cannot begin a new line of SQL after the
    // comment marker.
    QTest::newRow("line_feed_injection")
        << u"\nCREATE TABLE injected (x INT);#"_s << u" CREATE TABLE injected (x INT);#"_s;
    QTest::newRow("carriage_return") << u"a\rb"_s << u"a b"_s;
    // Each control character, tab and DEL included, becomes exactly one space: "a\x01\tb\x7f"
    // gives "a  b ".
    QTest::newRow("controls") << u"a\x01\tb\x7f"_s << u"a  b "_s;
    QTest::newRow("unicode_line_breaks") << u"a\u2028b\u2029c\u0085d"_s << u"a b c d"_s;
    QTest::newRow("block_comment_end")
        << u"x */ DROP TABLE t; /* y"_s << u"x * / DROP TABLE t; /* y"_s;
}

void tst_SqlTextHelpers::commentText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(sqlCommentText(text), expected);
}

void tst_SqlTextHelpers::writers_data()
{
    // Each row holds a callable that writes into a QTextStream, and the text it produces is
    // compared with the expected text.
    QTest::addColumn<StreamWriter>("writer");
    QTest::addColumn<QString>("expected");

    // With an empty charset the preamble uses utf8mb4; a given charset replaces it in SET NAMES.
    QTest::newRow("preamble_default_charset")
        << StreamWriter([](QTextStream &out) { writeDumpPreamble(out, QString()); })
        << u"SET NAMES utf8mb4;\nSET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\n"
           "SET FOREIGN_KEY_CHECKS = 0;\n\n"_s;
    QTest::newRow("preamble_utf8")
        << StreamWriter([](QTextStream &out) { writeDumpPreamble(out, u"utf8"_s); })
        << u"SET NAMES utf8;\nSET SESSION sql_mode = 'NO_AUTO_VALUE_ON_ZERO';\n"
           "SET FOREIGN_KEY_CHECKS = 0;\n\n"_s;
    QTest::newRow("epilogue") << StreamWriter([](QTextStream &out) { writeDumpEpilogue(out); })
                              << u"\nSET FOREIGN_KEY_CHECKS = 1;\n"
                                 "SET SESSION sql_mode = @@GLOBAL.sql_mode;\n"_s;
    const QString saveCharset =
        u"/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\n"
        "/*!40101 SET @OLD_CHARACTER_SET_RESULTS=@@CHARACTER_SET_RESULTS */;\n"
        "/*!40101 SET @OLD_COLLATION_CONNECTION=@@COLLATION_CONNECTION */;\n"_s;
    // With a collation, SET NAMES goes inside an executable comment with COLLATE; without one it
    // is a plain SET NAMES. Both first save the three session variables that the restore row sets
    // back.
    QTest::newRow("session_charset_with_collation") << StreamWriter([](QTextStream &out) {
        writeDumpSessionCharset(out, u"utf8mb4"_s, u"utf8mb4_unicode_ci"_s);
    }) << saveCharset + u"/*!40101 SET NAMES utf8mb4 COLLATE utf8mb4_unicode_ci */;\n"_s;
    QTest::newRow("session_charset_plain")
        << StreamWriter([](QTextStream &out) { writeDumpSessionCharset(out, u"latin1"_s, {}); })
        << saveCharset + u"SET NAMES latin1;\n"_s;
    QTest::newRow("session_charset_restore")
        << StreamWriter([](QTextStream &out) { writeDumpSessionCharsetRestore(out); })
        << u"/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;\n"
           "/*!40101 SET CHARACTER_SET_RESULTS=@OLD_CHARACTER_SET_RESULTS */;\n"
           "/*!40101 SET COLLATION_CONNECTION=@OLD_COLLATION_CONNECTION */;\n"_s;
    const QString commentTail =
        u"-- Run this file in the target database of your choice (no CREATE DATABASE / USE).\n"
        "-- ----------------------------\n\n"_s;
    // The database name is written quoted, with its backtick doubled, and the charset line has the
    // collation after COLLATE.
    QTest::newRow("source_comment_with_charset")
        << StreamWriter([](QTextStream &out) {
               writeDumpSourceDatabaseComment(out, u"sh`op"_s, u"utf8mb4"_s, u"utf8mb4_bin"_s);
           })
        << u"-- ----------------------------\n-- Source database: `sh``op`\n"
           "-- Default charset: utf8mb4 COLLATE utf8mb4_bin\n"_s +
               commentTail;
    // A name cannot end its comment line and run as SQL when the dump is restored.
    QTest::newRow("source_comment_name_with_line_break")
        << StreamWriter([](QTextStream &out) {
               // Each line break and control character in the name, charset and collation becomes
               // a space, so "\r\x0b" at the end of the name turns into two spaces.
               writeDumpSourceDatabaseComment(out, u"a\nDROP TABLE t;#\r\x0b"_s, u"utf8\nmb4"_s,
                                              u"x\ry"_s);
           })
        << u"-- ----------------------------\n-- Source database: `a DROP TABLE t;#  `\n"
           "-- Default charset: utf8 mb4 COLLATE x y\n"_s +
               commentTail;
    // Without a charset the whole charset line is left out, the collation with it.
    QTest::newRow("source_comment_without_charset") << StreamWriter([](QTextStream &out) {
        writeDumpSourceDatabaseComment(out, u"shop"_s, QString(), u"utf8mb4_bin"_s);
    }) << u"-- ----------------------------\n-- Source database: `shop`\n"_s + commentTail;
    QTest::newRow("table_charset_pair")
        << StreamWriter([](QTextStream &out) {
               // The begin call saves the client charset and sets the table's charset, and the end
               // call restores the saved one, so the two must be written as a pair around the
               // table's data.
               writeDumpTableDataCharsetBegin(out, u"latin1"_s);
               writeDumpTableDataCharsetEnd(out, u"latin1"_s);
           })
        << u"/*!40101 SET @saved_cs_client     = @@character_set_client */;\n"
           "/*!40101 SET character_set_client = latin1 */;\n"
           "/*!40101 SET character_set_client = @saved_cs_client */;\n"_s;
    // With an empty charset both calls write nothing.
    QTest::newRow("table_charset_pair_without_charset") << StreamWriter([](QTextStream &out) {
        writeDumpTableDataCharsetBegin(out, QString());
        writeDumpTableDataCharsetEnd(out, QString());
    }) << QString();
    QTest::newRow("insert_batch_two_tuples") << StreamWriter([](QTextStream &out) {
        // The tuples are joined with ", " into one INSERT statement ended by ";" and a line feed.
        writeDumpInsertBatch(out, u"`t`"_s, {u"(1)"_s, u"(2)"_s});
    }) << u"INSERT INTO `t` VALUES (1), (2);\n"_s;
    QTest::newRow("insert_batch_empty")
        << StreamWriter([](QTextStream &out) { writeDumpInsertBatch(out, u"`t`"_s, {}); })
        << QString();
    QTest::newRow("insert_row") << StreamWriter([](QTextStream &out) {
        // The row's values are formatted by the literal rules: 1 stays a number, an invalid
        // QVariant is NULL and the apostrophe is doubled.
        writeDumpInsertRow(out, u"`t` (`a`, `b`, `c`)"_s,
                           {QVariant(1), QVariant(), QVariant(u"a'b"_s)});
    }) << u"INSERT INTO `t` (`a`, `b`, `c`) VALUES (1, NULL, 'a''b');\n"_s;
    QTest::newRow("insert_row_no_values")
        << StreamWriter([](QTextStream &out) { writeDumpInsertRow(out, u"`t`"_s, {}); })
        << u"INSERT INTO `t` VALUES ();\n"_s;
}

void tst_SqlTextHelpers::writers()
{
    QFETCH(StreamWriter, writer);
    QFETCH(QString, expected);
    QString text;
    QTextStream out(&text);
    writer(out);
    // QTextStream buffers what it writes, so it must be flushed before the string holds the whole
    // text.
    out.flush();
    QCOMPARE(text, expected);
}

void tst_SqlTextHelpers::insertTextFormatting()
{
    // An empty column list gives an empty string with no parentheses, while an empty values tuple
    // still gives "()".
    QCOMPARE(formatInsertColumnList({}), QString());
    // Column names are quoted as quoteName quotes them, doubled backtick included, and joined with
    // ", ".
    QCOMPARE(formatInsertColumnList({u"a`b"_s, u"b"_s}), u"`a``b`, `b`"_s);
    QCOMPARE(formatInsertValuesTuple({}), u"()"_s);
    QCOMPARE(formatInsertValuesTuple({QVariant(1), QVariant(), QVariant(u"a'b"_s)}),
             u"(1, NULL, 'a''b')"_s);
}

// Builds a main() on QCoreApplication, with no GUI, that runs every private slot of the test
// class; the moc include after it brings in the meta-object code for the Q_OBJECT class defined in
// this file.
QTEST_GUILESS_MAIN(tst_SqlTextHelpers)
#include "tst_SqlTextHelpers.moc"
