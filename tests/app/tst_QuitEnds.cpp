#include "ConnectionTreeItems.h"
#include "DatabaseBridge.h"
#include "DumpSqlDialog.h"
#include "MainWindow.h"
#include "PrivateServer.h"
#include "QueryWidget.h"
#include "ScriptedPrompts.h"
#include "Startup.h"
#include "TestDatabase.h"
#include "TestProfiles.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

// Quitting while work waits for a server that does not answer (its process held still): the
// program, started as it starts, in a process of its own, must end after its window, whatever
// the server does. The work is a query tab's statement (the window is closed through Yes to
// "Running Jobs" and Discard to "Unsaved Query"), or a dump whose Cancel waits for the server.
// The parent process holds the server and judges.
namespace {

// Set in the child's environment: the port of the server it connects to, and the work it quits
// from ("query" or "dump").
const char childPort[] = "VADREL_QUIT_ROAD_PORT";
const char childWork[] = "VADREL_QUIT_ROAD_WORK";
// The database of the dump, with the table `big` that the parent holds locked.
const QString dumpedDatabase = u"held_dump"_s;
const QString profileName = u"held"_s;
// How long the parent lets the child take to end once its window has gone: only a program that
// does not end on its own breaks it.
constexpr int endWait = 120000;

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

MainWindow *programWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<MainWindow *>(widget))
            return window;
    }
    return nullptr;
}

// The child's answers, in place of the window's own prompts from when the window exists until
// the event loop ends; what they were asked is told to the parent then.
std::unique_ptr<ScriptedPrompts> answers;

void tellWhatWasAsked()
{
    for (const QString &entry : std::as_const(answers->log))
        say(qPrintable(u"asked: "_s + entry));
    answers.reset();
}

// The dump's road: a dump of the parent's locked table, whose statement waits for the lock;
// once the parent holds the server, its Cancel, and the window closed once the dump's window says
// that its stop waits for the server.
void quitWhileADumpsCancelWaits(MainWindow *window, DatabaseBridge *bridge)
{
    auto *dump = new DumpSqlDialog(dumpedDatabase, QString(), bridge, window);
    dump->show();
    dump->startDump(QDir::temp().filePath(
        u"vadrel-quit-road-%1.sql"_s.arg(QCoreApplication::applicationPid())));
    say("ready");
    std::string go;
    std::getline(std::cin, go);
    dump->findChild<QPushButton *>(u"closeButton"_s)->click();
    if (!QTest::qWaitFor(
            [dump] {
                return dump->findChild<QTextEdit *>()->toPlainText().contains(
                    u"The server does not answer"_s);
            },
            30000))
        return say("the dump's window does not say that its stop waits for the server");
    say("waiting");
    window->close();
}

// The child's road, from inside the program's event loop: connect, open a query tab on a
// database, tell the parent, wait for it to hold the server, run, and close the window; the
// questions of its features are answered Yes ("Running Jobs") and Discard ("Unsaved Query").
void driveTheQuit()
{
    answers = std::make_unique<ScriptedPrompts>();
    answers->questionAnswers = {QMessageBox::Yes, QMessageBox::Discard};
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, &tellWhatWasAsked);
    MainWindow *window = programWindow();
    auto *tree = window ? window->findChild<QTreeWidget *>(u"connectionTree"_s) : nullptr;
    QTreeWidgetItem *connection =
        tree ? tree->findItems(profileName, Qt::MatchExactly).value(0) : nullptr;
    if (!connection)
        return say("no connection");
    emit tree->itemDoubleClicked(connection, 0);
    const bool dumps = qEnvironmentVariable(childWork) == u"dump"_s;
    const QString name = dumps ? dumpedDatabase : u"mysql"_s;
    QTreeWidgetItem *database = nullptr;
    if (!QTest::qWaitFor([&] { return (database = findDatabaseItem(connection, name)) != nullptr; },
                         30000))
        return say("no database");
    if (dumps)
        return quitWhileADumpsCancelWaits(window, window->getBridgeForItem(connection));
    tree->setCurrentItem(database);
    QMetaObject::invokeMethod(window, "handleNewQuery");
    auto *tab = qobject_cast<QueryWidget *>(
        window->findChild<QTabWidget *>(u"tabWidget"_s)->currentWidget());
    if (!tab)
        return say("no query tab");
    tab->findChild<QPlainTextEdit *>()->setPlainText(u"SELECT 2"_s);
    DatabaseBridge *bridge = window->getBridgeForItem(connection);
    say("ready");
    std::string go;
    std::getline(std::cin, go);
    QMetaObject::invokeMethod(tab, "runQuery");
    if (!QTest::qWaitFor([&] { return bridge->runningStatementKiller() != nullptr; }, 30000))
        return say("no statement");
    say("waiting");
    window->close();
}

