#include "QueryTab.h"
#include "QueryWidget.h"
#include "SqlCodeEditor.h"

#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// A text of several statements in a query tab whose later statement fails once the server has
// sent its columns, while its rows are read: a subquery that finds several rows, or Stop ending
// it with KILL QUERY. The server runs nothing after it. The tab reports that statement's error and
// says which statements ran before it, as it does for any statement that fails; the server's
// general log shows that the text went once, and the rows what ran of it.
namespace {

constexpr int kServerWait = 30000;

const QString kFirst = u"UPDATE small SET v = v + 1 WHERE id = 1"_s;
const QString kThird = u"UPDATE small SET v = v + 1000 WHERE id = 2"_s;
const QString kSeveralRows = u"SELECT (SELECT id FROM small) AS x"_s;
const QString kSleep = u"SELECT SLEEP(12) AS stop_here"_s;

const QString kSubqueryError = u"Subquery returns more than 1 row"_s;
const QString kInterrupted = u"Query execution was interrupted"_s;

} // namespace

class tst_QueryLaterFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failureAsRowsAreReadEndsTheText_data();
    void failureAsRowsAreReadEndsTheText();

private:
    std::unique_ptr<ScratchDatabase> m_db;
};

void tst_QueryLaterFailure::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    m_db = std::make_unique<ScratchDatabase>(u"qlater"_s);
    QVERIFY(m_db->isValid());
    QVERIFY(m_db->exec(u"CREATE TABLE small (id INT PRIMARY KEY, v INT)"_s));
}

void tst_QueryLaterFailure::failureAsRowsAreReadEndsTheText_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("failing");    // the place of the statement that fails, from 1
    QTest::addColumn<bool>("stop");      // Stop ends it while it runs
    QTest::addColumn<QString>("error");  // the server's
    QTest::addColumn<QString>("values"); // of small's rows 1 and 2 afterwards

    QTest::newRow("second_finds_several_rows")
        << QStringList{kFirst, kSeveralRows, kThird} << 2 << false << kSubqueryError << u"11 20"_s;
    QTest::newRow("third_finds_several_rows") << QStringList{kFirst, kThird, kSeveralRows} << 3
                                              << false << kSubqueryError << u"11 1020"_s;
    QTest::newRow("first_finds_several_rows")
        << QStringList{kSeveralRows, kFirst, kThird} << 1 << false << kSubqueryError << u"10 20"_s;
    QTest::newRow("second_stopped")
        << QStringList{kFirst, kSleep, kThird} << 2 << true << kInterrupted << u"11 20"_s;
}

void tst_QueryLaterFailure::failureAsRowsAreReadEndsTheText()
{
    QFETCH(QStringList, statements);
    QFETCH(int, failing);
    QFETCH(bool, stop);
    QFETCH(QString, error);
    QFETCH(QString, values);

    QVERIFY(m_db->exec(u"REPLACE INTO small VALUES (1, 10), (2, 20)"_s));
    ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());
    DatabaseBridge observer, bridge;
    QVERIFY(TestDatabase::connect(observer));
    QVERIFY(TestDatabase::connect(bridge));
    ScriptedPrompts prompts;
    QueryTab tab(&bridge, m_db->name());
    QTRY_COMPARE_WITH_TIMEOUT(tab.databasePicker->currentText(), m_db->name(), kServerWait);

    const QString text = statements.join(u"; "_s);
    tab.finished->clear();
    tab.editor->setPlainText(text);
    QTest::mouseClick(tab.runButton, Qt::LeftButton);
    if (stop) {
        QTRY_VERIFY_WITH_TIMEOUT(TestDatabase::sessionRunning(observer, u"stop_here"_s) != 0,
                                 kServerWait);
        QTest::mouseClick(tab.stop, Qt::LeftButton);
    }
    QVERIFY(tab.finished->wait(kServerWait));

    // The server received the text once, and nothing of it again; the rows tell which of its
    // statements ran: each changes one.
    QCOMPARE(queryLog.statementsOf(bridge.serverConnectionId()).count(text), 1);
    QCOMPARE(observer
                 .executeNativeQuerySync(u"SELECT GROUP_CONCAT(v ORDER BY id SEPARATOR ' ') FROM "
                                         "%1.small"_s.arg(m_db->quotedName()))
                 .rows.value(0)
                 .value(0)
                 .toString(),
             values);

    const int ran = failing - 1;
    const QString lead =
        ran == 0 ? QString()
        : ran == 1
            ? u"Statement 2 of the text failed; statement 1 before it ran, and its changes stay. "_s
            : u"Statement %1 of the text failed; statements 1 to %2 before it ran, and their "
              "changes stay. "_s.arg(failing)
                  .arg(ran);
    QCOMPARE(tab.lastMessage(0), text);
    QVERIFY2(tab.lastMessage(1).startsWith(lead + error), qPrintable(tab.lastMessage(1)));
    QCOMPARE(tab.summary(u"Processed Query:"_s), QString::number(failing));
    QCOMPARE(tab.summary(u"Success:"_s), QString::number(ran));
    QCOMPARE(tab.summary(u"Error:"_s), u"1"_s);
    // The user who stopped it is not asked to acknowledge an error; anyone else is.
    QCOMPARE(prompts.entries(u"critical"_s).size(), stop ? 0 : 1);
    QVERIFY(tab.run(u"SELECT 'still in step'"_s));
    QCOMPARE(tab.cell(0, 0), u"still in step"_s);
}

QTEST_MAIN(tst_QueryLaterFailure)
#include "tst_QueryLaterFailure.moc"
