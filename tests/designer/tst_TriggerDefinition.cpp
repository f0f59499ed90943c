#include "QueryResult.h"
#include "TriggerDefinition.h"

#include <QTest>

using namespace Qt::StringLiterals;

inline char *toString(const TriggerChange &c)
{
    const auto text = [](const TriggerDefinition &t) {
        return t.serverName.isEmpty() && t.name.isEmpty()
                   ? u"-"_s
                   : u"%1/%2 %3 %4 [%5]"_s.arg(t.serverName, t.name, t.timing, t.event,
                                               t.statement);
    };
    return QTest::toString(u"{%1 -> %2 row %3}"_s.arg(text(c.loaded), text(c.wanted)).arg(c.row));
}

class tst_TriggerDefinition : public QObject
{
    Q_OBJECT

private slots:
    void changes_data();
    void changes();
    void nextName_data();
    void nextName();
    void statements();
    void readsTheServersRows();
};

namespace {

TriggerDefinition trigger(const QString &serverName, const QString &name,
                          const QString &statement = u"SET NEW.a = 1"_s,
                          const QString &timing = u"BEFORE"_s, const QString &event = u"INSERT"_s)
{
    return {serverName, name, timing, event, statement};
}

const TriggerDefinition first = trigger(u"t1"_s, u"t1"_s);
const TriggerDefinition second =
    trigger(u"t2"_s, u"t2"_s, u"BEGIN\n  SET NEW.b = 2;\nEND"_s, u"AFTER"_s, u"UPDATE"_s);

} // namespace

void tst_TriggerDefinition::changes_data()
{
    QTest::addColumn<QList<TriggerDefinition>>("edited");
    QTest::addColumn<QList<TriggerChange>>("expected");

    const QList<TriggerDefinition> loaded{first, second};
    const auto with = [](TriggerDefinition t, auto change) {
        change(t);
        return t;
    };
    const TriggerDefinition newBody = with(second, [](auto &t) { t.statement = u"SET @x = 1"_s; });
    const TriggerDefinition renamed = with(first, [](auto &t) { t.name = u"t1b"_s; });
    const TriggerDefinition emptied = with(first, [](auto &t) { t.statement.clear(); });
    const TriggerDefinition retimed = with(first, [](auto &t) { t.timing = u"AFTER"_s; });

    QTest::newRow("untouched") << loaded << QList<TriggerChange>{};
    QTest::newRow("body") << QList{first, newBody} << QList<TriggerChange>{{second, newBody, 1}};
    QTest::newRow("timing") << QList{retimed, second} << QList<TriggerChange>{{first, retimed, 0}};
    QTest::newRow("renamed") << QList{renamed, second} << QList<TriggerChange>{{first, renamed, 0}};
    QTest::newRow("deleted") << QList{second} << QList<TriggerChange>{{first, {}, -1}};
    QTest::newRow("statement emptied")
        << QList{emptied, second} << QList<TriggerChange>{{first, {}, 0}};
    const TriggerDefinition added = trigger(QString(), u"t3"_s);
    QTest::newRow("added") << QList{first, second, added} << QList<TriggerChange>{{{}, added, 2}};
    QTest::newRow("added without name or statement")
        << QList{first, second, trigger(QString(), QString()), trigger(QString(), u"t4"_s, {})}
        << QList<TriggerChange>{};
    QTest::newRow("server name nobody has")
        << QList{first, second, trigger(u"gone"_s, u"x"_s)} << QList<TriggerChange>{};
    // Deletions come first, so that a row may take the name of a trigger that goes.
    const TriggerDefinition takesName = with(second, [](auto &t) { t.name = u"t1"_s; });
    QTest::newRow("deleted, its name taken")
        << QList{takesName} << QList<TriggerChange>{{first, {}, -1}, {second, takesName, 0}};
}

void tst_TriggerDefinition::changes()
{
    QFETCH(QList<TriggerDefinition>, edited);
    QFETCH(QList<TriggerChange>, expected);
    QCOMPARE(triggerChanges({first, second}, edited), expected);
}

void tst_TriggerDefinition::nextName_data()
{
    QTest::addColumn<QList<QString>>("taken");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QList<QString>{} << u"trg_t_1"_s;
    QTest::newRow("one") << QList<QString>{u"trg_t_1"_s} << u"trg_t_2"_s;
    QTest::newRow("case ignored") << QList<QString>{u"TRG_T_2"_s} << u"trg_t_3"_s;
    QTest::newRow("gap") << QList<QString>{u"a"_s, u"trg_t_3"_s, u"trg_t_4"_s} << u"trg_t_5"_s;
}

void tst_TriggerDefinition::nextName()
{
    QFETCH(QList<QString>, taken);
    QFETCH(QString, expected);
    QCOMPARE(nextTriggerName(u"t"_s, taken), expected);
}

void tst_TriggerDefinition::statements()
{
    QCOMPARE(dropTriggerSql(u"d`b"_s, u"tr"_s), u"DROP TRIGGER IF EXISTS `d``b`.`tr`"_s);
    // Nothing in the statement is taken for a placeholder; names are quoted whatever they hold.
    const TriggerDefinition t =
        trigger(QString(), u"n`%1"_s, u"SET NEW.c = '%1 %2'"_s, u"AFTER"_s, u"DELETE"_s);
    QCOMPARE(createTriggerSql(u"db"_s, u"t`%2"_s, t),
             u"CREATE TRIGGER `db`.`n``%1` AFTER DELETE ON `db`.`t``%2` FOR EACH ROW\n"
             "SET NEW.c = '%1 %2'"_s);
}

void tst_TriggerDefinition::readsTheServersRows()
{
    QueryResult result;
    result.rows = {{u"b"_s, u" before"_s, u"insert "_s, u"\n BEGIN END \n"_s}};
    const TriggersLoad load = readTriggerDefinitions(result);
    QCOMPARE(load.triggers,
             (QList{TriggerDefinition{u"b"_s, u"b"_s, u"BEFORE"_s, u"INSERT"_s, u"BEGIN END"_s}}));
    result.error = u"denied"_s;
    QCOMPARE(readTriggerDefinitions(result).triggers.size(), 0);
    QCOMPARE(readTriggerDefinitions(result).error, u"denied"_s);
}

QTEST_GUILESS_MAIN(tst_TriggerDefinition)
#include "tst_TriggerDefinition.moc"
