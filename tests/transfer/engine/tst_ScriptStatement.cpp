/*
 * Checks what ScriptStatement::classify reports about single statements and chunks of several, and
 * what the free localInfileNames function finds, as data-driven QtTest cases: each _data method
 * adds rows whose columns its matching slot fetches by name. traits folds the boolean flags into
 * one comma-joined string, savepoints compares the action and the name, and quotingForecast walks
 * a QuotingForecast through a sequence of statements. In that walk, each statement is classified
 * with the forecast's current quoting before the forecast judges it, and a report follows each
 * one.
 */
#include "LocalInfileName.h"
#include "QuotingForecast.h"
#include "ScriptStatement.h"

#include <QTest>

using namespace Qt::StringLiterals;

// What a script run reads from a statement before it sends it: whether it sets the session's
// sql_mode, writes rows, or must travel alone.
class tst_ScriptStatement : public QObject
{
    Q_OBJECT

private slots:
    void traits_data();
    void traits();
    void savepoints_data();
    void savepoints();
    void quotingForecast_data();
    void quotingForecast();
    void localInfileNames_data();
    void localInfileNames();
};

void tst_ScriptStatement::traits_data()
{
    QTest::addColumn<QByteArray>("statement");
    // "mode", "rows", "local" (a LOCAL file is loaded), "nothing" (maybe nothing to run on this
    // server), "alone", "commits", or empty
    QTest::addColumn<QString>("expected");

    // A plain assignment of the mode gives "mode" and nothing else: a SET alone neither writes
    // rows nor has to travel alone.
    QTest::newRow("set_mode") << QByteArray("SET sql_mode = 'ANSI'") << u"mode"_s;
    QTest::newRow("session_variable")
        << QByteArray("SET @@SESSION.sql_mode := 'NO_AUTO_VALUE_ON_ZERO,ANSI'") << u"mode"_s;
    // The version comment is read as code, and of its two assignments only the second,
    // SQL_MODE=..., sets the session's mode; the first just saves it into a user variable.
    QTest::newRow("dump_tool_header")
        << QByteArray("/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */")
        << u"mode"_s;
    QTest::newRow("put_back_from_variable")
        << QByteArray("/*!50003 SET sql_mode = @saved_sql_mode */") << u"mode"_s;
    // The value may be any expression; classify reports that the mode is set, not what it becomes.
    QTest::newRow("expression_of_the_mode")
        << QByteArray("SET sql_mode = REPLACE(@@sql_mode, ',A', ''), @x = 1") << u"mode"_s;
    // Reading the session's mode into a user variable does not set it, so no flag is expected.
    QTest::newRow("saved_into_variable")
        << QByteArray("SET @saved_sql_mode = @@SESSION.sql_mode") << QString();
    QTest::newRow("global") << QByteArray("SET GLOBAL sql_mode = 'ANSI'") << QString();
    QTest::newRow("global_variable") << QByteArray("SET @@GLOBAL.sql_mode = 'ANSI'") << QString();
    // The scope applies per assignment: GLOBAL covers only max_connections, and the SESSION
    // sql_mode after it still counts.
    QTest::newRow("global_then_session")
        << QByteArray("SET GLOBAL max_connections = 10, SESSION sql_mode = 'ANSI'") << u"mode"_s;
    // The comma inside CONCAT's parentheses must not end the assignment, or the sql_mode after the
    // call would be missed.
    QTest::newRow("after_a_function_call")
        << QByteArray("SET @a = CONCAT('x', 'y'), sql_mode = 'ANSI'") << u"mode"_s;
    // SET STATEMENT ... FOR gives "alone" but not "mode".
    QTest::newRow("one_statement_only")
        << QByteArray("SET STATEMENT sql_mode = '' FOR CALL p()") << u"alone"_s;
    QTest::newRow("names") << QByteArray("SET NAMES utf8mb4") << QString();

    // The semicolon is inside a string, so this stays one statement that writes rows.
    QTest::newRow("insert") << QByteArray("INSERT INTO t VALUES (0, 'a;b')") << u"rows"_s;
    QTest::newRow("versioned_replace")
        << QByteArray("/*!40000 REPLACE INTO t VALUES (0) */") << u"rows"_s;
    QTest::newRow("update") << QByteArray("UPDATE t SET a = 0") << QString();
    // Two statements in one chunk: it travels alone and commits because of the CREATE PROCEDURE,
    // while the INSERT at its head is not reported as writing rows.
    QTest::newRow("chunk_after_insert")
        << QByteArray("INSERT INTO t VALUES (0); CREATE PROCEDURE p() SELECT 1")
        << u"alone, commits"_s;
    // The SET at the head of the chunk still reports "mode", ahead of "alone" and "commits".
    QTest::newRow("chunk_after_set")
        << QByteArray("SET sql_mode = 'ANSI_QUOTES'; CREATE PROCEDURE p() SELECT 1")
        << u"mode, alone, commits"_s;
    // The semicolon inside BEGIN ... END does not split the text, yet the trigger still travels
    // alone and commits.
    QTest::newRow("compound_body")
        << QByteArray("/*!50003 CREATE*/ /*!50003 TRIGGER tr BEFORE INSERT ON t FOR EACH ROW "
                      "BEGIN SET NEW.a = 1; END */")
        << u"alone, commits"_s;
    QTest::newRow("call") << QByteArray("CALL p()") << u"alone, commits"_s;
    // Semicolons inside single, back and double quotes, a line comment and a block comment all
    // leave one plain statement, so no flag is expected.
    QTest::newRow("semicolons_quoted_or_commented")
        << QByteArray("SELECT ';', `;`, \";\" -- ;\n/* ; */") << QString();
    // Comments that a newer server runs: this one may find nothing to run in them.
    QTest::newRow("comment_for_a_newer_server")
        << QByteArray("/*!99999 SET @x = 1 */") << u"nothing, alone"_s;
    // The MariaDB-only comment form with a six-digit version behaves like the plain one, and the
    // CREATE TABLE inside it still reports "commits".
    QTest::newRow("mariadb_comment_with_a_version")
        << QByteArray("/*M!119900 CREATE TABLE t (a INT) */") << u"nothing, alone, commits"_s;
    QTest::newRow("rows_in_a_comment_for_a_newer_server")
        << QByteArray("/*!99999 REPLACE INTO t (v) VALUES ('x') */") << u"rows, nothing, alone"_s;
    // A sandbox line and a version comment the server runs, one after the other, are expected to
    // report only "commits".
    QTest::newRow("dump_tool_sandbox_line_before_a_comment_that_runs")
        << QByteArray("/*M!999999\\- enable the sandbox mode */ \n"
                      "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */")
        << u"commits"_s;
    // A comment for a newer server in the middle of an INSERT keeps "rows" but adds neither
    // "nothing" nor "alone".
    QTest::newRow("comment_for_a_newer_server_inside_a_statement")
        << QByteArray("INSERT INTO t VALUES (1) /*!99999 , (2) */") << u"rows"_s;
    // LOW_PRIORITY between DATA and LOCAL must not hide the LOCAL keyword.
    QTest::newRow("load_data_local")
        << QByteArray("LOAD DATA LOW_PRIORITY LOCAL INFILE 'x.csv' INTO TABLE t")
        << u"local, alone"_s;
    QTest::newRow("load_data_local_after_an_insert_in_a_chunk")
        << QByteArray("INSERT INTO l VALUES (1); LOAD DATA LOCAL INFILE 'd.csv' INTO TABLE l")
        << u"local, alone, commits"_s;
    QTest::newRow("load_data_local_in_a_version_comment")
        << QByteArray("/*!40101 LOAD DATA LOCAL INFILE 'd.csv' INTO TABLE l */")
        << u"local, alone"_s;
    // Without LOCAL the server reads its own file, so none of the flags apply.
    QTest::newRow("load_data_from_the_server")
        << QByteArray("LOAD DATA INFILE 'x.csv' INTO TABLE t") << QString();
}

