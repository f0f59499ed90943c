#include "QueryTab.h"
#include "QueryWidget.h"
#include "QueryWidgetStyle.h"
#include "SqlCodeEditor.h"

#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// The count of a query tab's rows after a full first page, against the test server, with the
// server's process list as the judge of whether the count still runs there.
namespace {

// A statement whose first two pages (of t's 250 rows) come at once, and whose count sleeps for
// `seconds` (60 or 2) on the row after them. The view hides the sleep from the tab, which counts
// no statement that calls a function itself.
QString slowlyCounted(int seconds)
{
    return u"SELECT id FROM counted_in_%1s"_s.arg(seconds);
}

// Whether the server runs a row count for the session, seen from the observer's connection.
bool countRuns(DatabaseBridge &observer, qulonglong session)
{
    return observer
               .executeScalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = "
                              "%1 AND INFO LIKE '%\\_cnt\\_alias'"_s.arg(session))
               .toInt() == 1;
}

// Ends a count a failed check left running, so that the connection is not held for its sleep.
void endCount(DatabaseBridge &observer, qulonglong session)
{
    if (countRuns(observer, session))
        static_cast<void>(observer.executeNativeQuerySync(u"KILL QUERY %1"_s.arg(session)));
}

const QString kCountingLabel = u"Page 1 (Total: counting...)"_s;
const QString kCountStoppedLabel = u"Page 1 (Total: unknown, count stopped)"_s;

} // namespace

class tst_QueryCount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void slowCountEnds_data();
    void slowCountEnds();
    void theTabsNextRequestEndsItsCount_data();
    void theTabsNextRequestEndsItsCount();
    void stopWithdrawsAStatementWaitingBehindACount_data();
    void stopWithdrawsAStatementWaitingBehindACount();
    void closedConnectionEndsItsCount_data();
    void closedConnectionEndsItsCount();

private:
    std::unique_ptr<ScratchDatabase> m_db;
    std::unique_ptr<DatabaseBridge> m_bridge;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

void tst_QueryCount::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(u"qc"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec(u"CREATE TABLE t (id INT PRIMARY KEY); "
                       "INSERT INTO t SELECT seq FROM seq_1_to_250; "
                       "CREATE VIEW counted_in_60s AS SELECT id FROM t "
                       "WHERE SLEEP(IF(id = 201, 60, 0)) = 0; "
                       "CREATE VIEW counted_in_2s AS SELECT id FROM t "
                       "WHERE SLEEP(IF(id = 201, 2, 0)) = 0; "
                       "CREATE TABLE many (id INT PRIMARY KEY); "
                       "INSERT INTO many SELECT seq FROM seq_1_to_1000; "
                       "CREATE VIEW counted_past_500 AS SELECT id FROM many "
                       "WHERE SLEEP(IF(id = 501, 60, 0)) = 0"_s));
}

void tst_QueryCount::init()
{
    m_bridge = std::make_unique<DatabaseBridge>();
    QVERIFY(TestDatabase::connect(*m_bridge));
    m_prompts = std::make_unique<ScriptedPrompts>();
}

void tst_QueryCount::cleanup()
{
    m_prompts.reset();
    m_bridge.reset();
}

void tst_QueryCount::slowCountEnds_data()
{
    QTest::addColumn<QString>("ending"); // "stop", "run" or "" (the count runs to its end)
    QTest::addColumn<int>("seconds");    // the count's sleep

    QTest::newRow("stop_button") << u"stop"_s << 60;
    QTest::newRow("new_run") << u"run"_s << 60;
    QTest::newRow("counted_to_its_end") << QString() << 2;
}

