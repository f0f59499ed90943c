/*
 * Tests the free functions that build the CREATE DATABASE text, the preview and the check of
 * charset and collation choices: first as plain strings, then against a live server when a test
 * database is available. Server tests connect a DatabaseBridge through TestDatabase and name each
 * database with uniqueName, so the name carries this process id and a counter. They put a
 * DropAtEnd on the stack before creating the database, so the drop runs even when a QVERIFY
 * returns early. databaseNames filters the server's listing by the same process-id marker, so
 * databases made by other test programs running at the same time do not change the before and
 * after sets.
 */
#include "NewDatabaseSql.h"

#include "DatabaseBridge.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>

namespace {

// Names unique to this run, so that parallel test programs never meet.
QString uniqueName(const QString &stem)
{
    // The counter only grows within one process, and together with the pid it keeps names distinct
    // across the rows of a data-driven test. Example: stem newdb_cs in process 4321 gives
    // newdb_cs_4321_1, then newdb_cs_4321_2.
    static int counter = 0;
    return QStringLiteral("%1_%2_%3")
        .arg(stem)
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

// The databases named by this test program: other test programs create and drop their own
// meanwhile.
QSet<QString> databaseNames(DatabaseBridge &bridge)
{
    // Example: in process 4321 the marker is _4321_, which matches newdb_victim_4321_1 because
    // uniqueName puts the pid between two underscores.
    const QString marker = QStringLiteral("_%1_").arg(QCoreApplication::applicationPid());
    const ListResult listing = bridge.getDatabasesResult().result();
    QSet<QString> ours;
    for (const QString &name : listing.values) {
        if (name.contains(marker))
            ours.insert(name);
    }
    return ours;
}

// Drops the database when the test ends, whatever became of it.
class DropAtEnd
{
public:
    DropAtEnd(DatabaseBridge &bridge, const QString &name)
        : m_bridge(bridge)
        , m_name(name)
    {}
    // Doubling each backtick inside the quoting backticks keeps the whole name as one identifier,
    // so names with backticks are dropped under their exact text. IF EXISTS covers the case where
    // creation failed, and the result is discarded because a destructor cannot fail the test.
    ~DropAtEnd()
    {
        (void)m_bridge.executeUpdateResultSync(QStringLiteral("DROP DATABASE IF EXISTS `") +
                                                   QString(m_name).replace("`", "``") +
                                                   QStringLiteral("`"),
                                               {});
    }

private:
    DatabaseBridge &m_bridge;
    QString m_name;
};

} // namespace

class tst_NewDatabaseSql : public QObject
{
    Q_OBJECT

private slots:
    void statementText_data();
    void statementText();
    void previewStandsInForABlankName();
    void offeredChoices_data();
    void offeredChoices();
    void serverCreatesEveryOfferedChoice_data();
    void serverCreatesEveryOfferedChoice();
    void hostileNameIsCreatedUnderExactlyThatName();
};

// Each row pairs the multi-line form, which ends in a semicolon, with the one-line form, which has
// none. An empty collation drops the COLLATE clause, an empty charset drops both clauses, and an
// empty name still yields the two backticks.
void tst_NewDatabaseSql::statementText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("collation");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("oneLine");

