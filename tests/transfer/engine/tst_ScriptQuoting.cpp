#include "BackupJob.h"
#include "DatabaseBridge.h"
#include "DatabaseDumpJob.h"
#include "JobContext.h"
#include "ScriptRunJob.h"
#include "SqlTextHelpers.h"
#include "TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Script files whose strings and comments read otherwise under another sql_mode or another client
// character set, run by the program and by the mariadb client on the same server: the client
// reads each statement as the session that runs it does (it follows the server's report after
// each statement), and so must the program, wherever the mode comes from (the file, a version
// comment, the server's global mode). Every table's rows and every routine's and trigger's
// sql_mode and body must come out the same. The server's global mode changes here, so the
// program runs alone on its server.
class tst_ScriptQuoting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runsAsTheClientRuns_data();
    void runsAsTheClientRuns();

private:
    // What the file is: a script as it stands, or one the program writes from a database the
    // script makes (its backup, its dump) or the standard tool dumps.
    enum class Kind { Script, Backup, Dump, DumpTool };
    QString writeFile(const QByteArray &bytes);
    QString fileOf(Kind kind, const ScratchDatabase &source, const QStringList &dumpOptions);
    // `text` in the character set `charset`, as the server converts it.
    QByteArray encoded(const QByteArray &text, const QString &charset);
    // Every table's rows, and every routine's and trigger's sql_mode and body, of `database`.
    QString contents(const QString &database);

    DatabaseBridge m_bridge;
    QTemporaryDir m_folder;
    int m_files = 0;
};

void tst_ScriptQuoting::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QVERIFY(TestDatabase::connect(m_bridge));
    QVERIFY(m_folder.isValid());
}

QString tst_ScriptQuoting::writeFile(const QByteArray &bytes)
{
    const QString path = m_folder.filePath(u"file%1"_s.arg(++m_files));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray tst_ScriptQuoting::encoded(const QByteArray &text, const QString &charset)
{
    // Only the characters beyond ASCII: Shift-JIS, for one, has a character of its own for the
    // backslash, which the file's escapes must not become.
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i;
        while (end < text.size() && uchar(text.at(end)) >= 0x80)
            ++end;
        if (end == i) {
            bytes += text.at(i++);
            continue;
        }
        const ScalarResult converted = m_bridge.executeScalarResult(
            u"SELECT HEX(CONVERT(CONVERT(X'%1' USING utf8mb4) USING %2))"_s.arg(
                QString::fromLatin1(text.mid(i, end - i).toHex()), charset));
        bytes += QByteArray::fromHex(converted.value.toString().toLatin1());
        i = end;
    }
    return bytes;
}

QString tst_ScriptQuoting::fileOf(Kind kind, const ScratchDatabase &source,
                                  const QStringList &dumpOptions)
{
    const QString path = m_folder.filePath(u"file%1.sql"_s.arg(++m_files));
    JobContext job;
    if (kind == Kind::Backup) {
        BackupRequest request{TestDatabase::connectionInfo(), source.name(), path};
        const JobOutcome written = backupDatabase(job, request);
        return written.isDone() ? path : written.error;
    }
    if (kind == Kind::Dump) {
        DatabaseDumpRequest request;
        request.profile = TestDatabase::connectionInfo();
        request.database = source.name();
        request.filePath = path;
        request.date = u"2026-12-15 12:00:00"_s;
        const JobOutcome written = dumpDatabaseToFile(job, request);
        return written.isDone() ? path : written.error;
    }
    QByteArray dump;
    QString messages;
    if (!TestDatabase::runDumpTool(QStringList{u"--skip-lock-tables"_s, u"--routines"_s} +
                                       dumpOptions + QStringList{source.name()},
                                   &dump, &messages))
        return messages;
    return writeFile(dump);
}

