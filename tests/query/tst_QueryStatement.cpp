/*
 * Checks, without a server, how the query tab reads a statement's text. It covers how the text is
 * paged, counted and cut by sql_select_limit, which USE database it names, and whether it reads
 * what the statement before it left. It also covers how a text splits into statements and what
 * each may do to an open transaction, how an error and a note are joined, and how the paging
 * controls and page moves follow from the current page and total. Each _data slot adds the columns
 * and rows that QtTest runs its same-named slot with, once per row, and every check is a QCOMPARE
 * against that row.
 */
#include "QueryPaging.h"
#include "QueryResultText.h"
#include "QueryStatement.h"
#include "QueryTextStatements.h"

#include <QTest>

using namespace Qt::StringLiterals;
using Paging = QueryStatement::Paging;

// The enum must be a registered metatype for addColumn<Paging> and QFETCH to hold it in the test
// data.
Q_DECLARE_METATYPE(QueryStatement::Paging)

class tst_QueryStatement : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls each *_data slot before the slot of the same name and runs that slot once for
    // each row it adds; pageMoves has no rows and runs once.
    void paging_data();
    void paging();
    void cutBySelectLimit_data();
    void cutBySelectLimit();
    void countText_data();
    void countText();
    void usedDatabase_data();
    void usedDatabase();
    void randomSeedsRead_data();
    void randomSeedsRead();
    void sentencesJoined_data();
    void sentencesJoined();
    void textStatements_data();
    void textStatements();
    void statementsAndTheTransaction_data();
    void statementsAndTheTransaction();
    void pagingControls_data();
    void pagingControls();
    void pageMoves();
};