    QTest::newRow("defaults") << "shop"
                              << "utf8mb4"
                              << "utf8mb4_unicode_ci"
                              << "CREATE DATABASE `shop`\nCHARACTER SET utf8mb4\nCOLLATE "
                                 "utf8mb4_unicode_ci;"
                              << "CREATE DATABASE `shop` CHARACTER SET utf8mb4 COLLATE "
                                 "utf8mb4_unicode_ci";
    // The backtick in the name is doubled, so the text after it stays inside the quoted name
    // instead of starting a second statement.
    QTest::newRow("backtick_doubled") << "x`; DROP DATABASE prod; -- "
                                      << "ascii"
                                      << "ascii_bin"
                                      << "CREATE DATABASE `x``; DROP DATABASE prod; -- `\n"
                                         "CHARACTER SET ascii\nCOLLATE ascii_bin;"
                                      << "CREATE DATABASE `x``; DROP DATABASE prod; -- ` "
                                         "CHARACTER SET ascii COLLATE ascii_bin";
    // Checks that %1 and %2 in the name are copied as they stand and are not filled in by a later
    // QString::arg.
    QTest::newRow("placeholder_text_kept") << "%1 %2"
                                           << "latin1"
                                           << "latin1_bin"
                                           << "CREATE DATABASE `%1 %2`\nCHARACTER SET latin1\n"
                                              "COLLATE latin1_bin;"
                                           << "CREATE DATABASE `%1 %2` CHARACTER SET latin1 "
                                              "COLLATE latin1_bin";
    QTest::newRow("no_collation") << "a"
                                  << "utf8"
                                  << ""
                                  << "CREATE DATABASE `a`\nCHARACTER SET utf8;"
                                  << "CREATE DATABASE `a` CHARACTER SET utf8";
    QTest::newRow("neither") << "a"
                             << ""
                             << ""
                             << "CREATE DATABASE `a`;"
                             << "CREATE DATABASE `a`";
    QTest::newRow("empty_name") << ""
                                << "utf8mb4"
                                << "utf8mb4_bin"
                                << "CREATE DATABASE ``\nCHARACTER SET utf8mb4\nCOLLATE "
                                   "utf8mb4_bin;"
                                << "CREATE DATABASE `` CHARACTER SET utf8mb4 COLLATE utf8mb4_bin";
}

void tst_NewDatabaseSql::statementText()
{
    QFETCH(QString, name);
    QFETCH(QString, charset);
    QFETCH(QString, collation);
    QFETCH(QString, lines);
    QFETCH(QString, oneLine);
    QCOMPARE(newDatabaseStatement(name, charset, collation, StatementLayout::Lines), lines);
    QCOMPARE(newDatabaseStatement(name, charset, collation, StatementLayout::OneLine), oneLine);
}

// The preview trims the name and uses database_name when nothing is left, with tabs counted as
// blank. Both rows use the multi-line layout.
void tst_NewDatabaseSql::previewStandsInForABlankName()
{
    QCOMPARE(newDatabasePreview(" \t ", "utf8mb4", "utf8mb4_unicode_ci"),
             "CREATE DATABASE `database_name`\nCHARACTER SET utf8mb4\nCOLLATE utf8mb4_unicode_ci;");
    QCOMPARE(newDatabasePreview("  my db  ", "ascii", "ascii_bin"),
             "CREATE DATABASE `my db`\nCHARACTER SET ascii\nCOLLATE ascii_bin;");
}

// A choice is offered only as an exact pair from the table, a charset with no collation, or
// neither. The comparison is case-sensitive, a collation of another charset is refused, and a
// collation needs a charset.
void tst_NewDatabaseSql::offeredChoices_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("collation");
    QTest::addColumn<bool>("offered");

    QTest::newRow("pair") << "latin1"
                          << "latin1_general_ci" << true;
    QTest::newRow("charset_only") << "ascii"
                                  << "" << true;
    QTest::newRow("nothing") << ""
                             << "" << true;
    QTest::newRow("foreign_collation") << "ascii"
                                       << "latin1_bin" << false;
    QTest::newRow("unknown_charset") << "utf16"
                                     << "" << false;
    QTest::newRow("case_differs") << "UTF8MB4"
                                  << "utf8mb4_bin" << false;
    QTest::newRow("collation_without_charset") << ""
                                               << "utf8mb4_bin" << false;
    QTest::newRow("injected") << "utf8mb4; DROP DATABASE x"
                              << "" << false;
}

void tst_NewDatabaseSql::offeredChoices()
{
    QFETCH(QString, charset);
    QFETCH(QString, collation);
    QFETCH(bool, offered);
    QCOMPARE(isOfferedCharsetChoice(charset, collation), offered);
}