QString tst_ScriptQuoting::contents(const QString &database)
{
    const QString name = toSqlLiteral(database);
    QString found;
    const auto add = [this, &found](const QString &title, const QString &sql) {
        const QueryResult result = m_bridge.executeNativeQuerySync(sql);
        found += title + u":\n"_s + result.error;
        for (const QList<QVariant> &row : result.rows) {
            QList<QString> cells;
            for (const QVariant &cell : row)
                cells.append(cell.isNull() ? u"NULL"_s : cell.toString());
            found += u"  "_s + cells.join(u" | "_s) + u'\n';
        }
    };
    const QueryResult tables = m_bridge.executeNativeQuerySync(
        u"SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = %1 ORDER BY 1"_s
            .arg(name));
    for (const QList<QVariant> &table : tables.rows) {
        const QString quoted = quoteTable(database, table.value(0).toString());
        add(u"table "_s + table.value(0).toString(), u"SELECT * FROM %1 ORDER BY 1"_s.arg(quoted));
    }
    add(u"routines"_s,
        u"SELECT ROUTINE_NAME, SQL_MODE, ROUTINE_DEFINITION FROM "
        "information_schema.ROUTINES WHERE ROUTINE_SCHEMA = %1 ORDER BY 1"_s.arg(name));
    add(u"triggers"_s,
        u"SELECT TRIGGER_NAME, SQL_MODE, ACTION_STATEMENT FROM "
        "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = %1 ORDER BY 1"_s.arg(name));
    return found;
}