// The expected page text shows where LIMIT and OFFSET go: after the last code token but in front
// of a trailing comment or a locking clause. A text with a limit of its own, or one that is not a
// single plain SELECT, comes back unchanged.
void tst_QueryStatement::paging_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Paging>("paging");
    QTest::addColumn<bool>("countable");
    QTest::addColumn<QString>("page3"); // sent for page 3 of 100 rows

    QTest::newRow("plain") << u"SELECT * FROM t"_s << Paging::Pages << true
                           << u"SELECT * FROM t LIMIT 100 OFFSET 200"_s;
    QTest::newRow("lower_case") << u"select * from t"_s << Paging::Pages << true
                                << u"select * from t LIMIT 100 OFFSET 200"_s;
    // The page text keeps '%1%' as written, so building it must not treat the statement as a
    // QString::arg template.
    QTest::newRow("percent_digits_kept")
        << u"SELECT name FROM t WHERE name LIKE '%1%'"_s << Paging::Pages << true
        << u"SELECT name FROM t WHERE name LIKE '%1%' "
           "LIMIT 100 OFFSET 200"_s;
    // The limit goes before the trailing comment, since anything appended after a -- comment would
    // be commented out.
    QTest::newRow("trailing_comment") << u"select * from t -- all rows"_s << Paging::Pages << true
                                      << u"select * from t LIMIT 100 OFFSET 200 -- all rows"_s;
    // A blank is put between the new OFFSET value and the glued # comment, which would otherwise
    // touch the 200.
    QTest::newRow("trailing_hash_comment_glued")
        << u"select 1#x"_s << Paging::Pages << true << u"select 1 LIMIT 100 OFFSET 200 #x"_s;
    QTest::newRow("leading_comment") << u"/* report */ SELECT a FROM t"_s << Paging::Pages << true
                                     << u"/* report */ SELECT a FROM t LIMIT 100 OFFSET 200"_s;
    // The grammar puts LIMIT before FOR UPDATE, so the clause is inserted in front of it, and a
    // locking read is never counted.
    QTest::newRow("for_update")
        << u"SELECT * FROM t WHERE id = 1 FOR UPDATE"_s << Paging::Pages << false
        << u"SELECT * FROM t WHERE id = 1 LIMIT 100 OFFSET 200 FOR UPDATE"_s;
    // The LIMIT goes before the -- comment, and the newline that ends the comment is kept so LOCK
    // IN SHARE MODE stays outside it.
    QTest::newRow("lock_in_share_mode_after_comment_line")
        << u"SELECT * FROM t -- mine\nLOCK IN SHARE MODE"_s << Paging::Pages << false
        << u"SELECT * FROM t LIMIT 100 OFFSET 200 -- mine\nLOCK IN SHARE MODE"_s;
    // A LIMIT inside a string, a comment, a longer identifier or a backquoted name is not a limit
    // of the statement's own, so each of these rows is paged.
    QTest::newRow("limit_in_string") << u"SELECT 'LIMIT 5' AS x FROM t"_s << Paging::Pages << true
                                     << u"SELECT 'LIMIT 5' AS x FROM t LIMIT 100 OFFSET 200"_s;
    QTest::newRow("limit_in_comment")
        << u"SELECT a /* no LIMIT */ FROM t"_s << Paging::Pages << true
        << u"SELECT a /* no LIMIT */ FROM t LIMIT 100 OFFSET 200"_s;
    QTest::newRow("column_limit_count") << u"SELECT limit_count FROM t"_s << Paging::Pages << true
                                        << u"SELECT limit_count FROM t LIMIT 100 OFFSET 200"_s;
    QTest::newRow("quoted_limit_name") << u"SELECT `limit` FROM t"_s << Paging::Pages << true
                                       << u"SELECT `limit` FROM t LIMIT 100 OFFSET 200"_s;
    QTest::newRow("column_named_offset") << u"SELECT offset FROM t"_s << Paging::Pages << true
                                         << u"SELECT offset FROM t LIMIT 100 OFFSET 200"_s;
    // A LIMIT inside a subquery limits only the inner query, and the outer one is still paged.
    QTest::newRow("limit_in_subquery")
        << u"SELECT * FROM (SELECT * FROM t LIMIT 5) x"_s << Paging::Pages << true
        << u"SELECT * FROM (SELECT * FROM t LIMIT 5) x LIMIT 100 OFFSET 200"_s;
    // A limit of the statement's own makes it OwnLimit: the text is sent unchanged and not
    // counted.
    QTest::newRow("own_limit") << u"SELECT * FROM t LIMIT 10"_s << Paging::OwnLimit << false
                               << u"SELECT * FROM t LIMIT 10"_s;
    // The OFFSET ... FETCH FIRST form counts as the statement's own limit, just as LIMIT does.
    QTest::newRow("own_offset_fetch") << u"SELECT * FROM t ORDER BY a OFFSET 5 ROWS FETCH FIRST "
                                         "2 ROWS ONLY"_s
                                      << Paging::OwnLimit << false
                                      << u"SELECT * FROM t ORDER BY a OFFSET 5 ROWS FETCH FIRST "
                                         "2 ROWS ONLY"_s;
    // Anything that is not one plain SELECT gets Paging::None and is sent as written. That
    // includes updates, several statements, SELECT INTO and WITH.
    QTest::newRow("update") << u"UPDATE t SET a = 1"_s << Paging::None << false
                            << u"UPDATE t SET a = 1"_s;
    QTest::newRow("two_statements")
        << u"SELECT 1; SELECT 2"_s << Paging::None << false << u"SELECT 1; SELECT 2"_s;
    QTest::newRow("select_into") << u"SELECT a INTO @x FROM t"_s << Paging::None << false
                                 << u"SELECT a INTO @x FROM t"_s;
    QTest::newRow("with") << u"WITH c AS (SELECT 1) SELECT * FROM c"_s << Paging::None << false
                          << u"WITH c AS (SELECT 1) SELECT * FROM c"_s;
    // An empty text is neither paged nor counted, and its page text stays empty.
    QTest::newRow("empty") << QString() << Paging::None << false << QString();
    // Running these a second time for the count could repeat what they do.
    QTest::newRow("sleep") << u"SELECT SLEEP(30)"_s << Paging::Pages << false
                           << u"SELECT SLEEP(30) LIMIT 100 OFFSET 200"_s;
    QTest::newRow("get_lock") << u"SELECT GET_LOCK('a', 1)"_s << Paging::Pages << false
                              << u"SELECT GET_LOCK('a', 1) LIMIT 100 OFFSET 200"_s;
    // A call to a stored function, qualified by a schema or not, keeps the statement paged but
    // never counted, since the function may not be a plain read.
    QTest::newRow("stored_function")
        << u"SELECT next_invoice(id) FROM t"_s << Paging::Pages << false
        << u"SELECT next_invoice(id) FROM t LIMIT 100 OFFSET 200"_s;
    QTest::newRow("qualified_stored_function")
        << u"SELECT shop.upper(a) FROM t"_s << Paging::Pages << false
        << u"SELECT shop.upper(a) FROM t LIMIT 100 "
           "OFFSET 200"_s;
    // Each run of the assignment changes @n, and NEXT VALUE FOR advances the sequence, so neither
    // is run a second time for a count.
    QTest::newRow("variable_assignment")
        << u"SELECT @n := @n + 1 FROM t"_s << Paging::Pages << false
        << u"SELECT @n := @n + 1 FROM t LIMIT 100 OFFSET 200"_s;
    QTest::newRow("sequence") << u"SELECT NEXT VALUE FOR s"_s << Paging::Pages << false
                              << u"SELECT NEXT VALUE FOR s LIMIT 100 OFFSET 200"_s;
    // Built-in functions and keywords before parentheses keep the count.
    QTest::newRow("builtins_counted")
        << u"SELECT COUNT(*), CONCAT(a, 'x'), CAST(b AS DECIMAL(10,2)) FROM t WHERE c IN (1, 2) "
           "AND EXISTS (SELECT 1) GROUP BY a"_s
        << Paging::Pages << true
        << u"SELECT COUNT(*), CONCAT(a, 'x'), CAST(b AS DECIMAL(10,2)) FROM t WHERE c IN (1, 2) "
           "AND EXISTS (SELECT 1) GROUP BY a LIMIT 100 OFFSET 200"_s;
}

