#include "ConnectionTreeItems.h"
#include "DatabaseBridge.h"
#include "MainWindow.h"
#include "PrivateServer.h"
#include "QueryWidget.h"
#include "ScriptedPrompts.h"
#include "Startup.h"
#include "TestDatabase.h"
#include "TestProfiles.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

// Quitting while a query tab's statement waits for a server that does not answer (its process
// held still): the program, started as it starts, in a process of its own, is driven through
// Yes to "Running Jobs" and Discard to "Unsaved Query", and must end after its window, whatever
// the server does. The parent process holds the server and judges.
namespace {

// Set in the child's environment: the port of the server it connects to.
const char childPort[] = "VADREL_QUIT_ROAD_PORT";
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
    QTreeWidgetItem *database = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (database = findDatabaseItem(connection, u"mysql"_s)) != nullptr; },
            30000))
        return say("no database");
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
    void theProgramEndsWhileAServerDoesNotAnswer();
};

void tst_QuitEnds::theProgramEndsWhileAServerDoesNotAnswer()
{
    PrivateServer server;
    QVERIFY(server.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childPort),
                       QString::number(server.connectionInfo().port));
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
    QVERIFY(server.freeze());
    program.write("go\n");
    QVERIFY2(waitFor("waiting"), said.constData());

    // The window goes at once; the process follows it within a few seconds.
    QVERIFY2(program.waitForFinished(endWait), "the program did not end after its window");
    said += program.readAllStandardOutput();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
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
