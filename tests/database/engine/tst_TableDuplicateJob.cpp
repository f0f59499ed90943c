/*
 * Runs the table duplication job against the test database under each of the server's usual
 * sql_mode settings and checks that the copy matches its source: the same ids in ascending order,
 * the same CHECKSUM TABLE value, and the same SHOW CREATE TABLE text apart from the table's name.
 * The source holds an id of 0, stored under NO_AUTO_VALUE_ON_ZERO, which under a mode lacking that
 * flag an insert would take as a request for the next auto-increment value. One data set has the
 * next value free (0,5,6) and one has it taken (0,1,2).
 */
#include "TableDuplicateJob.h"

#include "DatabaseBridge.h"
#include "JobContext.h"
#include "TestDatabase.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Duplicate Table on a server of any sql_mode gives a copy that holds exactly the source's rows.
class tst_TableDuplicateJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copyHoldsTheSourcesRows_data();
    void copyHoldsTheSourcesRows();
};

void tst_TableDuplicateJob::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
}

void tst_TableDuplicateJob::copyHoldsTheSourcesRows_data()
{
    QTest::addColumn<QString>("serverMode");
    QTest::addColumn<QString>("ids");
    const QList<std::pair<const char *, QString>> modes = ServerSqlMode::usualModes();
    for (const auto &[tag, mode] : modes) {
        // A 0 that would become the next value, and one whose next value is taken.
        QTest::addRow("zero_renumbered_%s", tag) << mode << u"0,5,6"_s;
        QTest::addRow("zero_collides_%s", tag) << mode << u"0,1,2"_s;
    }
}

void tst_TableDuplicateJob::copyHoldsTheSourcesRows()
{
    QFETCH(QString, serverMode);
    QFETCH(QString, ids);
    ScratchDatabase db(u"dup"_s);
    QVERIFY(db.isValid());
    QString rows;
    for (const QString &id : ids.split(u','))
        rows += u"%1(%2, '', 'C:\\\\dir', '2020-01-02')"_s.arg(rows.isEmpty() ? "" : ", ", id);
    // The setup session keeps its own mode and adds NO_AUTO_VALUE_ON_ZERO, so the 0 is stored as 0
    // whatever mode the job later runs under.
    QVERIFY(db.exec(u"SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_AUTO_VALUE_ON_ZERO');"
                    "CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, e VARCHAR(5) NOT NULL, "
                    "p VARCHAR(20), d DATE);"
                    "INSERT INTO t VALUES "_s +
                    rows));

    JobOutcome outcome;
    {
        // The block bounds the lifetime of mode, the request and the job context, so the job runs
        // while mode exists and the reads below happen after it is gone.
        ServerSqlMode mode(serverMode);
        QVERIFY(mode.isValid());
        TableDuplicateRequest request;
        request.profile = TestDatabase::connectionInfo();
        request.database = db.name();
        request.tables = {u"t"_s};
        request.copyName = u"t_copy"_s;
        JobContext job;
        outcome = duplicateTablesJob(job, request);
    }
    QVERIFY2(outcome.isDone(), qPrintable(outcome.error));
    const TableDuplicateReport report = outcome.reportAs<TableDuplicateReport>();
    QCOMPARE(report.results.size(), 1);
    QCOMPARE(report.results.first().copyName, u"t_copy"_s);
    QVERIFY2(report.results.first().dataError.isEmpty(),
             qPrintable(report.results.first().dataError));

    // Read under the server's own mode.
    DatabaseBridge bridge;
    QVERIFY(TestDatabase::connect(bridge, db.name()));
    // A 0 renumbered in the copy would show here as a different list, such as "1,5,6" in place of
    // "0,5,6".
    QCOMPARE(bridge.executeScalar(u"SELECT GROUP_CONCAT(id ORDER BY id) FROM t_copy"_s).toString(),
             ids);
    const auto checksum = [&](const QString &table) {
        return bridge.executeNativeQuerySync(u"CHECKSUM TABLE "_s + table).rows.value(0).value(1);
    };
    QCOMPARE(checksum(u"t_copy"_s), checksum(u"t"_s));
    // The source's CREATE TABLE text with its name replaced must equal the copy's, so the copy
    // keeps every column definition and table option.
    QCOMPARE(bridge.executeNativeQuerySync(u"SHOW CREATE TABLE t_copy"_s).rows.value(0).value(1),
             bridge.executeNativeQuerySync(u"SHOW CREATE TABLE t"_s)
                 .rows.value(0)
                 .value(1)
                 .toString()
                 .replace(u"CREATE TABLE `t`"_s, u"CREATE TABLE `t_copy`"_s));
}

QTEST_GUILESS_MAIN(tst_TableDuplicateJob)
#include "tst_TableDuplicateJob.moc"