// The first argument of pageText lands in OFFSET and the second in LIMIT, as every row shows: page
// 3 of 100 rows gives offset (3 - 1) * 100 = 200.
void tst_QueryStatement::paging()
{
    QFETCH(QString, text);
    QFETCH(Paging, paging);
    QFETCH(bool, countable);
    QFETCH(QString, page3);
    const QueryStatement statement(text);
    QCOMPARE(statement.paging(), paging);
    QCOMPARE(statement.isCountable(), countable);
    QCOMPARE(statement.pageText(200, 100), page3);
}

// True only when the tab sends the text unchanged and its outermost query has no limit of its own:
// a WITH, a parenthesized query, or a union of limited parts.
void tst_QueryStatement::cutBySelectLimit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cut");

    // A paged SELECT is not cut: the tab's own LIMIT bounds it.
    QTest::newRow("paged") << u"SELECT * FROM t"_s << false;
    QTest::newRow("own_limit") << u"SELECT * FROM t LIMIT 5"_s << false;
    // The CTE's LIMIT 5 bounds only the CTE, so the outer SELECT can still be cut.
    QTest::newRow("with") << u"WITH c AS (SELECT * FROM t LIMIT 5) SELECT * FROM c"_s << true;
    QTest::newRow("with_own_limit")
        << u"WITH c AS (SELECT * FROM t) SELECT * FROM c LIMIT 5"_s << false;
    QTest::newRow("with_own_fetch")
        << u"WITH c AS (SELECT * FROM t) SELECT * FROM c ORDER BY a FETCH FIRST 5 ROWS ONLY"_s
        << false;
    QTest::newRow("parenthesized") << u"(SELECT * FROM t)"_s << true;
    // Nested parentheses and a trailing semicolon around the only query still leave its LIMIT
    // outermost.
    QTest::newRow("parenthesized_own_limit") << u"((SELECT * FROM t LIMIT 5));"_s << false;
    QTest::newRow("limit_after_parentheses") << u"(SELECT * FROM t) LIMIT 5"_s << false;
    // Each part's LIMIT bounds only that part, not the union built from them.
    QTest::newRow("union_of_limited_parts")
        << u"(SELECT * FROM t LIMIT 5) UNION ALL (SELECT * FROM t LIMIT 5)"_s << true;
    // A LIMIT after the last part of an unparenthesized union bounds the whole union.
    QTest::newRow("union_limited") << u"SELECT 1 UNION SELECT 2 LIMIT 1"_s << false;
    QTest::newRow("limit_in_a_string") << u"(SELECT 'LIMIT 5' FROM t)"_s << true;
}

// The rows of a statement the tab sends as written are cut by the session's sql_select_limit
// unless its outermost query limits them itself, which the export of its result must know.
void tst_QueryStatement::cutBySelectLimit()
{
    QFETCH(QString, text);
    QFETCH(bool, cut);
    QCOMPARE(QueryStatement(text).isCutBySelectLimit(), cut);
}

