/*
 * Tests ProgramSqlMode on the sql_mode strings a server gives and on a live session. from() keeps
 * flags such as the strict, zero-date and group-by ones, and drops those that change how
 * statements are read, like NO_BACKSLASH_ESCAPES, ANSI_QUOTES, PIPES_AS_CONCAT and ORACLE. A
 * ProgramSqlMode made on a session inside runExclusiveSync is entered before the program's
 * statements, and the session's mode must come back through leave() or when the object goes out of
 * scope. use() sets the mode on a whole connection for a job.
 */
#include "ProgramSqlMode.h"

#include "BridgeSession.h"
#include "DatabaseBridge.h"
#include "TestDatabase.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_ProgramSqlMode : public QObject
{
    Q_OBJECT

private slots:
    void flagsThatChangeReadingGo_data();
    void flagsThatChangeReadingGo();
    void scopePutsTheSessionsModeBack_data();
    void scopePutsTheSessionsModeBack();
    void jobConnectionReadsDefinitionsWhole();
};

// The server's spelling of each mode, as @@sql_mode gives it.
void tst_ProgramSqlMode::flagsThatChangeReadingGo_data()
{
    QTest::addColumn<QString>("sessionMode");
    QTest::addColumn<QString>("programMode");
    // An empty mode stays empty.
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("server_default")
        << u"STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,"
           "NO_ENGINE_SUBSTITUTION"_s
        << u"STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,"
           "NO_ENGINE_SUBSTITUTION"_s;
    // Only NO_BACKSLASH_ESCAPES goes; STRICT_TRANS_TABLES is kept.
    QTest::newRow("no_backslash_escapes")
        << u"STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES"_s << u"STRICT_TRANS_TABLES"_s;
    // ANSI and each flag the server lists beside it for it are dropped; only STRICT_TRANS_TABLES
    // remains.
    QTest::newRow("ansi") << u"REAL_AS_FLOAT,PIPES_AS_CONCAT,ANSI_QUOTES,IGNORE_SPACE,ANSI,"
                             "STRICT_TRANS_TABLES"_s
                          << u"STRICT_TRANS_TABLES"_s;
    QTest::newRow("oracle") << u"PIPES_AS_CONCAT,ANSI_QUOTES,IGNORE_SPACE,ORACLE,NO_KEY_OPTIONS,"
                               "NO_TABLE_OPTIONS,NO_FIELD_OPTIONS,NO_AUTO_CREATE_USER,"
                               "SIMULTANEOUS_ASSIGNMENT"_s
                            << u"NO_AUTO_CREATE_USER"_s;
    // EMPTY_STRING_IS_NULL is dropped, while TRADITIONAL and the flags listed with it are kept.
    QTest::newRow("empty_string_is_null_and_traditional")
        << u"STRICT_TRANS_TABLES,STRICT_ALL_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,"
           "ERROR_FOR_DIVISION_BY_ZERO,TRADITIONAL,NO_AUTO_CREATE_USER,EMPTY_STRING_IS_NULL"_s
        << u"STRICT_TRANS_TABLES,STRICT_ALL_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,"
           "ERROR_FOR_DIVISION_BY_ZERO,TRADITIONAL,NO_AUTO_CREATE_USER"_s;
    // Of five flags, ONLY_FULL_GROUP_BY and NO_AUTO_VALUE_ON_ZERO stay; PAD_CHAR_TO_FULL_LENGTH,
    // MYSQL40 and HIGH_NOT_PRECEDENCE go.
    QTest::newRow("zero_values_and_group_by_kept")
        << u"ONLY_FULL_GROUP_BY,NO_AUTO_VALUE_ON_ZERO,PAD_CHAR_TO_FULL_LENGTH,MYSQL40,"
           "HIGH_NOT_PRECEDENCE"_s
        << u"ONLY_FULL_GROUP_BY,NO_AUTO_VALUE_ON_ZERO"_s;
}

void tst_ProgramSqlMode::flagsThatChangeReadingGo()
{
    QFETCH(QString, sessionMode);
    QFETCH(QString, programMode);
    QCOMPARE(ProgramSqlMode::from(sessionMode), programMode);
}

