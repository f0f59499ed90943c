/*
 * Checks triggerStatementInCurrentDatabase on trigger statements written in different ways. Each
 * row pairs a statement with its exact expected text. The database is removed from the trigger's
 * name and from the table after ON, whether quoted with backticks, double quotes or not at all,
 * and the trigger's body is left as it was.
 */
#include "TableTriggerDump.h"

#include <QTest>

using namespace Qt::StringLiterals;

// A trigger's statement as the server keeps it names the databases its author wrote; in a dump
// it must make the trigger in whatever database the file is replayed in.
class tst_TableTriggerDump : public QObject
{
    Q_OBJECT

private slots:
    void inCurrentDatabase_data();
    void inCurrentDatabase();
};

void tst_TableTriggerDump::inCurrentDatabase_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");
    // No database is named, so the text comes back unchanged.
    QTest::newRow("plain") << u"CREATE DEFINER=`u`@`%` TRIGGER t_b BEFORE INSERT ON t FOR EACH "
                              "ROW SET NEW.b = 1"_s
                           << u"CREATE DEFINER=`u`@`%` TRIGGER t_b BEFORE INSERT ON t FOR EACH "
                              "ROW SET NEW.b = 1"_s;
    // Both names lose `shop`., but 'shop.t' inside the string in the body stays.
    QTest::newRow("qualified") << u"CREATE DEFINER=`u`@`%` TRIGGER `shop`.`t_b` BEFORE INSERT ON "
                                  "`shop`.`t` FOR EACH ROW SET NEW.b = 'shop.t'"_s
                               << u"CREATE DEFINER=`u`@`%` TRIGGER `t_b` BEFORE INSERT ON `t` "
                                  "FOR EACH ROW SET NEW.b = 'shop.t'"_s;
    // The name `a``b` stays escaped as written; FOLLOWS x and s.log in the body are untouched, and
    // only the trigger's name loses s.
    QTest::newRow("name only, if not exists")
        << u"CREATE OR REPLACE TRIGGER IF NOT EXISTS s.`a``b` AFTER DELETE ON `t` FOR EACH ROW "
           "FOLLOWS x DELETE FROM s.log"_s
        << u"CREATE OR REPLACE TRIGGER IF NOT EXISTS `a``b` AFTER DELETE ON `t` FOR EACH ROW "
           "FOLLOWS x DELETE FROM s.log"_s;
    // ANSI double quotes are handled like backticks, and NEW."b" in the body is kept.
    QTest::newRow("ansi quotes") << u"CREATE TRIGGER shop.\"t_b\" BEFORE UPDATE ON \"shop\".\"t\" "
                                    "FOR EACH ROW SET NEW.\"b\" = 1"_s
                                 << u"CREATE TRIGGER \"t_b\" BEFORE UPDATE ON \"t\" FOR EACH ROW "
                                    "SET NEW.\"b\" = 1"_s;
    // The spaces around the dot go along with the database, leaving "ON t".
    QTest::newRow("table only, spaced") << u"CREATE TRIGGER tr BEFORE UPDATE ON db . t FOR EACH "
                                           "ROW BEGIN END"_s
                                        << u"CREATE TRIGGER tr BEFORE UPDATE ON t FOR EACH ROW "
                                           "BEGIN END"_s;
}

void tst_TableTriggerDump::inCurrentDatabase()
{
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QCOMPARE(triggerStatementInCurrentDatabase(statement), expected);
}

QTEST_APPLESS_MAIN(tst_TableTriggerDump)
#include "tst_TableTriggerDump.moc"