// The count wraps the text as a derived table named _cnt_alias.
void tst_QueryStatement::countText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"select * from t"_s
                           << u"SELECT COUNT(*) FROM (select * from t) AS _cnt_alias"_s;
    // The trailing comment is left out, since inside the wrapper it would comment out the closing
    // parenthesis and the alias.
    QTest::newRow("trailing_comment_left_out")
        << u"select * from t -- all"_s << u"SELECT COUNT(*) FROM (select * from t) AS _cnt_alias"_s;
}

void tst_QueryStatement::countText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(QueryStatement(text).countText(), expected);
}

// A USE names its database without quotes, with doubled backquotes folded into one. Any other
// text, or a USE followed by more statements, names none.
void tst_QueryStatement::usedDatabase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << u"use shop"_s << u"shop"_s;
    // `we``ird` reads as we`ird: the doubled backquote inside the name stands for one.
    QTest::newRow("quoted") << u"USE `we``ird`"_s << u"we`ird"_s;
    QTest::newRow("comment") << u"USE shop -- now"_s << u"shop"_s;
    QTest::newRow("not_a_use") << u"SELECT 1"_s << QString();
    QTest::newRow("two_statements") << u"USE a; DROP TABLE t"_s << QString();
}

void tst_QueryStatement::usedDatabase()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(QueryStatement(text).usedDatabase(), expected);
}

// isQuery is true only for a text of one query. readsPrevious is true when the text reads counters
// or diagnostics left by the statement before it.
void tst_QueryStatement::randomSeedsRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noBackslashEscapes"); // as the server last reported the session
    QTest::addColumn<bool>("query");
    QTest::addColumn<bool>("readsPrevious");
    QTest::newRow("select") << u"SELECT id, RAND() FROM t"_s << false << true << false;
    QTest::newRow("with") << u"WITH c AS (SELECT 1) SELECT RAND() FROM c"_s << false << true
                          << false;
    QTest::newRow("parenthesised") << u"(SELECT 1) UNION (SELECT 2)"_s << false << true << false;
    // FOUND_ROWS() reads the previous statement even beside RAND().
    QTest::newRow("found_rows") << u"SELECT RAND(), found_rows()"_s << false << true << true;
    QTest::newRow("row_count") << u"SELECT ROW_COUNT()"_s << false << true << true;
    // The @@ session variables warning_count and error_count, with or without SESSION., count as
    // reads of the statement before.
    QTest::newRow("warning_count") << u"SELECT @@warning_count"_s << false << true << true;
    QTest::newRow("session_error_count")
        << u"SELECT @@SESSION.error_count"_s << false << true << true;
    QTest::newRow("status_table")
        << u"SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS"_s << false << true
        << true;
    // A user variable that shares a counter's name reads nothing the statement before left.
    QTest::newRow("user_variable") << u"SELECT @row_count"_s << false << true << false;
    QTest::newRow("update") << u"UPDATE t SET v = RAND()"_s << false << false << false;
    // Two SELECTs are not one query.
    QTest::newRow("two_selects") << u"SELECT 1; SELECT RAND()"_s << false << false << false;

    // What the statement before left, read by SHOW and GET, whatever quotes the text holds.
    QTest::newRow("show_warnings") << u"SHOW WARNINGS"_s << false << false << true;
    // The keywords are matched in any letter case and with clauses after them.
    QTest::newRow("show_errors_limit") << u"show errors limit 1"_s << false << false << true;
    QTest::newRow("show_count_warnings") << u"SHOW COUNT(*) WARNINGS"_s << false << false << true;
    QTest::newRow("show_status_double_quotes")
        << u"SHOW SESSION STATUS LIKE \"Last_query_cost\""_s << false << false << true;
    // The same text gives the same answers whichever way the session reports backslashes.
    QTest::newRow("show_status_backslash")
        << u"SHOW STATUS LIKE 'Last\\_query\\_cost'"_s << false << false << true;
    QTest::newRow("show_status_backslash_no_escapes")
        << u"SHOW STATUS LIKE 'Last\\_query\\_cost'"_s << true << false << true;
    QTest::newRow("show_global_status_where")
        << u"SHOW GLOBAL STATUS WHERE Variable_name = \"Questions\""_s << false << false << true;
    QTest::newRow("show_profiles") << u"SHOW PROFILES"_s << false << false << true;
    QTest::newRow("show_profile_for_query")
        << u"SHOW PROFILE CPU FOR QUERY 2"_s << false << false << true;
    QTest::newRow("get_diagnostics_condition")
        << u"GET DIAGNOSTICS CONDITION 1 @m = MESSAGE_TEXT"_s << false << false << true;
    QTest::newRow("get_stacked_diagnostics")
        << u"GET STACKED DIAGNOSTICS @n = NUMBER"_s << false << false << true;
    // Other SHOW statements read the server, not the statement before.
    QTest::newRow("show_table_status")
        << u"SHOW TABLE STATUS LIKE \"t\""_s << false << false << false;
    QTest::newRow("show_engine_status")
        << u"SHOW ENGINE INNODB STATUS"_s << false << false << false;
    // Only some SHOW forms read the previous statement; SHOW VARIABLES does not, whatever name its
    // pattern holds.
    QTest::newRow("show_variables")
        << u"SHOW VARIABLES LIKE 'warning_count'"_s << false << false << false;

    // The names inside a string or a quoted name are not read, in any sql_mode.
    QTest::newRow("name_in_a_string") << u"SELECT 'ROW_COUNT'"_s << false << true << false;
    QTest::newRow("call_in_a_string")
        << u"SELECT 'FOUND_ROWS()' AS f, RAND() AS r"_s << false << true << false;
    QTest::newRow("call_in_double_quotes")
        << u"SELECT \"FOUND_ROWS()\" AS f, RAND() AS r"_s << false << true << false;
    QTest::newRow("show_warnings_in_a_string")
        << u"SELECT * FROM t WHERE note = \"SHOW WARNINGS\""_s << false << true << false;
    // A backslash before a quote ends the string only under NO_BACKSLASH_ESCAPES, which every
    // server reports: the call outside the string is read where the session reads it so.
    QTest::newRow("escaped_quote_then_call")
        << u"SELECT 'a\\'', FOUND_ROWS()"_s << false << true << true;
    // With NO_BACKSLASH_ESCAPES, 'a\' ends at the second quote. The quote after it then opens a
    // string that holds the rest, so FOUND_ROWS() is inside a string and not read.
    QTest::newRow("escaped_quote_then_call_no_escapes")
        << u"SELECT 'a\\'', FOUND_ROWS()"_s << true << true << false;
    // Under NO_BACKSLASH_ESCAPES 'C:\' ends at its quote, so the later 'FOUND_ROWS' is its own
    // string and is not read as a call.
    QTest::newRow("string_ending_in_backslash_no_escapes")
        << u"SELECT 'C:\\' AS p, RAND() FROM t WHERE p <> 'FOUND_ROWS'"_s << true << true << false;
    // A backslash ends a double-quoted name under ANSI_QUOTES, which not every server reports:
    // read both ways, the call is outside the name in one of them.
    QTest::newRow("name_ending_in_backslash")
        << u"SELECT \"a\\\", FOUND_ROWS()"_s << false << true << true;
}