// One row per collation in the table, named after that collation, so each pair is created on the
// server as a separate case and a failure names the pair.
void tst_NewDatabaseSql::serverCreatesEveryOfferedChoice_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("collation");
    for (const NewDatabaseCharset &charset : newDatabaseCharsets()) {
        for (const QString &collation : charset.collations)
            QTest::newRow(qPrintable(collation)) << charset.name << collation;
    }
}

void tst_NewDatabaseSql::serverCreatesEveryOfferedChoice()
{
    VADREL_REQUIRE_TEST_DATABASE();
    QFETCH(QString, charset);
    QFETCH(QString, collation);
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    const QString name = uniqueName(QStringLiteral("newdb_cs"));
    DropAtEnd drop(bridge, name);

    // The multi-line form is sent as it stands, so the server must accept its newlines and closing
    // semicolon.
    const StatusResult created = bridge.executeUpdateResultSync(
        newDatabaseStatement(name, charset, collation, StatementLayout::Lines), {});
    QVERIFY2(created.ok(), qPrintable(created.error));

    // The name is pasted in with arg(). Names from uniqueName hold only the stem, digits and
    // underscores, so no quoting is needed here.
    const QueryResult schema = bridge.executeNativeQuerySync(
        QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM "
                       "information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'")
            .arg(name));
    QVERIFY2(schema.error.isEmpty(), qPrintable(schema.error));
    QCOMPARE(schema.rows.size(), 1);
    // MariaDB calls utf8 by its full name, utf8mb3.
    const auto serverName = [](QString text) {
        // Rewrites only a leading utf8mb3 as utf8. For example, utf8mb3_general_ci becomes
        // utf8_general_ci, so the server's names compare equal to the table's.
        return text.startsWith(QLatin1String("utf8mb3")) ? text.replace(0, 7, "utf8") : text;
    };
    QCOMPARE(serverName(schema.rows[0][0].toString()), charset);
    QCOMPARE(serverName(schema.rows[0][1].toString()), collation);
}

void tst_NewDatabaseSql::hostileNameIsCreatedUnderExactlyThatName()
{
    VADREL_REQUIRE_TEST_DATABASE();
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    // The victim database exists before the odd name is created, so the test can see whether the
    // DROP text inside that name removes it.
    const QString victim = uniqueName(QStringLiteral("newdb_victim"));
    DropAtEnd dropVictim(bridge, victim);
    QVERIFY(bridge.executeUpdateResultSync("CREATE DATABASE `" + victim + "`", {}).ok());

    // Everything that could end the name or the statement early: a backtick, both quotes, a
    // backslash and a semicolon followed by a statement of its own. (The server refuses names
    // that end in a blank.)
    const QString name =
        uniqueName(QStringLiteral("n`'\"\\")) + "`; DROP DATABASE `" + victim + "`; --";
    DropAtEnd drop(bridge, name);
    // before is taken after the victim exists and just before the CREATE, so any change in the
    // sets comes from that one statement.
    const QSet<QString> before = databaseNames(bridge);

    const StatusResult created = bridge.executeUpdateResultSync(
        newDatabaseStatement(name, "utf8mb4", "utf8mb4_bin", StatementLayout::Lines), {});
    QVERIFY2(created.ok(), qPrintable(created.error));

    // Exactly one new database, named with the full text, appears and none disappears, so the
    // victim is still there.
    QCOMPARE(databaseNames(bridge) - before, QSet<QString>{name});
    QCOMPARE(before - databaseNames(bridge), QSet<QString>());
    // The closing ";" left nothing unread: the connection takes the next statement.
    const ScalarResult one = bridge.executeScalarResult(QStringLiteral("SELECT 1"));
    QVERIFY2(one.ok(), qPrintable(one.error));
    QCOMPARE(one.value.toInt(), 1);
}

QTEST_GUILESS_MAIN(tst_NewDatabaseSql)
#include "tst_NewDatabaseSql.moc"