// The session's mode comes back after the work, also when the work failed or the scope was
// left without leave(); the program's statements meanwhile read as the program means them.
void tst_ProgramSqlMode::scopePutsTheSessionsModeBack_data()
{
    QTest::addColumn<QString>("sessionMode");
    QTest::addColumn<bool>("leaveExplicitly");
    // ansi_left and already_plain call leave(); oracle_scope_ends leaves the restoring to the
    // object's end alone.
    QTest::newRow("ansi_left") << u"ANSI,NO_BACKSLASH_ESCAPES"_s << true;
    QTest::newRow("oracle_scope_ends") << u"ORACLE"_s << false;
    QTest::newRow("already_plain") << u"STRICT_ALL_TABLES"_s << true;
}

void tst_ProgramSqlMode::scopePutsTheSessionsModeBack()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QFETCH(QString, sessionMode);
    QFETCH(bool, leaveExplicitly);
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    QVERIFY(bridge.executeScriptSync(u"SET SESSION sql_mode = '%1'"_s.arg(sessionMode), false));
    // The mode as the server spells it after the SET; the final comparison is against this
    // spelling, not the text that was set.
    const QString spelt = bridge.executeScalar(u"SELECT @@SESSION.sql_mode"_s).toString();

    const QString read = bridge.runExclusiveSync([&](BridgeSession &session) {
        ProgramSqlMode mode(session);
        if (!mode.enter().ok())
            return u"not entered"_s;
        // A backslash escapes, "..." is a string, and a failed statement changes nothing.
        const QString text = session.scalar(u"SELECT CONCAT(\"a\\\\b\", '')"_s).value.toString();
        (void)session.update(u"SELECT no_such_column FROM no_such_table"_s);
        if (leaveExplicitly && !mode.leave().ok())
            return u"not left"_s;
        return text;
    });
    QCOMPARE(read, u"a\\b"_s);
    // Once the closure has returned, the session's mode reads as it did before entering.
    QCOMPARE(bridge.executeScalar(u"SELECT @@SESSION.sql_mode"_s).toString(), spelt);
}

// A job's connection on a server whose mode leaves options out and quotes names as strings
// reads SHOW CREATE TABLE whole, with names in backticks.
void tst_ProgramSqlMode::jobConnectionReadsDefinitionsWhole()
{
    VADREL_REQUIRE_TEST_DATABASE();
    ScratchDatabase db(u"mode"_s);
    QVERIFY(db.isValid());
    QVERIFY(db.exec(u"CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, d DATE) ENGINE=MyISAM "
                    "AUTO_INCREMENT=7 COMMENT='kept'"_s));
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    // The definition under the connection's starting mode, kept as the text the later reading must
    // match.
    const QString plain =
        bridge.executeNativeQuerySync(u"SHOW CREATE TABLE t"_s).rows.value(0).value(1).toString();
    // The session's mode and sql_quote_show_create are changed so that, left alone, SHOW CREATE
    // TABLE would read differently.
    QVERIFY(bridge.executeScriptSync(
        u"SET SESSION sql_mode = 'ORACLE,NO_BACKSLASH_ESCAPES', sql_quote_show_create = 0"_s,
        false));
    // After use(), the definition matches the first reading, with backticked names and the table's
    // AUTO_INCREMENT option.
    QVERIFY(ProgramSqlMode::use(bridge).ok());
    const QString read =
        bridge.executeNativeQuerySync(u"SHOW CREATE TABLE t"_s).rows.value(0).value(1).toString();
    QCOMPARE(read, plain);
    QVERIFY(read.contains(u"`id` int(11) NOT NULL AUTO_INCREMENT"_s));
    QVERIFY(read.contains(u"AUTO_INCREMENT=7"_s));
    // By default use() leaves NO_AUTO_VALUE_ON_ZERO out of the session's mode;
    // ZeroAutoValues::Kept puts it in.
    QVERIFY(!bridge.executeScalar(u"SELECT @@SESSION.sql_mode"_s)
                 .toString()
                 .contains(u"NO_AUTO_VALUE_ON_ZERO"_s));
    QVERIFY(ProgramSqlMode::use(bridge, ProgramSqlMode::ZeroAutoValues::Kept).ok());
    QVERIFY(bridge.executeScalar(u"SELECT @@SESSION.sql_mode"_s)
                .toString()
                .contains(u"NO_AUTO_VALUE_ON_ZERO"_s));
}

QTEST_GUILESS_MAIN(tst_ProgramSqlMode)
#include "tst_ProgramSqlMode.moc"
