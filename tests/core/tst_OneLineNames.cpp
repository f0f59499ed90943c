#include "OneLineNames.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Names written on one line and read back: every name exactly, and what a line held before
// names were quoted as it was.
class tst_OneLineNames : public QObject
{
    Q_OBJECT

private slots:
    void readsBackExactly_data();
    void readsBackExactly();
    void readsOtherLinesAsTheyAre_data();
    void readsOtherLinesAsTheyAre();
};

void tst_OneLineNames::readsBackExactly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << u"shop"_s << u"shop"_s;
    QTest::newRow("signs") << u"a/b c*/d\\te`f"_s << u"a/b c*/d\\te`f"_s;
    QTest::newRow("tab") << u"a\tb"_s << u"`a\\tb`"_s;
    QTest::newRow("line feed") << u"a\nb"_s << u"`a\\nb`"_s;
    QTest::newRow("carriage return") << u"a\rb"_s << u"`a\\rb`"_s;
    QTest::newRow("other controls") << u"a\x01\x7f\u0085b"_s << u"`a\\x01\\x7f\\x85b`"_s;
    QTest::newRow("line separator") << u"a\u2028b"_s << u"`a\\u2028b`"_s;
    QTest::newRow("backslash and backtick beside a tab") << u"\\`\t"_s << u"`\\\\``\\t`"_s;
    QTest::newRow("leading backtick") << u"`x`"_s << u"```x```"_s;
    QTest::newRow("a backtick alone") << u"`"_s << u"````"_s;
}

void tst_OneLineNames::readsBackExactly()
{
    QFETCH(QString, name);
    QFETCH(QString, line);
    QCOMPARE(oneLineName(name), line);
    QCOMPARE(nameFromOneLine(line), name);
}

// Lines that are not what the writer gives any name: names as they were written before.
void tst_OneLineNames::readsOtherLinesAsTheyAre_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("a blank for a control character") << u"a b"_s;
    QTest::newRow("between backticks") << u"`x`"_s;
    QTest::newRow("unknown escape") << u"`a\\qb`"_s;
    QTest::newRow("short hex") << u"`a\\x1`"_s;
    QTest::newRow("single backtick inside") << u"`a`b\\t`"_s;
    QTest::newRow("open") << u"`a\\t"_s;
    QTest::newRow("empty quotes") << u"``"_s;
}

void tst_OneLineNames::readsOtherLinesAsTheyAre()
{
    QFETCH(QString, line);
    QCOMPARE(nameFromOneLine(line), line);
}

QTEST_GUILESS_MAIN(tst_OneLineNames)
#include "tst_OneLineNames.moc"
