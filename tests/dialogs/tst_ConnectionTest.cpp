/*
 * Exercises the connection dialog's test button against the test database. Each case clicks the
 * button and finds the ConnectionTest it started among the application object's direct children.
 * That object's destruction is taken as the sign that the test has ended. ScriptedPrompts records
 * each message box as a "kind|title|text" entry in its log, and the cases compare that log and the
 * button's state. The cases cover success and a wrong password, an SSH tunnel described by fixture
 * files, pressing OK after the test ended, and closing the dialog while the connect is stuck in a
 * silent server's handshake.
 */
#include "ConnectionDialog.h"
#include "ConnectionTest.h"
#include "DatabaseBridge.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// Reads one fixture file from the directory named by VADREL_TEST_SSH_DIR and returns its trimmed
// text. A missing or unreadable file gives an empty string, so the port's toInt() is 0 and
// throughSshTunnel skips.
QString sshFixture(const QString &name)
{
    QFile file(qEnvironmentVariable("VADREL_TEST_SSH_DIR") + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

QPushButton *testButton(const ConnectionDialog &dialog)
{
    return dialog.findChild<QPushButton *>("testButton");
}

// The test the dialog's button started; tests belong to the application object.
ConnectionTest *startedTest()
{
    // Qt lists children in the order they were added, so the last direct child is the test started
    // most recently.
    const QList<ConnectionTest *> tests =
        qApp->findChildren<ConnectionTest *>(QString(), Qt::FindDirectChildrenOnly);
    return tests.isEmpty() ? nullptr : tests.last();
}

bool waitUntilGone(QObject *object)
{
    // A null pointer, as startedTest returns when no test object remains, counts as already gone.
    if (!object)
        return true;
    // The spy's wait runs an event loop for up to 60 s, which lets the test finish and its
    // deferred delete run; false means it timed out.
    QSignalSpy destroyed(object, &QObject::destroyed);
    return destroyed.wait(60000);
}

} // namespace

class tst_ConnectionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reportsTheOutcome_data();
    void reportsTheOutcome();
    void throughSshTunnel();
    void okAfterTheTestEnded();
    void closingDuringTheTestShowsNothingAndFreesTheBridge();
};

void tst_ConnectionTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    VADREL_REQUIRE_TEST_DATABASE();
}

void tst_ConnectionTest::reportsTheOutcome_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("box");

    // An empty password keeps the test database's own password. The box column is the prefix that
    // the single logged prompt must start with.
    QTest::newRow("connects") << QString() << "information|Success|Connection successful!";
    QTest::newRow("wrong_password") << "not-the-password"
                                    << "critical|Error|Connection failed:\n";
}

void tst_ConnectionTest::reportsTheOutcome()
{
    QFETCH(QString, password);
    QFETCH(QString, box);

    ScriptedPrompts prompts;
    ConnectionInfo info = TestDatabase::connectionInfo();
    if (!password.isEmpty())
        info.password = password;
    ConnectionDialog dialog;
    dialog.setConnectionInfo(info);
    QPushButton *button = testButton(dialog);

    button->click();
    // These checks run straight after the click, before any event loop has run, so the busy state
    // is set synchronously.
    QCOMPARE(button->text(), QString("Testing..."));
    QVERIFY(!button->isEnabled());
    QVERIFY(waitUntilGone(startedTest()));

    QCOMPARE(prompts.log.size(), 1);
    QVERIFY2(prompts.log.first().startsWith(box), qPrintable(prompts.log.first()));
    if (!password.isEmpty())
        QVERIFY2(prompts.log.first().contains("Access denied"), qPrintable(prompts.log.first()));
    // Once the test object is destroyed, the button is back to its idle text and enabled.
    QCOMPARE(button->text(), QString("Test Connection"));
    QVERIFY(button->isEnabled());
}

void tst_ConnectionTest::throughSshTunnel()
{
    if (sshFixture("port").toInt() <= 0)
        QSKIP("the test sshd is not running (run through ctest)");
    ScriptedPrompts prompts;
    ConnectionInfo info = TestDatabase::connectionInfo();
    info.useSsh = true;
    info.sshHost = "127.0.0.1";
    info.sshPort = sshFixture("port").toInt();
    info.sshUser = sshFixture("user");
    info.sshAuthMethod = "Password";
    info.sshPassword = sshFixture("password");
    ConnectionDialog dialog;
    dialog.setConnectionInfo(info);

    testButton(dialog)->click();
    QVERIFY(waitUntilGone(startedTest()));
    QCOMPARE(prompts.log, QStringList{"information|Success|Connection successful!"});
}

// Pressing OK once a test has ended must not reach that test's bridge, which is gone by then.
void tst_ConnectionTest::okAfterTheTestEnded()
{
    ScriptedPrompts prompts;
    auto dialog = std::make_unique<ConnectionDialog>();
    dialog->setConnectionInfo(TestDatabase::connectionInfo());
    testButton(*dialog)->click();
    QVERIFY(waitUntilGone(startedTest()));
    QCOMPARE(prompts.entries("information").size(), 1);

    // OK is pressed after the test object is gone. Destroying the dialog and then delivering
    // posted events makes anything still queued for either one run inside this test.
    dialog->accept();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    dialog.reset();
    QCoreApplication::sendPostedEvents();
}

// A server that accepts the connection but never greets holds the connect in its handshake.
// Closing the dialog cancels the connect and shows no box; the test frees its bridge once the
// connect has ended. The test's end is left to the event loop below: delivered here, at no loop
// level, its deferred delete would wait for a loop level that never comes.
void tst_ConnectionTest::closingDuringTheTestShowsNothingAndFreesTheBridge()
{
    ScriptedPrompts prompts;
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    ConnectionInfo info = TestDatabase::connectionInfo();
    info.host = "127.0.0.1";
    info.port = silent.serverPort();
    auto dialog = std::make_unique<ConnectionDialog>();
    dialog->setConnectionInfo(info);

    testButton(*dialog)->click();
    QPointer<ConnectionTest> test = startedTest();
    QVERIFY(test);
    QPointer<DatabaseBridge> bridge = test->findChild<DatabaseBridge *>();
    QVERIFY(bridge);
    // A pending connection proves the connect reached the silent server. Keeping the socket open
    // holds the handshake unfinished.
    QVERIFY(silent.hasPendingConnections() || silent.waitForNewConnection(30000));
    std::unique_ptr<QTcpSocket> held(silent.nextPendingConnection());

    dialog->reject();
    dialog.reset();
    // With the dialog destroyed but the connect still running, both the test and its child bridge
    // must still exist.
    QVERIFY(test);
    QVERIFY(bridge);

    // Aborting the socket ends the connect. Only the wait's event loop then lets the test end and
    // be deleted, taking the bridge with it, and no prompt appears.
    held->abort();
    QVERIFY(waitUntilGone(test));
    QVERIFY(!bridge);
    QCOMPARE(prompts.log, QStringList());
}

QTEST_MAIN(tst_ConnectionTest)
#include "tst_ConnectionTest.moc"