// Which texts the tab notes the random seeds for: a query alone, unless reading them would
// change what it reads of the statement before it; the same for the read of the sql_mode.
void tst_QueryStatement::randomSeedsRead()
{
    QFETCH(QString, text);
    QFETCH(bool, noBackslashEscapes);
    QFETCH(bool, query);
    QFETCH(bool, readsPrevious);
    // Only backslashEscapes is set from the row; the rest of the quoting keeps its default.
    SqlQuoting reported;
    reported.backslashEscapes = !noBackslashEscapes;
    QCOMPARE(QueryStatement(text, reported).isQuery(), query);
    // readsPreviousStatement is static and takes the same reported quoting as the constructor.
    QCOMPARE(QueryStatement::readsPreviousStatement(text, reported), readsPrevious);
}

// A full stop is added only when the error does not already end in sentence punctuation, trailing
// blanks are dropped first, and an empty error leaves the note alone.
void tst_QueryStatement::sentencesJoined_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("joined");
    const QString note = u"The connection was opened again."_s;
    QTest::newRow("no_full_stop") << u"Lost connection to server during query"_s
                                  << u"Lost connection to server during query. "_s + note;
    QTest::newRow("full_stop") << u"Connection was killed."_s
                               << u"Connection was killed. "_s + note;
    QTest::newRow("question_mark") << u"Was it killed?"_s << u"Was it killed? "_s + note;
    // The trailing blank goes before the full stop is added, so no blank is left in front of it.
    QTest::newRow("trailing_blank")
        << u"Query execution was interrupted "_s << u"Query execution was interrupted. "_s + note;
    QTest::newRow("empty") << QString() << note;
}

