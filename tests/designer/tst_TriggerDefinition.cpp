/*
 * Checks the trigger helpers. triggerChanges compares the loaded triggers with the edited rows and
 * yields TriggerChange entries, each holding loaded, wanted and row. nextTriggerName picks a
 * default name. dropTriggerSql, createTriggerSql and definerSql build statements.
 * readTriggerDefinitions turns a QueryResult into definitions or an error. TriggerOrder answers
 * where a recreated trigger goes, given the drops and creates already done in a save.
 * createdTrigger predicts the definition a change produces. The fixtures first and second form the
 * loaded list of the changes test. orderedTriggers gives a set with action orders for the ordering
 * tests.
 */
#include "QueryResult.h"
#include "TriggerDefinition.h"
#include "TriggerOrder.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Lets QCOMPARE print a TriggerChange on failure. A definition with neither server name nor name
// prints as "-", and the row number follows the arrow.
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
    void order_data();
    void order();
    void createdTriggerAsLoaded();
};

namespace {

// Fills serverName, name, timing, event and statement in that order. An empty server name marks a
// row never created on the server. The defaults give a one-line BEFORE INSERT trigger.
TriggerDefinition trigger(const QString &serverName, const QString &name,
                          const QString &statement = u"SET NEW.a = 1"_s,
                          const QString &timing = u"BEFORE"_s, const QString &event = u"INSERT"_s)
{
    return {serverName, name, timing, event, statement};
}

// Server name equals name, as for a trigger loaded and left untouched. second differs from first
// in timing, event and a multi-line body.
const TriggerDefinition first = trigger(u"t1"_s, u"t1"_s);
const TriggerDefinition second =
    trigger(u"t2"_s, u"t2"_s, u"BEGIN\n  SET NEW.b = 2;\nEND"_s, u"AFTER"_s, u"UPDATE"_s);

} // namespace

void tst_TriggerDefinition::changes_data()
{
    QTest::addColumn<QList<TriggerDefinition>>("edited");
    QTest::addColumn<QList<TriggerChange>>("expected");

    const QList<TriggerDefinition> loaded{first, second};
    // Takes the definition by value, so the fixture stays unchanged.
    const auto with = [](TriggerDefinition t, auto change) {
        change(t);
        return t;
    };
    const TriggerDefinition newBody = with(second, [](auto &t) { t.statement = u"SET @x = 1"_s; });
    const TriggerDefinition renamed = with(first, [](auto &t) { t.name = u"t1b"_s; });
    const TriggerDefinition emptied = with(first, [](auto &t) { t.statement.clear(); });
    const TriggerDefinition retimed = with(first, [](auto &t) { t.timing = u"AFTER"_s; });

    QTest::newRow("untouched") << loaded << QList<TriggerChange>{};
    // The row is the index in the edited list: newBody sits at 1.
    QTest::newRow("body") << QList{first, newBody} << QList<TriggerChange>{{second, newBody, 1}};
    QTest::newRow("timing") << QList{retimed, second} << QList<TriggerChange>{{first, retimed, 0}};
    QTest::newRow("renamed") << QList{renamed, second} << QList<TriggerChange>{{first, renamed, 0}};
    // A deleted trigger has an empty wanted definition and row -1.
    QTest::newRow("deleted") << QList{second} << QList<TriggerChange>{{first, {}, -1}};
    // Emptying the statement also drops the trigger, but the change keeps the row, 0, unlike a
    // deletion.
    QTest::newRow("statement emptied")
        << QList{emptied, second} << QList<TriggerChange>{{first, {}, 0}};
    const TriggerDefinition added = trigger(QString(), u"t3"_s);
    // A new row has an empty loaded definition, and its row is its position, 2.
    QTest::newRow("added") << QList{first, second, added} << QList<TriggerChange>{{{}, added, 2}};
    // New rows lacking a name, or given an empty statement as t4 is, produce no change.
    QTest::newRow("added without name or statement")
        << QList{first, second, trigger(QString(), QString()), trigger(QString(), u"t4"_s, {})}
        << QList<TriggerChange>{};
    // A server name that matches no loaded trigger is ignored, and first and second are unchanged.
    QTest::newRow("server name nobody has")
        << QList{first, second, trigger(u"gone"_s, u"x"_s)} << QList<TriggerChange>{};
    // Deletions come first, so that a row may take the name of a trigger that goes.
    const TriggerDefinition takesName = with(second, [](auto &t) { t.name = u"t1"_s; });
    // takesName keeps second's server name under first's name, while first is gone. This yields a
    // drop of first, then a change of second at row 0.
    QTest::newRow("deleted, its name taken")
        << QList{takesName} << QList<TriggerChange>{{first, {}, -1}, {second, takesName, 0}};
}

