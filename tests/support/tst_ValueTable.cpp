/*
 * Checks that ValueTable::compare notices each kind of change a copy could suffer. initTestCase
 * builds the fixture once in a scratch database. Each data row gives one SQL change and the text
 * that compare's answer must begin with. compareSeesEveryChange copies the fixture table into a
 * fresh scratch database, applies the change to the copy and compares the original with the copy.
 * The "none" row checks that an untouched copy yields an empty string.
 */
#include "DatabaseBridge.h"
#include "TestDatabase.h"
#include "ValueTable.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The fixture is the oracle of other tests: it must see every change a faulty copy could make.
class tst_ValueTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void compareSeesEveryChange_data();
    void compareSeesEveryChange();

private:
    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_ValueTable::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // Held for the whole test case, so the fixture tables are built once and serve every data row.
    m_db = std::make_unique<ScratchDatabase>(u"vt"_s);
    QVERIFY(ValueTable::create(*m_db));
}

void tst_ValueTable::compareSeesEveryChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("difference"); // empty: the copy stays equal
    QTest::newRow("none") << QString() << QString();
    QTest::newRow("empty_text_to_null")
        << u"UPDATE %1 SET txt = NULL WHERE id = 2"_s << u"row 2, column txt"_s;
    QTest::newRow("empty_bytes_to_null")
        << u"UPDATE %1 SET blb = NULL WHERE id = 2"_s << u"row 2, column blb"_s;
    // MySQL's INSERT(str, pos, len, newstr) replaces the one byte at position 200 (counting from
    // 1) with 00, so the blob keeps its length and changes in a single byte.
    QTest::newRow("one_byte") << u"UPDATE %1 SET blb = INSERT(blb, 200, 1, X'00') WHERE id = 11"_s
                              << u"row 11, column blb"_s;
    // A change of 1 in the BIGINT UNSIGNED cell must be seen.
    QTest::newRow("unsigned_max") << u"UPDATE %1 SET big_u = big_u - 1 WHERE id = 8"_s
                                  << u"row 8, column big_u"_s;
    // Both print as 16777200: only the FLOAT's every digit tells them apart.
    QTest::newRow("float_beyond_six_digits")
        << u"UPDATE %1 SET flt = 16777200 WHERE id = 3"_s << u"row 3, column `flt` + 0e0"_s;
    // A missing row is reported by count, before any cell is looked at.
    QTest::newRow("row_missing") << u"DELETE FROM %1 WHERE id = 450"_s
                                 << u"449 rows instead of 450"_s;
}

void tst_ValueTable::compareSeesEveryChange()
{
    QFETCH(QString, change);
    QFETCH(QString, difference);
    ScratchDatabase copy(u"vt_copy"_s);
    // Quotes the name as an identifier: backticks are doubled and the whole is wrapped, so a`b
    // becomes `a``b`. This is needed because the name itself holds a backtick.
    const QString table = u'`' + QString(ValueTable::name()).replace(u'`', u"``"_s) + u'`';
    // The copy keeps the table's name and its column definitions (CREATE TABLE LIKE), so the
    // change statements can name it through %1.
    QVERIFY(copy.exec(u"CREATE TABLE %1 LIKE %2.%1; INSERT INTO %1 SELECT * FROM %2.%1"_s.arg(
        table, m_db->quotedName())));
    if (!change.isEmpty())
        QVERIFY(copy.exec(change.arg(table)));

    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge));
    // Guards the count written into the row_missing expectation.
    QCOMPARE(ValueTable::rowCount(), 450);
    const QString found = ValueTable::compare(bridge, m_db->name(), ValueTable::name(), copy.name(),
                                              ValueTable::name());
    // Only the start of the answer is fixed; on failure the full text is printed through
    // qPrintable.
    if (difference.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.startsWith(difference), qPrintable(found));
}

QTEST_GUILESS_MAIN(tst_ValueTable)
#include "tst_ValueTable.moc"