// A server's error and the tab's note after it read as two sentences.
void tst_QueryStatement::sentencesJoined()
{
    QFETCH(QString, error);
    QFETCH(QString, joined);
    QCOMPARE(joinSentences(error, u"The connection was opened again."_s), joined);
}

// Empty statements and comments are dropped. A compound statement's body, including the semicolons
// inside it, stays one statement.
void tst_QueryStatement::textStatements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("statements"); // one letter each: c returns inner results, s not

    QTest::newRow("one") << u"SELECT 1"_s << u"s"_s;
    QTest::newRow("trailing_semicolon") << u"SELECT 1;"_s << u"s"_s;
    QTest::newRow("two") << u"SELECT * FROM t; DELETE FROM t WHERE id = 2"_s << u"ss"_s;
    QTest::newRow("semicolon_in_string_and_name")
        << u"SELECT ';', `a;b` FROM t WHERE c = \"x;y\""_s << u"s"_s;
    QTest::newRow("semicolons_in_comments")
        << u"/* ; */ SELECT 1 -- a; b\n# c; d\n; -- the end"_s << u"s"_s;
    // Runs of semicolons and blank lines add no statements.
    QTest::newRow("empty_statements") << u";; SELECT 1;;\n;"_s << u"s"_s;
    // A text of comments only yields no statements, so the letters stay empty.
    QTest::newRow("comment_only") << u"-- nothing; here"_s << QString();
    // The procedure's BEGIN ... END body is one statement with its CREATE, and the CALL is the
    // only c.
    QTest::newRow("procedure_body")
        << u"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END; CALL p(); "
           "INSERT INTO t VALUES ('x');"_s
        << u"scs"_s;
    // The IF(), CASE ... END and REPEAT() expressions inside the body must not be taken for blocks
    // that open or close, or the body would end early and more than two statements would be found.
    QTest::newRow("nested_blocks_and_cases")
        << u"create definer=`root`@`localhost` procedure p() begin IF 1 THEN BEGIN SELECT 1; END; "
           "ELSE SELECT IF(1, 2, 3); END IF; CASE WHEN 1 THEN SELECT CASE 1 WHEN 1 THEN 2 END; "
           "END CASE; lbl: LOOP LEAVE lbl; END LOOP lbl; WHILE 0 DO SELECT REPEAT('a', 2); "
           "END WHILE; END; SELECT 3"_s
        << u"ss"_s;
    QTest::newRow("quoted_definer_or_replace_function")
        << u"CREATE OR REPLACE DEFINER = 'u'@'%' FUNCTION f() RETURNS INT BEGIN DECLARE a INT; "
           "RETURN 1; END; SELECT f()"_s
        << u"ss"_s;
    QTest::newRow("aggregate_function")
        << u"CREATE AGGREGATE FUNCTION g(x INT) RETURNS INT BEGIN DECLARE s INT; "
           "LOOP FETCH GROUP NEXT ROW; END LOOP; RETURN s; END; DO 1"_s
        << u"ss"_s;
    QTest::newRow("trigger")
        << u"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; "
           "SET NEW.b = 2; END; INSERT INTO t VALUES (1)"_s
        << u"ss"_s;
    // A trigger body without BEGIN ends at its first semicolon.
    QTest::newRow("trigger_of_one_statement")
        << u"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 1; "
           "INSERT INTO t VALUES (1)"_s
        << u"ss"_s;
    QTest::newRow("event")
        << u"CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO BEGIN DELETE FROM t; DELETE FROM u; END; "
           "SELECT 1"_s
        << u"ss"_s;
    QTest::newRow("dump_form")
        << u"/*!50003 CREATE*/ /*!50020 DEFINER=`u`@`%`*/ /*!50003 PROCEDURE p() BEGIN SELECT 1; "
           "END */; SELECT 2"_s
        << u"ss"_s;
    // BEGIN NOT ATOMIC opens a block that returns its inner results; a plain BEGIN followed by a
    // semicolon starts a transaction.
    QTest::newRow("anonymous_block")
        << u"BEGIN NOT ATOMIC SELECT 1; SELECT 2; END; SELECT 3"_s << u"cs"_s;
    QTest::newRow("transaction_begin") << u"BEGIN; INSERT INTO t VALUES (1); COMMIT"_s << u"sss"_s;
    // A table named event and a quoted column named begin open no compound statement.
    QTest::newRow("table_named_event")
        << u"CREATE TABLE event (a INT, `begin` INT); SELECT 1"_s << u"ss"_s;
    QTest::newRow("calls") << u"call p(); CALL q(1)"_s << u"cc"_s;
    // A CALL however it is written; a query however it is written is one result.
    QTest::newRow("execute_immediate")
        << u"EXECUTE IMMEDIATE 'CALL p()'; EXECUTE IMMEDIATE 'SELECT 1'; "
           "EXECUTE IMMEDIATE 'SELECT ?' USING 1"_s
        << u"css"_s;
    // When the executed text is an expression, its kind cannot be read, so it counts as c.
    QTest::newRow("execute_immediate_of_an_expression")
        << u"EXECUTE IMMEDIATE CONCAT('SELECT ', 1); DO 1"_s << u"cs"_s;
    // EXECUTE a is c because a was prepared from a CALL, and EXECUTE B matches b whatever its
    // case. After DEALLOCATE PREPARE b, EXECUTE b is unknown again and counts as c.
    QTest::newRow("prepared_in_the_text")
        << u"PREPARE a FROM 'CALL p()'; PREPARE b FROM 'SELECT 1'; EXECUTE a; EXECUTE B; "
           "DEALLOCATE PREPARE b; EXECUTE b"_s
        << u"sscssc"_s;
    // What the server prepared before the text may be either.
    QTest::newRow("prepared_before")
        << u"EXECUTE s USING @a; PREPARE s FROM @q; EXECUTE s"_s << u"csc"_s;
    // SET STATEMENT ... FOR takes the kind of the statement after FOR.
    QTest::newRow("set_statement")
        << u"SET STATEMENT max_statement_time=10 FOR CALL p(); "
           "SET STATEMENT max_statement_time=10 FOR SELECT 1; SET @a = 1"_s
        << u"css"_s;
}

