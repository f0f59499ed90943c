/*
 * Exercises the new-database flow against a live test server. App builds the start-up window over
 * one stored profile, connects it by double-clicking its tree item, and opens the create dialog
 * either as the QML window (engine used) or as the widget NewDatabaseDialog answered through the
 * prompts' dialogHandler. An Observer on its own connection lists this program's databases, reads
 * their charsets, and drops what the tests named when it goes out of scope. ConnectionHold keeps
 * the window's connection busy so a test can delete the tree item while a statement or listing
 * waits, and settle drains pool work, events and deferred deletions before checks.
 */
#include "AppController.h"
#include "BridgeSession.h"
#include "ConnectionTreeItems.h"
#include "DatabaseBridge.h"
#include "MainWindow.h"
#include "NewDatabaseDialog.h"
#include "NewDatabaseHelper.h"
#include "QmlAppWindow.h"
#include "QmlTestHost.h"
#include "ScriptedAppPrompts.h"
#include "ServerQueryLog.h"
#include "TestDatabase.h"
#include "TestProfiles.h"
#include "ThemeManager.h"
#include "TreeModel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidget>

#include <memory>

// Creating a database from the tree, through the QML window and through the widget dialog,
// against the test server.
namespace {

// Milliseconds to wait for anything that needs the server.
constexpr int serverWait = 20000;

// Stem, process id and a per-process counter: stem newdb_x in process 4242 first gives
// newdb_x_4242_1; the _pid_ part is what Observer::databases looks for.
QString uniqueName(const QString &stem)
{
    static int counter = 0;
    return QStringLiteral("%1_%2_%3")
        .arg(stem)
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

// Backtick-quotes an identifier, doubling each backtick inside: a`b becomes `a``b`.
QString quoted(const QString &name)
{
    return u'`' + QString(name).replace(u'`', QStringLiteral("``")) + u'`';
}

// Lets every piece of pool work end and every result reach its handler.
void settle()
{
    // Waits for pool threads, runs events so their results reach the window, then runs deferred
    // deletions, which processEvents outside an event loop leaves queued, so QPointers to deleted
    // objects read null.
    QThreadPool::globalInstance()->waitForDone();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A second connection that looks at the server from outside the window.
class Observer
{
public:
    // connected stays false if the test server cannot be reached.
    Observer() { connected = TestDatabase::connect(bridge); }
    ~Observer()
    {
        // Drops, on its own connection, every database and user a test listed, whether or not the
        // test got as far as creating them; results are ignored.
        for (const QString &name : std::as_const(dropAtEnd))
            (void)bridge.executeUpdateResultSync("DROP DATABASE IF EXISTS " + quoted(name), {});
        for (const QString &user : std::as_const(dropUsersAtEnd))
            (void)bridge.executeUpdateResultSync("DROP USER IF EXISTS " + account(user), {});
    }

    // `user` is one of this test's plain names.
    static QString account(const QString &user) { return "'" + user + "'@'%'"; }

    // The databases named by this test program: other test programs create and drop their
    // own meanwhile.
    QSet<QString> databases()
    {
        // For process 4242 this is _4242_, so names made by uniqueName in another test program are
        // left out.
        const QString marker = QStringLiteral("_%1_").arg(QCoreApplication::applicationPid());
        const ListResult listing = bridge.getDatabasesResult().result();
        QSet<QString> ours;
        for (const QString &name : listing.values) {
            if (name.contains(marker))
                ours.insert(name);
        }
        return ours;
    }
    QString charsetOf(const QString &name)
    {
        const QueryResult result = bridge.executeNativeQuerySync(
            "SELECT CONCAT(DEFAULT_CHARACTER_SET_NAME, ' ', DEFAULT_COLLATION_NAME) FROM "
            "information_schema.SCHEMATA WHERE SCHEMA_NAME = " +
            toLiteral(name));
        // Charset and collation joined by a space, or an empty string if no such database exists.
        return result.rows.isEmpty() ? QString() : result.rows[0][0].toString();
    }
    static QString toLiteral(const QString &text)
    {
        // Sends the name as hex bytes in a utf8mb4 literal, so quotes and backslashes need no
        // escaping: ab gives _utf8mb4 X'6162'.
        return "_utf8mb4 X'" + QString::fromLatin1(text.toUtf8().toHex()) + "'";
    }

    DatabaseBridge bridge;
    bool connected = false;
    QStringList dropAtEnd;
    QStringList dropUsersAtEnd;
};

// Keeps a bridge's connection busy, so that what is sent to it next waits, until released.
class ConnectionHold
{
public:
    explicit ConnectionHold(DatabaseBridge *bridge)
    {
        // The task signals m_holding once it owns the connection, then waits on m_release; the
        // constructor returns only after that signal, so anything sent to the bridge afterwards
        // queues behind it.
        m_hold = bridge->runExclusive([this](BridgeSession &) {
            m_holding.release();
            m_release.acquire();
        });
        m_holding.acquire();
    }
    ~ConnectionHold() { release(); }

    // The first call lets the task finish and waits for it; later calls and the destructor do
    // nothing.
    void release()
    {
        if (m_released)
            return;
        m_released = true;
        m_release.release();
        m_hold.waitForFinished();
    }

private:
    QSemaphore m_holding;
    QSemaphore m_release;
    QFuture<void> m_hold;
    bool m_released = false;
};

// The profile file the window reads when it is made.
struct StoredProfile
{
    explicit StoredProfile(const ConnectionInfo &profile)
    {
        // A failed write stops the whole program, since no test here means anything without the
        // profile.
        if (!TestProfiles::store({profile}))
            qFatal("cannot store the test profile");
    }
};

// The main window as start-up makes it, with a connection to the test server.
struct App : StoredProfile, QmlAppWindow
{
    // Bases are built in declaration order, so StoredProfile writes the file before QmlAppWindow
    // builds the window that reads it; withEngine picks the QML dialog over the widget one.
    explicit App(bool withEngine, const ConnectionInfo &profile = TestProfiles::server("local"))
        : StoredProfile(profile)
        , QmlAppWindow(withEngine ? Engine::Used : Engine::Unused)
    {}
    // Destroys the window first, then drains its pending pool work and deletions while the rest of
    // App is still alive.
    ~App()
    {
        window.reset();
        settle();
    }

    // The window shows only the stored profile, so it is the first top-level item.
    QTreeWidgetItem *connection() const { return tree()->topLevelItem(0); }
    DatabaseBridge *bridge() const { return window->getBridgeForItem(connection()); }
    QStringList childTexts() const
    {
        QStringList texts;
        for (int i = 0; i < connection()->childCount(); ++i)
            texts.append(connection()->child(i)->text(0));
        return texts;
    }
    bool connect()
    {
        // The wait ends on the status that the database list arrived, or fails after serverWait.
        emit tree()->itemDoubleClicked(connection(), 0);
        return QTest::qWaitFor([this] { return status() == QLatin1String("Databases loaded."); },
                               serverWait);
    }
};

} // namespace

class tst_NewDatabaseHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void qmlWindowCreatesExactlyTheNamedDatabase();
    void existingDatabaseFailsAndKeepsTheTree();
    void cancelOrCloseCreatesNothing_data();
    void cancelOrCloseCreatesNothing();
    void widgetDialogCreatesTheDatabase();
    void widgetDialogWithoutNameDoesNothing();
    void unreadableListKeepsTheDatabaseItems();
    void connectionGoneWhileCreating();
    void connectionGoneBeforeTheListArrives();
};

void tst_NewDatabaseHelper::initTestCase()
{
    // Leaves the tests when no test server is configured.
    VADREL_REQUIRE_TEST_DATABASE();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
}

void tst_NewDatabaseHelper::qmlWindowCreatesExactlyTheNamedDatabase()
{
    Observer observer;
    QVERIFY(observer.connected);
    const QString victim = uniqueName("newdb_victim");
    observer.dropAtEnd << victim;
    // victim exists so that a DROP escaping the quoting would show as its disappearance.
    QVERIFY(observer.bridge.executeUpdateResultSync("CREATE DATABASE " + quoted(victim), {}).ok());
    // A backtick, a quote, a backslash and a semicolon with a statement after it.
    const QString name = uniqueName("n`'\\") + "`; DROP DATABASE " + quoted(victim) + "; --";
    observer.dropAtEnd << name;

    App app(true);
    QVERIFY(app.connect());
    // Taken after connecting, so only what the dialog does counts.
    const QSet<QString> before = observer.databases();
    const ServerQueryLog queryLog;
    QVERIFY(queryLog.isValid());

    app.window->newDatabase(app.connection());
    QQuickWindow *window = app.dialog();
    QVERIFY(window);
    QCOMPARE(window->QObject::parent(), static_cast<QObject *>(app.window.get()));
    QPointer<QQuickWindow> watchedWindow = window;
    QPointer<NewDatabaseHelper> helper = app.window->findChild<NewDatabaseHelper *>();
    QVERIFY(helper);

    // Padding around the name is trimmed; the database gets the exact name between.
    app.field("nameField")->setProperty("text", QString("  " + name + " "));
    app.field("charsetCombo")->setProperty("currentIndex", 2); // latin1
    const QString preview = window->property("previewSql").toString();
    QSignalSpy statuses(app.window->statusBar(), &QStatusBar::messageChanged);
    app.press("okButton");
    QVERIFY(!window->isVisible());

    QTRY_COMPARE_WITH_TIMEOUT(app.status(), QString("Databases refreshed."), serverWait);
    // The first status change after OK reports the creation; the refresh message comes later.
    QCOMPARE(statuses.first().first().toString(), "Database created: " + name);
    QCOMPARE(app.prompts->log, QStringList());

    // Exactly that database came, nothing went; the connection takes the next statement.
    QCOMPARE(observer.databases() - before, QSet<QString>{name});
    QCOMPARE(before - observer.databases(), QSet<QString>());
    QCOMPARE(observer.charsetOf(name), "latin1 latin1_swedish_ci");
    const ScalarResult one = app.bridge()->executeScalarResult("SELECT 1");
    QVERIFY2(one.ok(), qPrintable(one.error));
    // What ran is what the preview showed, character for character, as one statement (the
    // server logs each statement of a text without its closing delimiter).
    QVERIFY(preview.endsWith(';'));
    const QStringList sent = queryLog.statementsOf(app.bridge()->serverConnectionId());
    // The server logs the statement without its trailing semicolon, so the one CREATE sent equals
    // the preview minus one character.
    QCOMPARE(sent.filter("CREATE DATABASE"), QStringList{preview.chopped(1)});
    for (const QString &statement : sent)
        QVERIFY2(!statement.startsWith("DROP"), qPrintable(statement));

    QTreeWidgetItem *created = findDatabaseItem(app.connection(), name);
    QVERIFY(created);
    QCOMPARE(treeItemKind(created), TreeItemKind::Database);
    QVERIFY(app.connection()->isExpanded());
    QVERIFY(findDatabaseItem(app.connection(), "information_schema"));
    // No placeholder remains among the connection's children once the list is back.
    for (int i = 0; i < app.connection()->childCount(); ++i)
        QCOMPARE(treeItemKind(app.connection()->child(i)), TreeItemKind::Database);

    // Dialog and helper go only once deferred deletions run.
    settle();
    QVERIFY(!watchedWindow);
    QVERIFY(!helper);
}

void tst_NewDatabaseHelper::existingDatabaseFailsAndKeepsTheTree()
{
    const ScratchDatabase existing("newdb_exists");
    QVERIFY(existing.isValid());
    App app(true);
    QVERIFY(app.connect());
    const QStringList children = app.childTexts();

    app.window->newDatabase(app.connection());
    app.field("nameField")->setProperty("text", existing.name());
    app.press("okButton");
    QTRY_COMPARE_WITH_TIMEOUT(app.prompts->log.size(), 1, serverWait);
    // The server's error comes as a critical message with this fixed prefix, and its text names
    // the database as existing.
    QVERIFY2(app.prompts->log.first().startsWith(
                 "critical|Error|Failed to create database: Query failed: "),
             qPrintable(app.prompts->log.first()));
    QVERIFY(app.prompts->log.first().contains("database exists"));
    settle();
    // A failed create leaves the tree's items and the status as they were, and the helper is gone.
    QCOMPARE(app.childTexts(), children);
    QCOMPARE(app.status(), QString("Databases loaded."));
    QVERIFY(!app.window->findChild<NewDatabaseHelper *>());
}

void tst_NewDatabaseHelper::cancelOrCloseCreatesNothing_data()
{
    QTest::addColumn<bool>("titleBar");
    QTest::newRow("cancel") << false;
    QTest::newRow("title_bar") << true;
}

// Cancelling or closing from the title bar deletes the dialog and its helper and sends nothing to
// the server.
void tst_NewDatabaseHelper::cancelOrCloseCreatesNothing()
{
    QFETCH(bool, titleBar);
    Observer observer;
    const QString name = uniqueName("newdb_cancel");
    observer.dropAtEnd << name;
    App app(true);
    QVERIFY(app.connect());
    const QStringList children = app.childTexts();

    app.window->newDatabase(app.connection());
    QPointer<QQuickWindow> window = app.dialog();
    QPointer<NewDatabaseHelper> helper = app.window->findChild<NewDatabaseHelper *>();
    app.field("nameField")->setProperty("text", name);
    if (titleBar)
        window->close();
    else
        app.press("cancelButton");
    settle();
    QVERIFY(!window);
    QVERIFY(!helper);
    QVERIFY(!observer.databases().contains(name));
    QCOMPARE(app.childTexts(), children);
    QCOMPARE(app.prompts->log, QStringList());
}

void tst_NewDatabaseHelper::widgetDialogCreatesTheDatabase()
{
    Observer observer;
    const QString name = uniqueName("newdb_widget");
    observer.dropAtEnd << name;
    // Without the engine the window uses the widget NewDatabaseDialog, run through dialogHandler,
    // so no QML dialog exists.
    App app(false);
    QVERIFY(app.connect());
    // Fills the form by object name and accepts; any other dialog is rejected.
    app.prompts->dialogHandler = [&](QDialog *dialog) {
        auto *form = qobject_cast<NewDatabaseDialog *>(dialog);
        if (!form)
            return int(QDialog::Rejected);
        form->findChild<QLineEdit *>("nameEdit")->setText(" " + name + " ");
        form->findChild<QComboBox *>("charsetCombo")->setCurrentText("ascii");
        return int(QDialog::Accepted);
    };

    app.window->newDatabase(app.connection());
    QVERIFY(!app.dialog());
    QTRY_COMPARE_WITH_TIMEOUT(app.status(), QString("Databases refreshed."), serverWait);
    QCOMPARE(observer.charsetOf(name), "ascii ascii_general_ci");
    QVERIFY(findDatabaseItem(app.connection(), name));
    QCOMPARE(app.prompts->log, QStringList());
}

void tst_NewDatabaseHelper::widgetDialogWithoutNameDoesNothing()
{
    App app(false);
    QVERIFY(app.connect());
    const ServerQueryLog queryLog;
    int runs = 0;
    // The form accepts a blank name, yet nothing is sent, the dialog is not shown again and the
    // status stays.
    app.prompts->dialogHandler = [&](QDialog *dialog) {
        ++runs;
        qobject_cast<NewDatabaseDialog *>(dialog)->findChild<QLineEdit *>("nameEdit")->setText(" ");
        return int(QDialog::Accepted);
    };
    app.window->newDatabase(app.connection());
    settle();
    QCOMPARE(runs, 1);
    QCOMPARE(app.status(), QString("Databases loaded."));
    QVERIFY(!app.window->findChild<NewDatabaseHelper *>());
    QCOMPARE(queryLog.statementsOf(app.bridge()->serverConnectionId()).filter("CREATE"),
             QStringList());
}

// The list is read on a connection whose account has gone: the earlier items stay and the
// status says why, instead of an empty connection reported as refreshed.
void tst_NewDatabaseHelper::unreadableListKeepsTheDatabaseItems()
{
    Observer observer;
    QVERIFY(observer.connected);
    const QString user = uniqueName("newdb_user");
    observer.dropUsersAtEnd << user;
    const QString account = Observer::account(user);
    // The account gets every grant so it can list databases; dropping it and ending its session
    // makes the next listing fail.
    QVERIFY(observer.bridge
                .executeUpdateResultSync("CREATE USER " + account +
                                             " IDENTIFIED BY 'pw-1'; GRANT ALL ON *.* TO " +
                                             account,
                                         {})
                .ok());
    ConnectionInfo profile = TestProfiles::server("local");
    profile.username = user;
    profile.password = "pw-1";
    App app(true, profile);
    QVERIFY(app.connect());
    const QStringList children = app.childTexts();
    QVERIFY(!children.isEmpty());

    QVERIFY(observer.bridge.executeUpdateResultSync("DROP USER " + account, {}).ok());
    QVERIFY(TestDatabase::endSession(observer.bridge, app.bridge()->serverConnectionId()));
    app.window->refreshDatabaseItems(app.window->connectionSession(app.connection()),
                                     "Databases refreshed.");
    // While the list loads, one placeholder takes the children's place; the failure brings back
    // the items that were there.
    QCOMPARE(app.childTexts(), QStringList{"Loading databases..."});
    QTRY_VERIFY_WITH_TIMEOUT(app.status().startsWith("Failed to load databases: "), serverWait);
    QCOMPARE(app.childTexts(), children);
    for (int i = 0; i < app.connection()->childCount(); ++i)
        QCOMPARE(treeItemKind(app.connection()->child(i)), TreeItemKind::Database);
}

// The connection is deleted while its CREATE waits for the server: the outcome still says what
// happened, and nothing touches the gone item.
void tst_NewDatabaseHelper::connectionGoneWhileCreating()
{
    Observer observer;
    const QString name = uniqueName("newdb_gone");
    observer.dropAtEnd << name;
    App app(true);
    QVERIFY(app.connect());
    // Taken after connecting, so the dialog's CREATE queues behind it and the item can be deleted
    // first.
    ConnectionHold hold(app.bridge());

    app.window->newDatabase(app.connection());
    app.field("nameField")->setProperty("text", name);
    app.press("okButton");
    QTreeWidgetItem *item = app.connection();
    app.window->deleteConnectionItem(item);
    hold.release();
    // Success is still reported with the item gone, and no refresh message replaces it.
    QTRY_COMPARE_WITH_TIMEOUT(app.status(), "Database created: " + name, serverWait);
    settle();
    QCOMPARE(app.tree()->topLevelItemCount(), 0);
    QCOMPARE(app.status(), "Database created: " + name);
    QVERIFY(observer.databases().contains(name));
    QVERIFY(!app.window->findChild<NewDatabaseHelper *>());
}

void tst_NewDatabaseHelper::connectionGoneBeforeTheListArrives()
{
    App app(true);
    QVERIFY(app.connect());
    // The refresh below queues behind the hold, so the item is deleted before its listing arrives;
    // the status then stays at the last one set.
    ConnectionHold hold(app.bridge());
    app.window->refreshDatabaseItems(app.window->connectionSession(app.connection()),
                                     "Databases refreshed.");
    QCOMPARE(app.childTexts(), QStringList{"Loading databases..."});
    QTreeWidgetItem *item = app.connection();
    app.window->deleteConnectionItem(item);
    hold.release();
    settle();
    QCOMPARE(app.tree()->topLevelItemCount(), 0);
    QCOMPARE(app.status(), QString("Databases loaded."));
}

QTEST_MAIN(tst_NewDatabaseHelper)
#include "tst_NewDatabaseHelper.moc"