void tst_ScriptStatement::traits()
{
    QFETCH(QByteArray, statement);
    QFETCH(QString, expected);
    // The flags are appended in the same fixed order the expected strings use, so any missing or
    // extra flag shows up in the compared text.
    const ScriptStatement traits = ScriptStatement::classify(statement);
    QList<QString> found;
    if (traits.setsSqlMode)
        found.append(u"mode"_s);
    if (traits.writesRows)
        found.append(u"rows"_s);
    if (traits.loadsLocalFile)
        found.append(u"local"_s);
    if (traits.mayBeNothingToRun)
        found.append(u"nothing"_s);
    if (traits.travelsAlone)
        found.append(u"alone"_s);
    if (traits.commitsImplicitly)
        found.append(u"commits"_s);
    QCOMPARE(found.join(u", "_s), expected);
}

void tst_ScriptStatement::savepoints_data()
{
    QTest::addColumn<QByteArray>("statement");
    // The action is stored as an int, and savepoints() casts the classified enum to int to compare
    // it.
    QTest::addColumn<int>("action"); // ScriptStatement::Savepoint
    QTest::addColumn<QString>("name");
    using Savepoint = ScriptStatement::Savepoint;

    // The name comes back upper-cased: before_rows becomes BEFORE_ROWS.
    QTest::newRow("set") << QByteArray("SAVEPOINT before_rows") << int(Savepoint::Set)
                         << u"BEFORE_ROWS"_s;
    QTest::newRow("rollback_to") << QByteArray("ROLLBACK TO SAVEPOINT Before_Rows")
                                 << int(Savepoint::RollBackTo) << u"BEFORE_ROWS"_s;
    // Lower-case keywords and the optional WORK are accepted; s1 becomes S1.
    QTest::newRow("rollback_work_to")
        << QByteArray("rollback work to s1") << int(Savepoint::RollBackTo) << u"S1"_s;
    // Here "savepoint" is taken as the keyword with no name after it, so the action is known and
    // the name stays empty.
    QTest::newRow("keyword_alone")
        << QByteArray("ROLLBACK TO savepoint") << int(Savepoint::RollBackTo) << QString();
    // A back-quoted name is not read: the action is still RollBackTo, but the name is empty.
    QTest::newRow("quoted_name") << QByteArray("ROLLBACK TO SAVEPOINT `s 1`")
                                 << int(Savepoint::RollBackTo) << QString();
    QTest::newRow("release") << QByteArray("RELEASE SAVEPOINT s1") << int(Savepoint::Release)
                             << u"S1"_s;
    QTest::newRow("whole_rollback") << QByteArray("ROLLBACK") << int(Savepoint::None) << QString();
    // A SAVEPOINT heading a chunk gives no action at all.
    QTest::newRow("in_a_chunk") << QByteArray("SAVEPOINT s1; INSERT INTO t VALUES (1)")
                                << int(Savepoint::None) << QString();
}