void tst_ScriptQuoting::runsAsTheClientRuns_data()
{
    QTest::addColumn<QByteArray>("script"); // Kind::Script: the file; else what makes the source
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("serverMode");        // flags added to the server's global sql_mode
    QTest::addColumn<QString>("expected");          // a line that the contents must hold
    QTest::addColumn<QStringList>("clientOptions"); // of the client, and of the dump tool
    QTest::addColumn<QString>("encoding"); // the character set the script is written in; empty:
                                           // UTF-8, as it stands

    const auto script = [](const char *tag, const QByteArray &text, const QString &expected,
                           const QString &serverMode = QString()) {
        QTest::newRow(tag) << text << int(Kind::Script) << serverMode << expected << QStringList()
                           << QString();
    };
    // The rows of a user's file, with strings that end at a backslash and comment markers in
    // strings; a procedure under another delimiter after them.
    const QByteArray paths = "CREATE TABLE paths (id INT PRIMARY KEY, p VARCHAR(50));\n";
    const QByteArray pathRows = "INSERT INTO paths VALUES (1, 'C:\\');\n"
                                "INSERT INTO paths VALUES (2, 'x'), (3, 'a /* b'), (4, 'c */ d');\n"
                                "INSERT INTO paths VALUES (5, 'D:\\temp\\');\n"
                                "DELIMITER //\n"
                                "CREATE PROCEDURE show_path() BEGIN SELECT 'E:\\'; "
                                "SELECT p FROM paths WHERE p = 'C:\\'; END //\n"
                                "DELIMITER ;\n";
    const QString pathsHeld = u"  4 | c */ d\n  5 | D:\\temp\\\n"_s;
    script("mode_set_by_the_file", paths + "SET sql_mode = 'NO_BACKSLASH_ESCAPES';\n" + pathRows,
           pathsHeld);
    script("mode_added_by_concat",
           paths + "SET sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');\n" + pathRows,
           pathsHeld);
    script("mode_in_a_version_comment",
           paths + "/*!40101 SET SQL_MODE = 'NO_BACKSLASH_ESCAPES' */;\n" + pathRows, pathsHeld);
    // The server's own mode, and a file that sets none: its procedure and trigger keep that mode,
    // without the flag the program adds around the rows it writes.
    script("mode_of_the_server",
           "CREATE TABLE ai (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(20));\n"
           "INSERT INTO ai VALUES (1, 'C:\\');\n"
           "CREATE PROCEDURE add_zero() INSERT INTO ai VALUES (0, 'zero');\n"
           "CREATE TRIGGER ai_v BEFORE INSERT ON ai FOR EACH ROW SET NEW.v = CONCAT(NEW.v, '\\');\n"
           "INSERT INTO ai VALUES (2, '-- six');\n",
           u"  2 | -- six\\\n"_s, u"NO_BACKSLASH_ESCAPES"_s);
    script("ansi_quotes_of_the_server",
           "CREATE TABLE \"q\\\" (id INT PRIMARY KEY, s VARCHAR(20));\n"
           "INSERT INTO \"q\\\" VALUES (1, 'it\\'s;');\n"
           "INSERT INTO \"q\\\" VALUES (2, 'x');\n"
           "DELIMITER //\n"
           "CREATE PROCEDURE pq() BEGIN SELECT \"q\\\".\"s\" FROM \"q\\\"; END //\n"
           "DELIMITER ;\n",
           u"table q\\:\n  1 | it's;\n"_s, u"ANSI_QUOTES"_s);
    // Set and taken off again, as a dump saves and puts back the mode, and as users write it.
    script("mode_set_and_taken_off",
           paths + "SET @saved_mode = @@sql_mode;\n"
                   "SET sql_mode = 'NO_BACKSLASH_ESCAPES';\n"
                   "INSERT INTO paths VALUES (1, 'C:\\'), (9, 'a /* b */ c -- d');\n"
                   "SET sql_mode = @saved_mode;\n"
                   "INSERT INTO paths VALUES (2, 'it\\'s;\\\\');\n"
                   "SET sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');\n"
                   "INSERT INTO paths VALUES (3, 'D:\\');\n"
                   "SET SESSION sql_mode = DEFAULT;\n"
                   "INSERT INTO paths VALUES (4, 'a\\'b');\n"
                   "DELIMITER //\n"
                   "CREATE PROCEDURE p() BEGIN SELECT 'x\\'y;'; END //\n"
                   "DELIMITER ;\n",
           u"  4 | a'b\n  9 | a /* b */ c -- d\n"_s);
    // A mode put back from a variable that a trigger, or a stored function called in a SELECT,
    // gave another value behind the text's back: only the server can tell the mode after it.
    const QByteArray fourRows = "INSERT INTO t (v) VALUES ('C:\\');\n"
                                "INSERT INTO t (v) VALUES ('a /* b');\n"
                                "INSERT INTO t (v) VALUES ('c */ d');\n"
                                "INSERT INTO t (v) VALUES ('end');\n";
    const QString fourHeld = u"  1 | C:\\\n  2 | a /* b\n  3 | c */ d\n  4 | end\n"_s;
    script("mode_variable_changed_by_a_trigger",
           "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(200));\n"
           "CREATE TABLE tg (i INT);\n"
           "CREATE TRIGGER tgx AFTER INSERT ON tg FOR EACH ROW "
           "SET @OLD_SQL_MODE = 'NO_BACKSLASH_ESCAPES';\n"
           "SET @OLD_SQL_MODE = @@SQL_MODE;\n"
           "INSERT INTO tg VALUES (1);\n"
           "SET sql_mode = @OLD_SQL_MODE;\n" +
               fourRows,
           fourHeld);
    script("mode_variable_changed_by_a_function_in_a_select",
           "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(200));\n"
           "DELIMITER //\n"
           "CREATE FUNCTION f() RETURNS INT BEGIN SET @saved = 'NO_BACKSLASH_ESCAPES'; "
           "RETURN 1; END //\n"
           "DELIMITER ;\n"
           "SET @saved = @@sql_mode;\n"
           "SELECT f();\n"
           "SET sql_mode = @saved;\n" +
               fourRows,
           fourHeld);
    // Lone comments for a newer server, whatever they hold, between rows: nothing to run here.
    script("rows_in_comments_for_a_newer_server",
           "CREATE TABLE v (id INT AUTO_INCREMENT PRIMARY KEY, s VARCHAR(20));\n"
           "INSERT INTO v (s) VALUES ('a');\n"
           "/*!99999 REPLACE INTO v (s) VALUES ('x') */;\n"
           "INSERT INTO v (s) VALUES ('b');\n"
           "/*!50700 INSERT INTO v (s) VALUES ('y') */;\n"
           "/*!80000 INSERT INTO v (s) VALUES ('y') */;\n"
           "/*!110000 INSERT INTO v (s) VALUES ('y') */;\n"
           "/*M!119900 INSERT INTO v (s) VALUES ('y') */;\n"
           "INSERT INTO v (s) VALUES ('c');\n",
           u"  2 | b\n  3 | c\n"_s);
    // Comments the server runs only when it is new enough: for this one, nothing to run.
    script("version_comments_for_a_newer_server",
           "CREATE TABLE v (id INT PRIMARY KEY);\n"
           "INSERT INTO v VALUES (1);\n/*!99999 SET @x = 1 */;\n"
           "INSERT INTO v VALUES (2);\n/*M!119900 SET @y = 1 */;\n"
           "INSERT INTO v VALUES (3);\n/*!999999 SET @z = 1 */;\n/*!80000 SET @w = 1 */;\n"
           "INSERT INTO v VALUES (4);\n",
           u"  4\n"_s);
    script("comment_end_in_a_version_comments_string",
           "CREATE TABLE s (id INT PRIMARY KEY, v VARCHAR(20));\n"
           "/*!40101 SET @b = '*/' */;\n"
           "INSERT INTO s VALUES (1, @b);\n"
           "INSERT INTO s VALUES (2, 'x;y');\n",
           u"  1 | */\n  2 | x;y\n"_s);
    // The file's rows come from the one file the statement names (@DATA@: a file of three rows).
    QTest::newRow("load_data_local")
        << QByteArray("CREATE TABLE l0 (id INT PRIMARY KEY, v VARCHAR(40));\n"
                      "LOAD DATA LOCAL INFILE '@DATA@' INTO TABLE l0 FIELDS TERMINATED BY ',';\n"
                      "INSERT INTO l0 VALUES (4, 'after');\n")
        << int(Kind::Script) << QString() << u"  3 | three\n  4 | after\n"_s
        << QStringList{u"--local-infile=1"_s} << QString();
    // Wherever the statement stands: after an INSERT of a chunk, two in a chunk, in a version
    // comment that runs, and first in a chunk.
    QTest::newRow("load_data_local_in_chunks_and_comments")
        << QByteArray("CREATE TABLE l1 (id INT PRIMARY KEY, v VARCHAR(40));\n"
                      "CREATE TABLE l2 (id INT, v VARCHAR(40));\n"
                      "CREATE TABLE l3 (id INT PRIMARY KEY, v VARCHAR(40));\n"
                      "CREATE TABLE l4 (id INT PRIMARY KEY, v VARCHAR(40));\n"
                      "DELIMITER ;;\n"
                      "INSERT INTO l1 VALUES (10, 'x'); LOAD DATA LOCAL INFILE '@DATA@' INTO "
                      "TABLE l1 FIELDS TERMINATED BY ',';;\n"
                      "LOAD DATA LOCAL INFILE '@DATA@' INTO TABLE l2 FIELDS TERMINATED BY ','; "
                      "LOAD DATA LOCAL INFILE '@DATA@' INTO TABLE l2 FIELDS TERMINATED BY ','; "
                      "INSERT INTO l2 VALUES (12, 'y');;\n"
                      "DELIMITER ;\n"
                      "/*!40101 LOAD DATA LOCAL INFILE '@DATA@' INTO TABLE l3 FIELDS "
                      "TERMINATED BY ',' */;\n"
                      "INSERT INTO l4 VALUES (11, 'after');\n")
        << int(Kind::Script) << QString() << u"table l3:\n  1 | one\n  2 | two\n  3 | three\n"_s
        << QStringList{u"--local-infile=1"_s} << QString();
    // Guard: the default mode, where a backslash escapes.
    script("default_mode_escapes",
           "CREATE TABLE e (id INT PRIMARY KEY, v VARCHAR(40));\n"
           "INSERT INTO e VALUES (1, 'it\\'s'), (2, 'back\\\\slash'), (3, 'semi;colon'), "
           "(4, '\\';-- ');\n"
           "DELIMITER //\n"
           "CREATE PROCEDURE q() BEGIN SELECT 'a\\'b;'; SELECT '\\\\'; END //\n"
           "DELIMITER ;\n",
           u"  4 | ';-- \n"_s);

    // A trigger made under the mode, in the program's own backup and dump and in mariadb-dump's.
    const QByteArray triggerSource =
        "CREATE TABLE a (p VARCHAR(50));\n"
        "SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');\n"
        "CREATE TRIGGER trg_nb BEFORE INSERT ON a FOR EACH ROW SET NEW.p = CONCAT('C:\\', NEW.p);\n"
        "SET SESSION sql_mode = DEFAULT;\n"
        "CREATE TABLE b (id INT PRIMARY KEY, s VARCHAR(20));\n"
        "INSERT INTO b VALUES (1, 'one'), (2, 'two\\\\x');\n";
    const QString triggerHeld = u"  trg_nb | "_s;
    QTest::newRow("trigger_in_the_programs_backup")
        << triggerSource << int(Kind::Backup) << QString() << triggerHeld << QStringList()
        << QString();
    QTest::newRow("trigger_in_the_programs_dump") << triggerSource << int(Kind::Dump) << QString()
                                                  << triggerHeld << QStringList() << QString();
    QTest::newRow("trigger_in_the_dump_tools_file")
        << triggerSource << int(Kind::DumpTool) << QString() << triggerHeld << QStringList()
        << QString();

    // A mode that the server puts back behind the flags it reports: set for one statement, or
    // inside a procedure, a compound statement or a prepared statement, or by a trigger for the
    // statement that fired it. The flags stay wrong (after a procedure, until the next SET of
    // the mode) while the server reads what follows under the session's own mode. The client
    // follows the flags, so it runs the same file with a SET of the mode to itself after each
    // such statement (@SYNC@), which puts them right.
    const QByteArray tagged =
        "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, tag VARCHAR(20), v VARCHAR(200));\n";
    const QByteArray crafted = "CONCAT('a\\', /* ', ' */ b\\'')";
    const QString craftedHeld = u"a', /*  */ b'"_s;
    script("mode_for_one_statement",
           tagged +
               "SET STATEMENT sql_mode = 'NO_BACKSLASH_ESCAPES' FOR "
               "INSERT INTO t (tag, v) VALUES ('s', 'x');\n@SYNC@"
               "INSERT INTO t (tag, v) VALUES ('m6b', " +
               crafted +
               ");\n"
               "INSERT INTO t (tag, v) VALUES ('m6b', 'last');\n",
           u"  2 | m6b | "_s + craftedHeld);
    script("mode_set_inside_a_procedure",
           tagged +
               "CREATE PROCEDURE pm() SET sql_mode = 'NO_BACKSLASH_ESCAPES';\n"
               "CALL pm();\n@SYNC@"
               "INSERT INTO t (tag, v) VALUES ('call', " +
               crafted +
               ");\n"
               "DO 0;\n"
               "INSERT INTO t (tag, v) VALUES ('later', 'it\\'s');\n"
               "SET sql_mode = 'NO_BACKSLASH_ESCAPES';\n"
               "INSERT INTO t (tag, v) VALUES ('own', 'C:\\');\n"
               "SET sql_mode = DEFAULT;\n"
               "INSERT INTO t (tag, v) VALUES ('default', 'x\\'y');\n",
           u"  1 | call | "_s + craftedHeld +
               u"\n  2 | later | it's\n  3 | own | C:\\\n"
               "  4 | default | x'y\n"_s);
    script("mode_set_in_a_block_and_in_prepared_statements",
           tagged +
               "CREATE PROCEDURE pm() SET sql_mode = 'NO_BACKSLASH_ESCAPES';\n"
               "DELIMITER //\n"
               "BEGIN NOT ATOMIC SET sql_mode = 'NO_BACKSLASH_ESCAPES'; END //\n"
               "DELIMITER ;\n@SYNC@"
               "INSERT INTO t (tag, v) VALUES ('block', " +
               crafted +
               ");\n"
               "EXECUTE IMMEDIATE 'CALL pm()';\n@SYNC@"
               "INSERT INTO t (tag, v) VALUES ('immediate', 'it\\'s');\n"
               "PREPARE s FROM 'CALL pm()';\n"
               "EXECUTE s;\n@SYNC@"
               "INSERT INTO t (tag, v) VALUES ('prepared', " +
               crafted + ");\n",
           u"  1 | block | "_s + craftedHeld + u"\n  2 | immediate | it's\n  3 | prepared | "_s +
               craftedHeld);
    // More rows than a batch holds, in the file's own mode: the row after them goes in a batch
    // of its own, without the run's SETs of the mode around it.
    script("mode_flags_set_by_a_trigger",
           tagged +
               "SET sql_mode = DEFAULT;\n"
               "CREATE TABLE tg (i INT);\n"
               "CREATE TRIGGER tgm BEFORE INSERT ON tg FOR EACH ROW "
               "SET sql_mode = 'NO_BACKSLASH_ESCAPES';\n" +
               QByteArray("INSERT INTO tg VALUES (1);\n").repeated(160) +
               "@SYNC@INSERT INTO t (tag, v) VALUES ('trigger', " + crafted + ");\n",
           u"  1 | trigger | "_s + craftedHeld);

    // Files in a client character set whose characters' second byte may be a backslash (0x5C)
    // or a backtick (0x60): the file written in it, with SET NAMES first, and mariadb-dump's file
    // of such characters (whose routine bodies and table definitions stand under another
    // client character set, utf8mb4, in the same file).
    struct DoubleBytes
    {
        const char *charset;
        const char *text; // five characters, each with 0x5C for its second byte
        const char *name; // characters with 0x60 for their second byte
    };
    for (const DoubleBytes &d :
         {DoubleBytes{"sjis", "ソ表能予十", "形描"}, DoubleBytes{"cp932", "ソ表能予十", "形描"},
          DoubleBytes{"big5", "功許蓋枯愧", "亡奈害"}, DoubleBytes{"gbk", "乗俓僜刓嘰", "卄宍"}}) {
        const QByteArray text(d.text);
        const QByteArray one = QString::fromUtf8(text).left(1).toUtf8();
        const QByteArray table = "`" + QByteArray(d.name) + "`";
        const QByteArray create = "CREATE TABLE " + table +
                                  " (id INT PRIMARY KEY, v VARCHAR(50)) CHARACTER SET utf8mb4;\n";
        const QString charset = QString::fromLatin1(d.charset);
        const QStringList clientCharset{u"--default-character-set="_s + charset};
        const QByteArray file =
            "SET NAMES " + QByteArray(d.charset) + ";\n" + create + "INSERT INTO " + table +
            " VALUES (1, '" + text + "');\n" + "INSERT INTO " + table + " VALUES (2, CONCAT('" +
            one + "', ' /* ', ' */ ', /*'*/ 'z'));\n" + "INSERT INTO " + table + " VALUES (3, '" +
            one + "\\'" + one + "');\n" + "DELIMITER //\nCREATE PROCEDURE p() BEGIN SELECT '" +
            text + "'; SELECT 'x'; END //\nDELIMITER ;\n";
        const QString chars = QString::fromUtf8(text);
        const QString first = QString::fromUtf8(one);
        QTest::newRow(qPrintable(u"file_in_"_s + charset))
            << file << int(Kind::Script) << QString()
            << u"  1 | %1\n  2 | %2 /*  */ z\n  3 | %2'%2\n"_s.arg(chars, first) << clientCharset
            << charset;
        // mariadb-dump doubles a backtick that is a character's second byte in a name: the
        // table of its file has a name of ASCII letters. Comment markers in the row after a
        // character that ends in a backslash.
        const QByteArray source = QByteArray(create).replace(table, "t") +
                                  "INSERT INTO t VALUES (1, '" + text +
                                  "'), (2, ' /* x'), (3, 'y */ '), (4, '" + one + "''');\n" +
                                  "CREATE PROCEDURE p() SELECT '" + text + "';\n";
        QTest::newRow(qPrintable(u"dump_tool_file_in_"_s + charset))
            << source << int(Kind::DumpTool) << QString()
            << u"  1 | %1\n  2 |  /* x\n  3 | y */ \n  4 | %2'\n"_s.arg(chars, first)
            << clientCharset << QString();
    }
    // Guard: the same characters in a UTF-8 file, whose later bytes are never ASCII.
    script("file_in_utf8",
           "SET NAMES utf8mb4;\n"
           "CREATE TABLE `形描` (id INT PRIMARY KEY, v VARCHAR(50));\n"
           "INSERT INTO `形描` VALUES (1, CONCAT('ソ', ' /* ', ' */ ', /*'*/ 'z')), "
           "(2, 'ソ\\'表');\n",
           u"  1 | ソ /*  */ z\n  2 | ソ'表\n"_s);
}