// While the count after a full page runs, the footer says so and Stop is on: Stop ends the count
// on the server and leaves the page and the pager working without a total. As before, a new Run
// ends it as well, and a count left to run gives the total.
void tst_QueryCount::slowCountEnds()
{
    QFETCH(QString, ending);
    QFETCH(int, seconds);
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    const qulonglong session = m_bridge->serverConnectionId();
    const auto endLeftovers = qScopeGuard([&] { endCount(observer, session); });
    QueryTab tab(m_bridge.get(), m_db->name());
    QVERIFY(tab.run(slowlyCounted(seconds)));
    QCOMPARE(tab.lastMessage(1), u"Fetched 100 rows"_s);
    QTRY_VERIFY_WITH_TIMEOUT(countRuns(observer, session), 10000);

    if (ending.isEmpty()) {
        QVERIFY(tab.counted->wait(20000));
        QCOMPARE(tab.pageLabel->text(), u"Page 1 / 3 (Total: 250 rows)"_s);
        QVERIFY(!tab.stop->isEnabled());
        return;
    }
    if (ending == u"run"_s) {
        QVERIFY(tab.run(u"SELECT 'next run'"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!countRuns(observer, session), 10000);
        QCOMPARE(tab.cell(0, 0), u"next run"_s);
        QCOMPARE(tab.pageLabel->text(), u"Page 1 / 1 (Total: 1 rows)"_s);
        return;
    }
    QCOMPARE(tab.pageLabel->text(), kCountingLabel);
    QVERIFY(tab.stop->isEnabled());
    QCOMPARE(tab.enabledPageButtons(), u"00101"_s);
    QTest::mouseClick(tab.stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!countRuns(observer, session), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!tab.stop->isEnabled(), 10000);
    QCOMPARE(tab.pageLabel->text(), kCountStoppedLabel);
    QCOMPARE(tab.counted->size(), 0);
    QCOMPARE(m_prompts->entries(u"critical"_s), QStringList());
    // The page stays, and the pager goes on as before a count arrives.
    QCOMPARE(tab.grid->model()->rowCount(), 100);
    QCOMPARE(tab.cell(0, 0), u"1"_s);
    QCOMPARE(tab.lastMessage(1), u"Fetched 100 rows"_s);
    QCOMPARE(tab.enabledPageButtons(), u"00101"_s);
    QVERIFY(tab.clickAndWait(tab.pageButtons.at(2)));
    QCOMPARE(tab.cell(0, 0), u"101"_s);
    QCOMPARE(tab.pageLabel->text(), u"Page 2 (Total: unknown, count stopped)"_s);
    QCOMPARE(tab.enabledPageButtons(), u"11101"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!countRuns(observer, session), 10000);
}

void tst_QueryCount::theTabsNextRequestEndsItsCount_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("label"); // the footer's once the request is back

    QTest::newRow("next") << u"next"_s << u"Page 2 (Total: unknown, count stopped)"_s;
    QTest::newRow("page_size") << u"page_size"_s << kCountStoppedLabel;
    QTest::newRow("explain") << u"explain"_s << u"Explain Result"_s;
}