void tst_ScriptStatement::savepoints()
{
    QFETCH(QByteArray, statement);
    QFETCH(int, action);
    QFETCH(QString, name);
    const ScriptStatement traits = ScriptStatement::classify(statement);
    QCOMPARE(int(traits.savepointAction), action);
    QCOMPARE(traits.savepoint, name);
}

void tst_ScriptStatement::quotingForecast_data()
{
    QTest::addColumn<QList<QByteArray>>("statements");
    QTest::addColumn<QString>("keeps"); // for each statement: k, it keeps the quoting; c, it may
                                        // change it (the server's word is needed after it)
    using S = QList<QByteArray>;
    // mariadb-dump's header and a stored program's mode saved and set: the quoting stays, so its
    // batches do too. The mode put back from a variable is the server's to tell: a trigger or a
    // stored function may have given the variable another value since.
    QTest::newRow("dump_tool_file")
        << S{"/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */",
             "INSERT INTO t VALUES ('a\\'b')",
             "/*!50003 SET @saved_sql_mode       = @@sql_mode */",
             "/*!50003 SET sql_mode              = 'STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION' */",
             "/*!50003 CREATE*/ /*!50017 DEFINER=`root`@`localhost`*/ /*!50003 TRIGGER tr "
             "BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 1 */",
             "INSERT INTO users VALUES ('joe@example.com')",
             "/*!50003 SET sql_mode              = @saved_sql_mode */",
             "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */"}
        << u"kkkkkkcc"_s;
    // Each mode named here counts as changing how quotes are read, whatever its letter case and
    // even when it sits in a list.
    QTest::newRow("mode_that_reads_quotes_otherwise")
        << S{"SET sql_mode = 'ANSI'", "SET sql_mode = 'NO_BACKSLASH_ESCAPES'",
             "SET sql_mode = 'mssql'", "SET sql_mode = 'STRICT_ALL_TABLES,no_backslash_escapes'"}
        << u"cccc"_s;
    // Every value here is one the text cannot settle: an expression, DEFAULT, a variable, a
    // procedure call, a number, a back-quoted name, a one-statement SET or a comment for a newer
    // server.
    QTest::newRow("mode_that_cannot_be_read_from_the_text")
        << S{"SET sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')",
             "SET SESSION sql_mode = DEFAULT",
             "SET sql_mode = @never_saved",
             "CALL p()",
             "SET sql_mode = 2097152",
             "SET `sql_mode` = ''",
             "SET @@`sql_mode` = ''",
             "SET STATEMENT max_statement_time = 0 FOR SET sql_mode = 'NO_BACKSLASH_ESCAPES'",
             "/*!99999 SET sql_mode = 'STRICT_ALL_TABLES' */"}
        << u"ccccccccc"_s;
    // Global changes and a plain read leave the session's quoting as it was.
    QTest::newRow("global_modes") << S{"SET GLOBAL sql_mode = 'ANSI'", "SET @@GLOBAL.sql_mode = ''",
                                       "SELECT @@sql_mode"}
                                  << u"kkk"_s;
    // A variable saved with the mode: a trigger of the INSERT may give it another value.
    QTest::newRow("variable_given_another_value_behind_the_texts_back")
        << S{"SET @saved = @@SESSION.sql_mode", "INSERT INTO tg VALUES (1)",
             "SET sql_mode = @saved"}
        << u"kkc"_s;
    // The client character set: mariadb-dump's around each table, and the forms that may give
    // it one whose characters end with ASCII bytes.
    QTest::newRow("client_charset_of_the_same_kind")
        << S{"/*!40101 SET NAMES utf8mb4 */",
             "/*!40101 SET @saved_cs_client = @@character_set_client */",
             "/*!40101 SET character_set_client = utf8 */",
             "SET NAMES 'latin1' COLLATE 'latin1_bin'",
             "SET CHARACTER SET binary",
             "SET character_set_results = sjis",
             "SET GLOBAL character_set_client = sjis",
             "SET @names = 'sjis'"}
        << u"kkkkkkkk"_s;
    // Each of these may give the session a multi-byte client character set, or one the text cannot
    // name, so each one needs the server's word.
    QTest::newRow("client_charset_that_reads_bytes_otherwise")
        << S{"SET NAMES sjis",
             "SET NAMES 'cp932' COLLATE 'cp932_bin'",
             "SET CHARACTER SET big5",
             "SET CHARSET gbk",
             "SET @@SESSION.character_set_client = 'gbk'",
             "SET character_set_client = @saved_cs_client",
             "SET NAMES DEFAULT",
             "SET @@character_set_client = CONCAT('sj', 'is')"}
        << u"cccccccc"_s;
}

