#include "ScriptStatement.h"

#include <QTest>

using namespace Qt::StringLiterals;

// What a script run reads from a statement before it sends it, for the sql_mode its stored
// programs are made under.
class tst_ScriptStatement : public QObject
{
    Q_OBJECT

private slots:
    void modeAndPrograms_data();
    void modeAndPrograms();
};

void tst_ScriptStatement::modeAndPrograms_data()
{
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<QString>("expected"); // "program", "mode", "mode with zeros" or empty

    QTest::newRow("set_mode") << QByteArray("SET sql_mode = 'ANSI'") << u"mode"_s;
    QTest::newRow("session_variable_with_zeros")
        << QByteArray("SET @@SESSION.sql_mode := 'NO_AUTO_VALUE_ON_ZERO,ANSI'")
        << u"mode with zeros"_s;
    QTest::newRow("dump_tool_header")
        << QByteArray("/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */")
        << u"mode with zeros"_s;
    QTest::newRow("put_back_from_variable")
        << QByteArray("/*!50003 SET sql_mode = @saved_sql_mode */") << u"mode"_s;
    QTest::newRow("saved_into_variable")
        << QByteArray("SET @saved_sql_mode = @@SESSION.sql_mode") << QString();
    QTest::newRow("global") << QByteArray("SET GLOBAL sql_mode = 'ANSI'") << QString();
    QTest::newRow("global_variable") << QByteArray("SET @@GLOBAL.sql_mode = 'ANSI'") << QString();
    QTest::newRow("global_then_session")
        << QByteArray("SET GLOBAL max_connections = 10, SESSION sql_mode = 'ANSI'") << u"mode"_s;
    QTest::newRow("one_statement_only")
        << QByteArray("SET STATEMENT sql_mode = '' FOR SELECT 1") << QString();
    QTest::newRow("last_assignment_counts")
        << QByteArray("SET sql_mode = 'NO_AUTO_VALUE_ON_ZERO', "
                      "sql_mode = CONCAT_WS(',', 'ANSI', 'TRADITIONAL')")
        << u"mode"_s;
    QTest::newRow("names") << QByteArray("SET NAMES utf8mb4") << QString();

    QTest::newRow("procedure_quoted_definer")
        << QByteArray("CREATE DEFINER='u'@'%' PROCEDURE p() SELECT 1") << u"program"_s;
    QTest::newRow("dump_tool_trigger")
        << QByteArray("/*!50003 CREATE*/ /*!50017 DEFINER=`u`@`h`*/ /*!50003 TRIGGER tr BEFORE "
                      "INSERT ON t FOR EACH ROW SET NEW.a = 1 */")
        << u"program"_s;
    QTest::newRow("event_bare_definer")
        << QByteArray("CREATE DEFINER=u@localhost EVENT e ON SCHEDULE EVERY 1 DAY DO DO 1")
        << u"program"_s;
    QTest::newRow("alter_event") << QByteArray("ALTER EVENT e DISABLE") << u"program"_s;
    QTest::newRow("view_named_function")
        << QByteArray("CREATE DEFINER=`a`@`b` VIEW function AS SELECT 1") << QString();
    QTest::newRow("table_named_event") << QByteArray("CREATE TABLE event (a INT)") << QString();
    QTest::newRow("alter_procedure") << QByteArray("ALTER PROCEDURE p COMMENT 'x'") << QString();
}

void tst_ScriptStatement::modeAndPrograms()
{
    QFETCH(QByteArray, statement);
    QFETCH(QString, expected);
    const ScriptStatement traits = ScriptStatement::classify(statement);
    QString found;
    if (traits.definesStoredProgram)
        found = u"program"_s;
    if (traits.sqlModeChange == ScriptStatement::SqlModeChange::Set)
        found = u"mode"_s;
    if (traits.sqlModeChange == ScriptStatement::SqlModeChange::SetWithZeroAutoValues)
        found = u"mode with zeros"_s;
    QCOMPARE(found, expected);
}

QTEST_APPLESS_MAIN(tst_ScriptStatement)

#include "tst_ScriptStatement.moc"
