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
};

void tst_ScriptStatement::traits_data()
{
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<QString>("expected"); // "mode", "rows", "alone", "alone, commits" or empty

    QTest::newRow("set_mode") << QByteArray("SET sql_mode = 'ANSI'") << u"mode"_s;
    QTest::newRow("session_variable")
        << QByteArray("SET @@SESSION.sql_mode := 'NO_AUTO_VALUE_ON_ZERO,ANSI'") << u"mode"_s;
    QTest::newRow("dump_tool_header")
        << QByteArray("/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */")
        << u"mode"_s;
    QTest::newRow("put_back_from_variable")
        << QByteArray("/*!50003 SET sql_mode = @saved_sql_mode */") << u"mode"_s;
    QTest::newRow("expression_of_the_mode")
        << QByteArray("SET sql_mode = REPLACE(@@sql_mode, ',A', ''), @x = 1") << u"mode"_s;
    QTest::newRow("saved_into_variable")
        << QByteArray("SET @saved_sql_mode = @@SESSION.sql_mode") << QString();
    QTest::newRow("global") << QByteArray("SET GLOBAL sql_mode = 'ANSI'") << QString();
    QTest::newRow("global_variable") << QByteArray("SET @@GLOBAL.sql_mode = 'ANSI'") << QString();
    QTest::newRow("global_then_session")
        << QByteArray("SET GLOBAL max_connections = 10, SESSION sql_mode = 'ANSI'") << u"mode"_s;
    QTest::newRow("after_a_function_call")
        << QByteArray("SET @a = CONCAT('x', 'y'), sql_mode = 'ANSI'") << u"mode"_s;
    QTest::newRow("one_statement_only")
        << QByteArray("SET STATEMENT sql_mode = '' FOR SELECT 1") << QString();
    QTest::newRow("names") << QByteArray("SET NAMES utf8mb4") << QString();

    QTest::newRow("insert") << QByteArray("INSERT INTO t VALUES (0, 'a;b')") << u"rows"_s;
    QTest::newRow("versioned_replace")
        << QByteArray("/*!40000 REPLACE INTO t VALUES (0) */") << u"rows"_s;
    QTest::newRow("update") << QByteArray("UPDATE t SET a = 0") << QString();
    QTest::newRow("chunk_after_insert")
        << QByteArray("INSERT INTO t VALUES (0); CREATE PROCEDURE p() SELECT 1")
        << u"alone, commits"_s;
    QTest::newRow("chunk_after_set")
        << QByteArray("SET sql_mode = 'ANSI_QUOTES'; CREATE PROCEDURE p() SELECT 1")
        << u"mode, alone, commits"_s;
    QTest::newRow("compound_body")
        << QByteArray("/*!50003 CREATE*/ /*!50003 TRIGGER tr BEFORE INSERT ON t FOR EACH ROW "
                      "BEGIN SET NEW.a = 1; END */")
        << u"alone, commits"_s;
    QTest::newRow("call") << QByteArray("CALL p()") << u"alone, commits"_s;
    QTest::newRow("semicolons_quoted_or_commented")
        << QByteArray("SELECT ';', `;`, \";\" -- ;\n/* ; */") << QString();
}

void tst_ScriptStatement::traits()
{
    QFETCH(QByteArray, statement);
    QFETCH(QString, expected);
    const ScriptStatement traits = ScriptStatement::classify(statement);
    QList<QString> found;
    if (traits.setsSqlMode)
        found.append(u"mode"_s);
    if (traits.writesRows)
        found.append(u"rows"_s);
    if (traits.travelsAlone)
        found.append(u"alone"_s);
    if (traits.commitsImplicitly)
        found.append(u"commits"_s);
    QCOMPARE(found.join(u", "_s), expected);
}

QTEST_APPLESS_MAIN(tst_ScriptStatement)

#include "tst_ScriptStatement.moc"