// The count holds the tab's session; the tab's own next page, page size or plan would wait
// behind it for minutes. Each ends the count on the server first, as a new Run does, and goes at
// once; the total is then unknown.
void tst_QueryCount::theTabsNextRequestEndsItsCount()
{
    QFETCH(QString, request);
    QFETCH(QString, label);
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    const qulonglong session = m_bridge->serverConnectionId();
    const auto endLeftovers = qScopeGuard([&] { endCount(observer, session); });
    QueryTab tab(m_bridge.get(), m_db->name());
    // The page of 500 rows ends before the row the count sleeps on.
    QVERIFY(tab.run(u"SELECT id FROM counted_past_500"_s));
    QTRY_VERIFY_WITH_TIMEOUT(countRuns(observer, session), 10000);
    QCOMPARE(tab.pageLabel->text(), kCountingLabel);

    tab.finished->clear();
    if (request == u"next"_s)
        QTest::mouseClick(tab.pageButtons.at(2), Qt::LeftButton);
    else if (request == u"page_size"_s)
        tab.pageSize->setCurrentText(u"500"_s);
    else
        QTest::mouseClick(tab.explain, Qt::LeftButton);
    // Far less than the count's sleep.
    QVERIFY(tab.finished->wait(20000));
    QTRY_VERIFY_WITH_TIMEOUT(!countRuns(observer, session), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(tab.pageLabel->text(), label, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!tab.stop->isEnabled(), 10000);
    // No longer red: nothing runs.
    QCOMPARE(tab.stop->property(QueryWidgetStyle::runPhaseProperty).toString(), u"finished"_s);
    QCOMPARE(m_prompts->entries(u"critical"_s), QStringList());
    if (request == u"next"_s)
        QCOMPARE(tab.cell(0, 0), u"101"_s);
    if (request == u"page_size"_s)
        QCOMPARE(tab.grid->model()->rowCount(), 500);
    QCOMPARE(tab.counted->size(), 0);
}

void tst_QueryCount::stopWithdrawsAStatementWaitingBehindACount_data()
{
    QTest::addColumn<bool>("explain"); // the waiting statement is a plan, not a run
    QTest::addColumn<QString>("sent"); // what it was to send

    QTest::newRow("run") << false << u"SELECT 'never sent'"_s;
    QTest::newRow("explain") << true << u"EXPLAIN SELECT 'never sent'"_s;
}

// Another tab's statement waits for the connection while the count runs: its Stop withdraws it
// at once, before it is sent, and the tab says so in its Message tab, a plan as a run does,
// though a plan counts for nothing in the Summary; the count is not that Stop's to end.
void tst_QueryCount::stopWithdrawsAStatementWaitingBehindACount()
{
    QFETCH(bool, explain);
    QFETCH(QString, sent);
    ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    DatabaseBridge observer;
    QVERIFY(TestDatabase::connect(observer));
    const qulonglong session = m_bridge->serverConnectionId();
    const auto endLeftovers = qScopeGuard([&] { endCount(observer, session); });
    QueryTab counting(m_bridge.get(), m_db->name());
    QueryTab waiting(m_bridge.get(), m_db->name());
    QVERIFY(counting.run(slowlyCounted(60)));
    QTRY_VERIFY_WITH_TIMEOUT(countRuns(observer, session), 10000);

    waiting.editor->setPlainText(u"SELECT 'never sent'"_s);
    QTest::mouseClick(explain ? waiting.explain : waiting.runButton, Qt::LeftButton);
    QVERIFY(waiting.stop->isEnabled());
    QTest::mouseClick(waiting.stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!waiting.stop->isEnabled(), 10000);
    QCOMPARE(waiting.lastMessage(0), sent);
    QCOMPARE(waiting.lastMessage(1), u"Stopped while it waited for the connection: it was not "
                                     "sent, and nothing of it ran."_s);
    QVERIFY(!waiting.results->isHidden());
    QCOMPARE(waiting.results->currentIndex(), 1);
    QCOMPARE(waiting.summary(u"Error:"_s), explain ? u"0"_s : u"1"_s);
    QCOMPARE(waiting.summaryList->topLevelItemCount(), explain ? 0 : 1);
    QCOMPARE(m_prompts->entries(u"critical"_s), QStringList());
    QVERIFY(countRuns(observer, session));
    QCOMPARE(counting.pageLabel->text(), kCountingLabel);

    QTest::mouseClick(counting.stop, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!countRuns(observer, session), 10000);
    QVERIFY(waiting.run(u"SELECT 'sent'"_s));
    QCOMPARE(waiting.cell(0, 0), u"sent"_s);
    const QStringList received = queryLog.statementsOf(session);
    QVERIFY2(!received.join(u'\n').contains(u"never sent"_s), qPrintable(received.join(u'\n')));
}

void tst_QueryCount::closedConnectionEndsItsCount_data()
{
    QTest::addColumn<bool>("moved"); // the tab chose another connection while the count ran

    QTest::newRow("the_tabs_connection") << false;
    QTest::newRow("tab_moved_to_another_connection") << true;
}

// The window closes a connection the tab's count runs on: the count ends on the server, also
// when the tab has gone to another connection since.
void tst_QueryCount::closedConnectionEndsItsCount()
{
    QFETCH(bool, moved);
    DatabaseBridge observer, otherConnection;
    QVERIFY(TestDatabase::connect(observer));
    QVERIFY(TestDatabase::connect(otherConnection));
    const qulonglong session = m_bridge->serverConnectionId();
    const auto endLeftovers = qScopeGuard([&] { endCount(observer, session); });
    QueryTab tab(m_bridge.get(), m_db->name(), {}, {{u"other"_s, &otherConnection}});
    QVERIFY(tab.run(slowlyCounted(60)));
    QTRY_VERIFY_WITH_TIMEOUT(countRuns(observer, session), 10000);
    if (moved)
        QVERIFY(tab.chooseConnection(u"other"_s));

    tab.widget->dropConnection(m_bridge.get());
    QTRY_VERIFY_WITH_TIMEOUT(!countRuns(observer, session), 10000);
}

QTEST_MAIN(tst_QueryCount)
#include "tst_QueryCount.moc"