void tst_ScriptQuoting::runsAsTheClientRuns()
{
    QFETCH(QByteArray, script);
    QFETCH(int, kind);
    QFETCH(QString, serverMode);
    QFETCH(QString, expected);
    QFETCH(QStringList, clientOptions);
    QFETCH(QString, encoding);
    ScratchDatabase byProgram(u"quoting"_s);
    ScratchDatabase byClient(u"quoting"_s);
    std::unique_ptr<ScratchDatabase> source;
    QString path;
    QByteArray bytes; // for the client
    if (Kind(kind) == Kind::Script) {
        const QString rows = writeFile("1,one\n2,two\n3,three\n");
        script.replace("@DATA@", QFile::encodeName(rows));
        if (!encoding.isEmpty())
            script = encoded(script, encoding);
        bytes = QByteArray(script).replace("@SYNC@", "SET sql_mode = @@SESSION.sql_mode;\n");
        path = writeFile(script.replace("@SYNC@", ""));
    } else {
        source = std::make_unique<ScratchDatabase>(u"source"_s);
        QVERIFY(source->exec(QString::fromUtf8(script)));
        path = fileOf(Kind(kind), *source, clientOptions);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    {
        ServerSqlMode mode(serverMode);
        QVERIFY(mode.isValid());
        ScriptRunRequest request;
        request.profile = TestDatabase::connectionInfo();
        request.database = byProgram.name();
        request.filePath = path;
        JobContext job;
        const JobOutcome outcome = runSqlScript(job, request);
        QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
        QString output;
        QVERIFY2(TestDatabase::runClient(byClient.name(), bytes, &output, clientOptions),
                 qPrintable(output));
    }
    const QString client = contents(byClient.name());
    QVERIFY2(client.contains(expected), qPrintable(client));
    QCOMPARE(contents(byProgram.name()), client);
}

QTEST_GUILESS_MAIN(tst_ScriptQuoting)
#include "tst_ScriptQuoting.moc"