void tst_TriggerDefinition::changes()
{
    QFETCH(QList<TriggerDefinition>, edited);
    QFETCH(QList<TriggerChange>, expected);
    // The loaded side is always first and second, so each row lists only the edited triggers.
    QCOMPARE(triggerChanges({first, second}, edited), expected);
}

void tst_TriggerDefinition::nextName_data()
{
    QTest::addColumn<QList<QString>>("taken");
    QTest::addColumn<QString>("expected");
    // Default names take the form trg_<table>_<n>, and with nothing taken n is 1.
    QTest::newRow("empty") << QList<QString>{} << u"trg_t_1"_s;
    QTest::newRow("one") << QList<QString>{u"trg_t_1"_s} << u"trg_t_2"_s;
    // The number is one past the highest taken one, with case ignored. With only TRG_T_2 taken the
    // result is 3, not the free 1. Names of another form, such as "a", are skipped.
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
    // Database and trigger name are each quoted, with every backtick inside doubled.
    QCOMPARE(dropTriggerSql(u"d`b"_s, u"tr"_s), u"DROP TRIGGER IF EXISTS `d``b`.`tr`"_s);
    // Nothing in the statement is taken for a placeholder; names are quoted whatever they hold.
    const TriggerDefinition t =
        trigger(QString(), u"n`%1"_s, u"SET NEW.c = '%1 %2'"_s, u"AFTER"_s, u"DELETE"_s);
    // No database in the statement: the server keeps it as sent, and a dump must restore it
    // into whatever database is current then.
    QCOMPARE(createTriggerSql(u"t`%2"_s, t),
             u"CREATE TRIGGER `n``%1` AFTER DELETE ON `t``%2` FOR EACH ROW\n"
             "SET NEW.c = '%1 %2'"_s);
    // The definer is split at its last '@': "o`w@ner@local host" gives the user o`w@ner and the
    // host "local host", each quoted. The order clause goes after FOR EACH ROW, before the newline
    // and the body.
    QCOMPARE(createTriggerSql(u"t"_s, t, u"PRECEDES `x`"_s, u"o`w@ner@local host"_s),
             u"CREATE DEFINER=`o``w@ner`@`local host` TRIGGER `n``%1` AFTER DELETE ON `t` "
             "FOR EACH ROW PRECEDES `x`\nSET NEW.c = '%1 %2'"_s);
    // With nothing after the '@', only the quoted user part remains.
    QCOMPARE(definerSql(u"role@"_s), u"`role`"_s);
}

void tst_TriggerDefinition::readsTheServersRows()
{
    QueryResult result;
    // As filled here, the columns are name, timing, event, statement, action order, sql_mode and
    // definer.
    result.rows = {{u" b\t"_s, u" before"_s, u"insert "_s, u"\n BEGIN END \n"_s, 2, QString(),
                    u"owner@localhost"_s}};
    const TriggersLoad load = readTriggerDefinitions(result);
    // An empty sql_mode is one the trigger was created under, not the session's. Blanks around
    // a name belong to it.
    QCOMPARE(load.triggers,
             (QList{TriggerDefinition{u" b\t"_s, u" b\t"_s, u"BEFORE"_s, u"INSERT"_s,
                                      u"BEGIN END"_s, 2, QString(), u"owner@localhost"_s}}));
    // With an error set, the rows are ignored and no trigger is returned.
    result.error = u"denied"_s;
    QCOMPARE(readTriggerDefinitions(result).triggers.size(), 0);
    QCOMPARE(readTriggerDefinitions(result).error, u"denied"_s);
}

namespace {

// Loaded, in the order the server runs them: a, b, c before insert; d after insert.
QList<TriggerDefinition> orderedTriggers()
{
    // Orders 3, 1, 1, 2 go to c, a, d, b`. Among BEFORE INSERT this runs a, b`, c, and d stands
    // alone AFTER INSERT. b` checks that clauses double backticks.
    QList<TriggerDefinition> loaded{trigger(u"c"_s, u"c"_s), trigger(u"a"_s, u"a"_s),
                                    trigger(u"d"_s, u"d"_s, u"SET @d = 1"_s, u"AFTER"_s),
                                    trigger(u"b`"_s, u"b`"_s)};
    const QList<int> orders{3, 1, 1, 2};
    for (qsizetype i = 0; i < loaded.size(); ++i)
        loaded[i].actionOrder = orders.at(i);
    return loaded;
}

} // namespace

