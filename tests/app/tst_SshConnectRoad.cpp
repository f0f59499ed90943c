/*
 * Stores a profile that reaches the database through an SSH tunnel with neither password saved,
 * then double-clicks it in the tree of a real main window. Scripted prompts answer the two
 * password questions in the order they come, SSH first and database second. The test checks both
 * questions' text and hidden echo, the status bar going from connecting to loaded, that the mysql
 * database is listed and that no critical message was shown, then tears the bridge down and waits
 * for background work to end.
 */
#include "AppPrompts.h"
#include "ConnectionManager.h"
#include "ConnectionTreeItems.h"
#include "MainWindow.h"
#include "ScriptedPrompts.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>

// A profile with an SSH tunnel connects from the tree like any other, through the "ssh"
// fixture's sshd to the "db" fixture's server.
namespace {

QString sshFixture(const QString &name)
{
    // An unset directory variable gives a path at the root; a missing or unreadable file gives an
    // empty string, which toInt turns into 0.
    QFile file(qEnvironmentVariable("VADREL_TEST_SSH_DIR") + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

class tst_SshConnectRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tunnelledProfileAsksForItsSecretsAndConnects();
};

void tst_SshConnectRoad::initTestCase()
{
    VADREL_REQUIRE_TEST_DATABASE();
    // A port of zero or below, including one from an empty or missing file, skips every test in
    // the class.
    if (sshFixture("port").toInt() <= 0)
        QSKIP("the test sshd is not running (run through ctest)");
    // Runs once before the test method, which saves its profile and builds its window under this
    // test mode and these names.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
}

void tst_SshConnectRoad::tunnelledProfileAsksForItsSecretsAndConnects()
{
    ConnectionInfo info = TestDatabase::connectionInfo();
    const QString databasePassword = info.password;
    info.displayName = "through ssh";
    info.host = "localhost"; // the database as the SSH server sees it
    info.password.clear();
    info.useSsh = true;
    info.sshHost = "127.0.0.1";
    info.sshPort = sshFixture("port").toInt();
    info.sshUser = sshFixture("user");
    info.sshAuthMethod = "Password";
    info.savePassword = false; // neither secret is stored: both are asked for
    ConnectionManager manager;
    QVERIFY(manager.saveAllConnections({info}));

    MainWindow window(std::make_unique<AppPrompts>());
    ScriptedPrompts prompts;
    // Answers are consumed in order: the SSH password first because the tunnel is asked for before
    // the database.
    prompts.textAnswers = {sshFixture("password"), databasePassword};
    auto *tree = window.findChild<QTreeWidget *>("connectionTree");
    QTreeWidgetItem *item = tree->topLevelItem(0);

    emit tree->itemDoubleClicked(item, 0);
    // Each logged entry reads "title|label".
    QCOMPARE(prompts.entries("getText"),
             (QStringList{"Connect to through ssh|SSH password for " + info.sshUser + "@127.0.0.1:",
                          "Connect to through ssh|Password for " + info.username + "@localhost:"}));
    QCOMPARE(prompts.textEchoModes,
             (QList<QLineEdit::EchoMode>{QLineEdit::Password, QLineEdit::Password}));
    // The connecting message is already shown right after the double-click; the list arrives
    // later, hence the 30 second wait below.
    QCOMPARE(window.statusBar()->currentMessage(), QString("Connecting to localhost..."));
    QTRY_COMPARE_WITH_TIMEOUT(window.statusBar()->currentMessage(), QString("Databases loaded."),
                              30000);
    QVERIFY(findDatabaseItem(item, "mysql"));
    QCOMPARE(prompts.entries("critical"), QStringList());

    // Disconnecting closes the tunnel with the bridge.
    window.tearDownConnectionBridge(item);
    // Lets the tunnel and bridge teardown running on the global pool finish before the window is
    // destroyed at scope end.
    QThreadPool::globalInstance()->waitForDone();
}

QTEST_MAIN(tst_SshConnectRoad)
#include "tst_SshConnectRoad.moc"