// The statements of a text as the server reads them: a compound statement's body is part of it.
void tst_QueryStatement::textStatements()
{
    QFETCH(QString, text);
    QFETCH(QString, statements);
    QString found;
    // The letters are appended in the order the statements appear in the text.
    for (const QueryTextStatement &statement : queryTextStatements(text))
        found += statement.returnsInnerResults ? u'c' : u's';
    QCOMPARE(found, statements);
}

void tst_QueryStatement::statementsAndTheTransaction_data()
{
    QTest::addColumn<QString>("text");
    // One letter each: s runs inside an open transaction, k commits it first, c runs statements
    // of its own that may end it.
    QTest::addColumn<QString>("statements");

    // Traced: START TRANSACTION k, UPDATE s, SELECT s, SET @a s, then SET autocommit, COMMIT,
    // BEGIN and ROLLBACK each k.
    QTest::newRow("transaction_statements")
        << u"START TRANSACTION; UPDATE t SET a = 1; SELECT 1; SET @a = 1; SET autocommit = 1; "
           "COMMIT; BEGIN; ROLLBACK"_s
        << u"kssskkkk"_s;
    // A temporary table is created and dropped inside the transaction (s). CREATE TABLE, TRUNCATE
    // and LOCK TABLES commit it first (k).
    QTest::newRow("tables") << u"CREATE TABLE x (a INT); CREATE TEMPORARY TABLE y (a INT); "
                               "DROP TEMPORARY TABLE y; TRUNCATE t; LOCK TABLES t WRITE"_s
                            << u"ksskk"_s;
    // CALL, an anonymous block and EXECUTE of an unknown name may end the transaction (c). EXECUTE
    // IMMEDIATE and SET STATEMENT ... FOR take the kind of the UPDATE they hold (s).
    QTest::newRow("running_statements_of_their_own")
        << u"CALL p(); BEGIN NOT ATOMIC UPDATE t SET a = 1; END; EXECUTE s; "
           "EXECUTE IMMEDIATE 'UPDATE t SET a = 1'; "
           "SET STATEMENT max_statement_time=1 FOR UPDATE t SET a = 2"_s
        << u"cccss"_s;
    QTest::newRow("kill") << u"KILL CONNECTION_ID()"_s << u"s"_s;
}

// What a statement may do to the transaction open when it runs, for what a failure left of it.
void tst_QueryStatement::statementsAndTheTransaction()
{
    QFETCH(QString, text);
    QFETCH(QString, statements);
    using Transaction = QueryTextStatement::Transaction;
    QString found;
    for (const QueryTextStatement &statement : queryTextStatements(text)) {
        // Any Transaction value other than Stays or CommitsFirst maps to c.
        found += statement.transaction == Transaction::Stays          ? u's'
                 : statement.transaction == Transaction::CommitsFirst ? u'k'
                                                                      : u'c';
    }
    QCOMPARE(found, statements);
}

