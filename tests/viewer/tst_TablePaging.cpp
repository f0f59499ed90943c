/*
 * Tests TablePaging's page arithmetic and the SELECT text that tablePageStatement builds from a
 * database, a table, the paging state and a list of float columns. The pageCount rows also check
 * hasNextPage, hasPreviousPage and offset on the last page. The statement rows fix the exact SQL:
 * backtick quoting, ORDER BY only when sortEnabled, 0 for ASC and 1 for DESC, LIMIT pageSize
 * OFFSET (page - 1) * pageSize, and one extra select per float column.
 */
#include "TablePaging.h"

#include <QTest>

class tst_TablePaging : public QObject
{
    Q_OBJECT

private slots:
    void pageCount_data();
    void pageCount();
    void statement_data();
    void statement();
};

void tst_TablePaging::pageCount_data()
{
    QTest::addColumn<qint64>("totalRows");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<qint64>("pages");

    // Both an empty table and an uncounted one (-1) show as one page.
    QTest::newRow("empty") << qint64(0) << 1000 << qint64(1);
    QTest::newRow("uncounted") << qint64(-1) << 1000 << qint64(1);
    QTest::newRow("one_full_page") << qint64(1000) << 1000 << qint64(1);
    // 1001 rows at 1000 per page round up to 2 pages.
    QTest::newRow("one_row_over") << qint64(1001) << 1000 << qint64(2);
    QTest::newRow("ten_pages") << qint64(1000) << 100 << qint64(10);
    // Beyond the int range a table still pages on instead of showing as one page.
    QTest::newRow("beyond_int") << qint64(5'000'000'000) << 1000 << qint64(5'000'000);
}

void tst_TablePaging::pageCount()
{
    QFETCH(qint64, totalRows);
    QFETCH(int, pageSize);
    QFETCH(qint64, pages);
    TablePaging paging;
    paging.totalRows = totalRows;
    paging.pageSize = pageSize;
    QCOMPARE(paging.pageCount(), pages);
    // On the last page there is no next page, and a previous page exists only when there is more
    // than one page. For ten_pages the offset is (10 - 1) * 100 = 900.
    paging.currentPage = pages;
    QVERIFY(!paging.hasNextPage());
    QCOMPARE(paging.hasPreviousPage(), pages > 1);
    QCOMPARE(paging.offset(), (pages - 1) * pageSize);
}

void tst_TablePaging::statement_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<QString>("sortColumn");
    QTest::addColumn<int>("sortOrder");
    QTest::addColumn<bool>("sortEnabled");
    QTest::addColumn<QStringList>("floats");
    QTest::addColumn<QString>("sql");

    QTest::newRow("first_page") << "t" << qint64(1) << 1000 << "" << 0 << false << QStringList()
                                << "SELECT * FROM `db`.`t` LIMIT 1000 OFFSET 0";
    // Page 3 at 100 rows per page skips (3 - 1) * 100 = 200 rows.
    QTest::newRow("page_3_of_100") << "t" << qint64(3) << 100 << "" << 0 << false << QStringList()
                                   << "SELECT * FROM `db`.`t` LIMIT 100 OFFSET 200";
    QTest::newRow("ascending") << "t" << qint64(1) << 50 << "name" << 0 << true << QStringList()
                               << "SELECT * FROM `db`.`t` ORDER BY `name` ASC LIMIT 50 OFFSET 0";
    QTest::newRow("descending") << "t" << qint64(2) << 50 << "name" << 1 << true << QStringList()
                                << "SELECT * FROM `db`.`t` ORDER BY `name` DESC LIMIT 50 OFFSET 50";
    // The sort column and order are set, but with sorting disabled no ORDER BY is written.
    QTest::newRow("sort_switched_off")
        << "t" << qint64(1) << 50 << "name" << 1 << false << QStringList()
        << "SELECT * FROM `db`.`t` LIMIT 50 OFFSET 0";
    QTest::newRow("backticks_doubled")
        << "we`ird" << qint64(1) << 10 << "a`b" << 0 << true << QStringList()
        << "SELECT * FROM `db`.`we``ird` ORDER BY `a``b` ASC LIMIT 10 OFFSET 0";
    // Placeholder-like names are copied into the SQL literally.
    QTest::newRow("placeholders_in_names")
        << "%1%2" << qint64(1) << 10 << "%1" << 0 << true << QStringList()
        << "SELECT * FROM `db`.`%1%2` ORDER BY `%1` ASC LIMIT 10 OFFSET 0";
    // Each float column adds a `name` + 0e0 select after *, with backticks doubled as in `g``h`.
    QTest::newRow("floats_read_again_exactly")
        << "t" << qint64(1) << 10 << "f" << 1 << true << QStringList{"f", "g`h"}
        << "SELECT *, `f` + 0e0, `g``h` + 0e0 FROM `db`.`t` ORDER BY `f` DESC LIMIT 10 OFFSET 0";
}

void tst_TablePaging::statement()
{
    QFETCH(QString, table);
    QFETCH(qint64, page);
    QFETCH(int, pageSize);
    QFETCH(QString, sortColumn);
    QFETCH(int, sortOrder);
    QFETCH(bool, sortEnabled);
    QFETCH(QStringList, floats);
    QFETCH(QString, sql);
    TablePaging paging;
    paging.currentPage = page;
    paging.pageSize = pageSize;
    paging.sortColumn = sortColumn;
    paging.sortOrder = sortOrder;
    paging.sortEnabled = sortEnabled;
    QCOMPARE(tablePageStatement(QStringLiteral("db"), table, paging, floats), sql);
}

// These cases need no application object.
QTEST_APPLESS_MAIN(tst_TablePaging)
#include "tst_TablePaging.moc"