// The program as it starts, over a stored profile of the parent's server.
int runTheProgram(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(u"VadrelTeam"_s);
    QCoreApplication::setApplicationName(u"Vadrel"_s);
    ConnectionInfo profile = TestDatabase::connectionInfo();
    profile.displayName = profileName;
    profile.port = qEnvironmentVariableIntValue(childPort);
    if (!TestProfiles::store({profile}))
        return 2;
    qAddPreRoutine([] { QTimer::singleShot(0, qApp, &driveTheQuit); });
    return qMain(argc, argv);
}

} // namespace

class tst_QuitEnds : public QObject
{
    Q_OBJECT

private slots:
    void theProgramEndsWhileAServerDoesNotAnswer_data();
    void theProgramEndsWhileAServerDoesNotAnswer();
};

void tst_QuitEnds::theProgramEndsWhileAServerDoesNotAnswer_data()
{
    QTest::addColumn<QString>("work");
    QTest::newRow("query_tab") << u"query"_s;
    QTest::newRow("dump_cancel") << u"dump"_s;
}

void tst_QuitEnds::theProgramEndsWhileAServerDoesNotAnswer()
{
    QFETCH(QString, work);
    const bool dumps = work == u"dump"_s;
    PrivateServer server;
    QVERIFY(server.isValid());
    DatabaseBridge locker;
    if (dumps) {
        QVERIFY(locker.connectSync(server.connectionInfo()).ok());
        QVERIFY(locker.executeScriptSync(
            u"CREATE DATABASE %1; CREATE TABLE %1.big (id INT)"_s.arg(dumpedDatabase), false));
        QVERIFY(locker.executeScriptSync(u"LOCK TABLES %1.big WRITE"_s.arg(dumpedDatabase), false));
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childPort),
                       QString::number(server.connectionInfo().port));
    environment.insert(QString::fromLatin1(childWork), work);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {});
    const auto cleanUp = qScopeGuard([&] {
        server.thaw();
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });
    QByteArray said;
    const auto waitFor = [&](const QByteArray &line) {
        const QByteArray whole = line + QByteArrayLiteral("\n");
        return QTest::qWaitFor(
                   [&] {
                       said += program.readAllStandardOutput();
                       return said.contains(whole) || program.state() == QProcess::NotRunning;
                   },
                   60000) &&
               said.contains(whole);
    };
    QVERIFY2(waitFor("ready"), said.constData());
    if (dumps) {
        // The dump's statement waits for the lock.
        QTRY_VERIFY_WITH_TIMEOUT(
            locker.executeScalar(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE "
                                 "STATE LIKE 'Waiting for %lock%'"_s)
                    .toInt() == 1,
            60000);
    }
    QVERIFY(server.freeze());
    program.write("go\n");
    QVERIFY2(waitFor("waiting"), said.constData());

    // The window goes at once; the process follows it within a few seconds.
    QVERIFY2(program.waitForFinished(endWait), "the program did not end after its window");
    said += program.readAllStandardOutput();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    if (dumps) {
        // A job being cancelled is no longer running work: quitting asks nothing of it.
        QVERIFY2(!said.contains("asked: "), said.constData());
        return;
    }
    QVERIFY2(said.contains("asked: warningQuestion|Running Jobs|A job is still running; quitting "
                           "stops it:\n\nQuery 1\n\nQuit anyway?"),
             said.constData());
    QVERIFY2(said.contains("asked: question|Unsaved Query|"), said.constData());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(childPort))
        return runTheProgram(argc, argv);
    QApplication app(argc, argv);
    tst_QuitEnds test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_QuitEnds.moc"