// Whether the statements after each one may be read as those before it: only where the text
// shows the session's quoting stays, without the server's report.
void tst_ScriptStatement::quotingForecast()
{
    QFETCH(QList<QByteArray>, statements);
    QFETCH(QString, keeps);
    // The walk starts from a default-constructed SqlQuoting.
    QuotingForecast forecast{SqlQuoting{}};
    QString found;
    for (const QByteArray &statement : std::as_const(statements)) {
        // Classifying with the forecast's current quoting reads each statement's strings the way
        // the session would at that point.
        const ScriptStatement traits = ScriptStatement::classify(statement, forecast.quoting());
        // The verdict is taken before the report below, so it rests on the text and its traits
        // alone.
        const bool kept = forecast.keepsQuoting(statement, traits);
        found += kept ? u'k' : u'c';
        // The server's word: the quoting it had.
        forecast.reported(&traits, SqlQuoting{});
    }
    QCOMPARE(found, keeps);
}

void tst_ScriptStatement::localInfileNames_data()
{
    QTest::addColumn<QByteArray>("statement");
    // Passed as the first member of SqlQuoting, with the second left false.
    QTest::addColumn<bool>("backslashEscapes");
    QTest::addColumn<QList<QByteArray>>("names");
    using N = QList<QByteArray>;
    QTest::newRow("plain") << QByteArray("LOAD DATA LOCAL INFILE '/tmp/rows.csv' INTO TABLE t")
                           << true << N{"/tmp/rows.csv"};
    QTest::newRow("escapes")
        << QByteArray("LOAD DATA LOCAL INFILE 'C:\\\\data\\\\it''s\\_1.csv' INTO TABLE t") << true
        << N{"C:\\data\\it's\\_1.csv"};
    // Without backslash escapes, the trailing backslash does not escape the closing quote, so the
    // name ends in a backslash.
    QTest::newRow("no_backslash_escapes")
        << QByteArray("LOAD DATA LOCAL INFILE 'C:\\data\\' INTO TABLE t") << false
        << N{"C:\\data\\"};
    QTest::newRow("double_quotes")
        << QByteArray("load xml local infile \"a.xml\" into table t") << true << N{"a.xml"};
    // A string with an introducer gives one empty entry instead of a name.
    QTest::newRow("introducer") << QByteArray("LOAD DATA LOCAL INFILE _utf8'a.csv' INTO TABLE t")
                                << true << N{QByteArray()};
    // Adjacent strings also give one empty entry, not their joined text.
    QTest::newRow("strings_one_after_the_other")
        << QByteArray("LOAD DATA LOCAL INFILE 'a' '.csv' INTO TABLE t") << true << N{QByteArray()};
    // The LOAD text inside the INSERT's string and the load without LOCAL are skipped; the two
    // LOCAL loads give their names in order.
    QTest::newRow("two_in_a_chunk_after_an_insert")
        << QByteArray("INSERT INTO t VALUES ('LOAD DATA LOCAL INFILE ''x''');\n"
                      "LOAD DATA CONCURRENT LOCAL INFILE 'a.csv' INTO TABLE t;\n"
                      "LOAD DATA INFILE 'server.csv' INTO TABLE t;\n"
                      "/*!40101 LOAD XML LOCAL INFILE 'b.xml' INTO TABLE t */")
        << true << N{"a.csv", "b.xml"};
}

// The names the server asks for: the value of each statement's string, read as the session
// reads it; none when one names the file in another form.
void tst_ScriptStatement::localInfileNames()
{
    QFETCH(QByteArray, statement);
    QFETCH(bool, backslashEscapes);
    QFETCH(QList<QByteArray>, names);
    // The leading :: reaches the free function, since unqualified lookup inside this slot would
    // find the member of the same name first.
    QCOMPARE(::localInfileNames(statement, SqlQuoting{backslashEscapes, false}), names);
}

// Runs the slots without creating a QApplication.
QTEST_APPLESS_MAIN(tst_ScriptStatement)

#include "tst_ScriptStatement.moc"
