/*
 * Tests the table list's free helpers, without a database: the text for a data length and an
 * update time, writing a whole row of six cells, rewriting only its statistics, and finding a row
 * by name. As the assertions use them, column 0 holds the name, 1 rows, 2 size, 3 engine, 4 update
 * time and 5 the comment. Most cases are table-driven: each _data method lists an input and the
 * exact text expected.
 */
#include "DatabaseTableList.h"

#include <QIcon>
#include <QTableWidget>
#include <QTest>

class tst_DatabaseTableList : public QObject
{
    Q_OBJECT

private slots:
    void dataLengthText_data();
    void dataLengthText();
    void updateTimeText_data();
    void updateTimeText();
    void rowStatisticsRewriteOnlyWhatTheyShould();
    void rowsAreFoundByExactNameFirst();
};

// Units step up at each power of 1024 and use two decimals: 1023 stays "1023 B", 1024 becomes
// "1.00 KB", and 1048575 is still "1024.00 KB". GB is the largest unit, so 5 << 40 bytes reads
// 5120.00 GB. A null value, as for the view, gives "0 B", and text is read as a number: 16384 /
// 1024 gives "16.00 KB".
void tst_DatabaseTableList::dataLengthText_data()
{
    QTest::addColumn<QVariant>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << QVariant(0LL) << "0 B";
    QTest::newRow("1023") << QVariant(1023LL) << "1023 B";
    QTest::newRow("1024") << QVariant(1024LL) << "1.00 KB";
    QTest::newRow("1536") << QVariant(1536LL) << "1.50 KB";
    QTest::newRow("1048575") << QVariant(1048575LL) << "1024.00 KB";
    QTest::newRow("1048576") << QVariant(1048576LL) << "1.00 MB";
    QTest::newRow("1073741823") << QVariant(1073741823LL) << "1024.00 MB";
    QTest::newRow("1073741824") << QVariant(1073741824LL) << "1.00 GB";
    QTest::newRow("terabytes") << QVariant(5LL << 40) << "5120.00 GB";
    QTest::newRow("view_null") << QVariant() << "0 B";
    QTest::newRow("as_text") << QVariant(QString("16384")) << "16.00 KB";
}

void tst_DatabaseTableList::dataLengthText()
{
    QFETCH(QVariant, bytes);
    QFETCH(QString, text);
    QCOMPARE(tableDataLengthText(bytes), text);
}

// The server's space form and the ISO "T" form, with or without milliseconds, all come out as
// "yyyy-MM-dd hh:mm:ss". A day that does not exist, unparsable text and an empty string come back
// exactly as given, and only null gives "N/A".
void tst_DatabaseTableList::updateTimeText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("server_text") << QVariant(QString("2024-03-05 07:08:09"))
                                 << "2024-03-05 07:08:09";
    QTest::newRow("iso") << QVariant(QString("2024-03-05T07:08:09")) << "2024-03-05 07:08:09";
    QTest::newRow("iso_with_ms") << QVariant(QString("2024-03-05T07:08:09.000"))
                                 << "2024-03-05 07:08:09";
    QTest::newRow("no_such_day") << QVariant(QString("2024-02-30 07:08:09"))
                                 << "2024-02-30 07:08:09";
    QTest::newRow("null") << QVariant() << "N/A";
    QTest::newRow("unparsable") << QVariant(QString("yesterday")) << "yesterday";
    QTest::newRow("empty_text") << QVariant(QString("")) << "";
}

void tst_DatabaseTableList::updateTimeText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(tableUpdateTimeText(value), text);
}

// After the row is written, an update rewrites rows, size, engine, date and comment text. The name
// in column 0 and the comment's tooltip stay as first written, and the numeric cells are
// right-aligned.
void tst_DatabaseTableList::rowStatisticsRewriteOnlyWhatTheyShould()
{
    QTableWidget list(2, 6);
    const QList<QVariant> before{"orders", 10LL, 2048LL, "InnoDB", QVariant(), "first"};
    writeTableListRow(&list, 0, before, QIcon());
    QCOMPARE(list.item(0, 2)->text(), QString("2.00 KB"));
    QCOMPARE(list.item(0, 4)->text(), QString("N/A"));
    QCOMPARE(list.item(0, 5)->toolTip(), QString("first"));
    QVERIFY(list.item(0, 1)->textAlignment() & Qt::AlignRight);

    const QList<QVariant> after{"ignored", 12LL, 4096LL, "Aria", "2024-01-02 03:04:05", "second"};
    updateTableListRowStatistics(&list, 0, after);
    QCOMPARE(list.item(0, 0)->text(), QString("orders"));
    QCOMPARE(list.item(0, 1)->text(), QString("12"));
    QCOMPARE(list.item(0, 2)->text(), QString("4.00 KB"));
    QCOMPARE(list.item(0, 3)->text(), QString("Aria"));
    QCOMPARE(list.item(0, 4)->text(), QString("2024-01-02 03:04:05"));
    QCOMPARE(list.item(0, 5)->text(), QString("second"));
    QCOMPARE(list.item(0, 5)->toolTip(), QString("first"));

    // A row without cells gets rows, size and date; engine and comment only where they exist.
    updateTableListRowStatistics(&list, 1, after);
    QCOMPARE(list.item(1, 1)->text(), QString("12"));
    QVERIFY(list.item(1, 2)->textAlignment() & Qt::AlignRight);
    QCOMPARE(list.item(1, 4)->text(), QString("2024-01-02 03:04:05"));
    QVERIFY(!list.item(1, 0) && !list.item(1, 3) && !list.item(1, 5));

    // A short row (an error result has none at all) changes nothing.
    updateTableListRowStatistics(&list, 0, {"orders", 1LL});
    QCOMPARE(list.item(0, 1)->text(), QString("12"));
}

// A name that matches with the same case wins over one that differs only in case: "orders" finds
// row 2 and "Orders" row 1. "items" falls back to the case-insensitive match on "ITEMS", a name
// that matches no row gives -1, and row 0, which has no item, is passed over.
void tst_DatabaseTableList::rowsAreFoundByExactNameFirst()
{
    QTableWidget list(4, 6);
    list.setItem(1, 0, new QTableWidgetItem("Orders"));
    list.setItem(2, 0, new QTableWidgetItem("orders"));
    list.setItem(3, 0, new QTableWidgetItem("ITEMS"));
    QCOMPARE(findTableListRow(&list, "orders"), 2);
    QCOMPARE(findTableListRow(&list, "Orders"), 1);
    QCOMPARE(findTableListRow(&list, "items"), 3);
    QCOMPARE(findTableListRow(&list, "missing"), -1);
}

QTEST_MAIN(tst_DatabaseTableList)
#include "tst_DatabaseTableList.moc"