// A total of -1 means the count has not come back. With 100 rows a page, 250 rows give ceil(250 /
// 100) = 3 pages, 200 rows give exactly 2, and 0 rows still give page 1 of 1.
void tst_QueryStatement::pagingControls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("page");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("enabled"); // first, previous, next, last, page size
    QTest::addColumn<QString>("label");
    const QString select = u"SELECT * FROM t"_s;
    // While the count is pending, next is on but last is off, since the last page is not known.
    QTest::newRow("count_pending") << select << 1 << qint64(-1) << u"--n-s"_s << u"Page 1"_s;
    QTest::newRow("count_pending_page_2") << select << 2 << qint64(-1) << u"fpn-s"_s << u"Page 2"_s;
    QTest::newRow("first_of_three")
        << select << 1 << qint64(250) << u"--nls"_s << u"Page 1 / 3 (Total: 250 rows)"_s;
    QTest::newRow("last_of_three")
        << select << 3 << qint64(250) << u"fp--s"_s << u"Page 3 / 3 (Total: 250 rows)"_s;
    // With no rows there is no page to move to, but the page size can still change.
    QTest::newRow("no_rows") << select << 1 << qint64(0) << u"----s"_s
                             << u"Page 1 / 1 (Total: 0 rows)"_s;
    QTest::newRow("exact_pages") << select << 2 << qint64(200) << u"fp--s"_s
                                 << u"Page 2 / 2 (Total: 200 rows)"_s;
    // A statement with its own limit turns every control off, page size included, and is labelled
    // Custom Limit.
    QTest::newRow("own_limit") << u"SELECT * FROM t LIMIT 10"_s << 1 << qint64(-1) << u"-----"_s
                               << u"Custom Limit"_s;
    // A statement that is not paged turns every control off but keeps the plain page label.
    QTest::newRow("update") << u"UPDATE t SET a = 1"_s << 1 << qint64(-1) << u"-----"_s
                            << u"Page 1"_s;
    // Before anything has run, only the page size can change.
    QTest::newRow("nothing_run_yet") << QString() << 1 << qint64(-1) << u"----s"_s << u"Page 1"_s;
}

void tst_QueryStatement::pagingControls()
{
    QFETCH(QString, text);
    QFETCH(int, page);
    QFETCH(qint64, total);
    QFETCH(QString, enabled);
    QFETCH(QString, label);
    QueryPaging paging;
    paging.currentPage = page;
    paging.totalRows = total;
    // The controls depend only on the paging state and on the statement's kind of paging.
    const QueryPagingControls controls = queryPagingControls(paging, QueryStatement(text));
    QString actual;
    // The letters follow the column order: first, previous, next, last, page size.
    actual += controls.first ? u'f' : u'-';
    actual += controls.previous ? u'p' : u'-';
    actual += controls.next ? u'n' : u'-';
    actual += controls.last ? u'l' : u'-';
    actual += controls.pageSize ? u's' : u'-';
    QCOMPARE(actual, enabled);
    QCOMPARE(controls.label, label);
}

// Each move returns whether it changed the page. A new QueryPaging starts on page 1 with no total,
// so first and previous have nowhere to go.
void tst_QueryStatement::pageMoves()
{
    QueryPaging paging;
    QVERIFY(!paging.goFirst());
    QVERIFY(!paging.goPrevious());
    QVERIFY(!paging.goLast()); // no count yet
    QVERIFY(paging.goNext());  // past the end is allowed while the total is unknown
    // One move from page 1 gives offset (2 - 1) * 100 = 100.
    QCOMPARE(paging.offset(), 100);
    paging.totalRows = 250;
    // With 250 rows the last page is ceil(250 / 100) = 3. From there, next and another last change
    // nothing and return false.
    QVERIFY(paging.goLast());
    QCOMPARE(paging.currentPage, 3);
    QVERIFY(!paging.goNext());
    QVERIFY(!paging.goLast());
    QVERIFY(paging.goPrevious());
    QVERIFY(paging.goFirst());
    QCOMPARE(paging.offset(), 0);
}

// The checks need no QApplication, so the test runs without one.
QTEST_APPLESS_MAIN(tst_QueryStatement)
#include "tst_QueryStatement.moc"