// Each step: "drop X" (the loaded X left the server), "create X Y" (Y created in place of the
// loaded X, "-" for a new trigger; Y AFTER... for another timing) or "place X Y" (where Y goes
// in place of X now, compared with the expected clause).
void tst_TriggerDefinition::order_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("placements");

    // a, first in its group, goes back before its successor b`.
    QTest::newRow("first") << QStringList{u"drop a"_s, u"place a a"_s}
                           << QStringList{u"PRECEDES `b```"_s};
    // c, last, goes back after its predecessor.
    QTest::newRow("last") << QStringList{u"drop c"_s, u"place c c"_s}
                          << QStringList{u"FOLLOWS `b```"_s};
    // d has no siblings, so the clause is empty.
    QTest::newRow("alone among its timing and event")
        << QStringList{u"drop d"_s, u"place d d"_s} << QStringList{QString()};
    // A dropped sibling that is not recreated is skipped, so a goes before c.
    QTest::newRow("next one deleted")
        << QStringList{u"drop a"_s, u"drop b`"_s, u"place a a"_s} << QStringList{u"PRECEDES `c`"_s};
    // With every sibling dropped, b` needs no clause.
    QTest::newRow("all others gone")
        << QStringList{u"drop a"_s, u"drop b`"_s, u"drop c"_s, u"place b` b`"_s}
        << QStringList{QString()};
    // b` recreated as e keeps its slot, so a now precedes e.
    QTest::newRow("next one renamed before")
        << QStringList{u"drop b`"_s, u"create b` e"_s, u"drop a"_s, u"place a a"_s}
        << QStringList{u"PRECEDES `e`"_s};
    // Moving a to AFTER gives it no clause, and createdTrigger below places a moved trigger after
    // its new siblings. Its old slot is gone, so b` precedes c.
    QTest::newRow("timing changed: last, its place left empty")
        << QStringList{u"drop a"_s, u"place a AFTER:a"_s, u"create a AFTER:a"_s, u"drop b`"_s,
                       u"place b` b`"_s}
        << QStringList{QString(), u"PRECEDES `c`"_s};
    // n is placed without a clause and created. c, recreated afterwards, then goes before n rather
    // than after b`.
    QTest::newRow("new trigger last")
        << QStringList{u"place - n"_s, u"create - n"_s, u"drop c"_s, u"place c c"_s}
        << QStringList{QString(), u"PRECEDES `n`"_s};
}

void tst_TriggerDefinition::order()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, placements);
    // An "AFTER:" prefix sets AFTER timing and takes the name from the six characters on.
    const auto parse = [](const QString &text) {
        TriggerDefinition t = trigger(QString(), text);
        if (text.startsWith("AFTER:"_L1)) {
            t.name = text.mid(6);
            t.timing = u"AFTER"_s;
        }
        return t;
    };
    TriggerOrder order(orderedTriggers());
    QStringList seen;
    // Steps run in order, so each placement sees every drop and create before it. Only placements
    // return a value.
    for (const QString &step : std::as_const(steps)) {
        const QStringList words = step.split(u' ');
        // "-" stands for a trigger with no server name, that is, a new one.
        const QString serverName = words.value(1) == "-"_L1 ? QString() : words.value(1);
        if (words.first() == "drop"_L1)
            order.dropped(serverName);
        else if (words.first() == "create"_L1)
            order.created(serverName, parse(words.value(2)));
        else
            seen.append(order.placement(serverName, parse(words.value(2))));
    }
    QCOMPARE(seen, placements);
}

void tst_TriggerDefinition::createdTriggerAsLoaded()
{
    const QList<TriggerDefinition> loaded = orderedTriggers();
    // Index 1 is a, with action order 1.
    TriggerDefinition a = loaded.at(1);
    a.sqlMode = u"ANSI_QUOTES"_s;
    a.definer = u"owner@localhost"_s;
    TriggerDefinition edited = a;
    edited.name = u"a2"_s;
    edited.statement = u"SET NEW.a = 2"_s;
    edited.definer.clear(); // a row of the page knows no definer
    // Kept in place with its sql_mode and definer...
    TriggerDefinition created = createdTrigger({a, edited, 0}, loaded);
    QCOMPARE(created.serverName, u"a2"_s);
    QCOMPARE(created.actionOrder, 1);
    QCOMPARE(created.sqlMode, std::optional<QString>(u"ANSI_QUOTES"_s));
    QCOMPARE(created.definer, u"owner@localhost"_s);
    // ...or after its new siblings; a new trigger has the session's sql_mode.
    edited.timing = u"AFTER"_s;
    // With AFTER timing it follows d, which holds order 1.
    QCOMPARE(createdTrigger({a, edited, 0}, loaded).actionOrder, 2);
    // The three loaded BEFORE INSERT triggers hold orders 1 to 3, and a new one is expected at 4.
    created = createdTrigger({{}, trigger(QString(), u"n"_s), 4}, loaded);
    QCOMPARE(created.actionOrder, 4);
    QCOMPARE(created.sqlMode, std::nullopt);
}

QTEST_GUILESS_MAIN(tst_TriggerDefinition)
#include "tst_TriggerDefinition.moc"
