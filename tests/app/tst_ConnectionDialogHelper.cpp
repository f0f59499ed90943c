/*
 * Drives the connection window through a main window built as start-up builds it, then checks what
 * reaches the tree, the status bar, the stored profile file and the prompts. With a QML engine the
 * window is a QML dialog: its fields are set by object name and its buttons are pressed. Without
 * one, the widget dialog runs through the scripted prompts' editorHandler. A
 * ConnectionDialogHelper child of the main window lives while the window is open. Window and
 * helper are deleted later, so tests send the posted deferred deletes before checking that they
 * are gone. init removes the profile file, or a folder made in its place, and the stored groups,
 * so each test starts empty.
 */
#include "AppController.h"
#include "ConnectionDialogHelper.h"
#include "ConnectionTreeItems.h"
#include "MainWindow.h"
#include "QmlAppWindow.h"
#include "QmlTestHost.h"
#include "ScriptedAppPrompts.h"
#include "TestProfiles.h"
#include "ThemeManager.h"
#include "TreeModel.h"
#include "TreeOutline.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace {

// The main window as start-up makes it, with the application's QML engine.
struct App : QmlAppWindow
{
    // Engine::Unused is what the widget-editor tests ask for, so the widget dialog opens instead
    // of the QML one.
    explicit App(bool withEngine = true)
        : QmlAppWindow(withEngine ? Engine::Used : Engine::Unused)
    {}

    // The SSH checkbox takes its value as 'checked' and every other field takes it as 'text'. The
    // name is compared against a QByteArray so the text is compared, not the pointer.
    void set(const char *name, const QVariant &text) const
    {
        field(name)->setProperty(name == QByteArray("sshCheck") ? "checked" : "text", text);
    }
};

// Objects given to deleteLater are only deleted when their DeferredDelete events are handled.
// Sending those events here lets a test check at once that a window or controller is gone.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The controller of a connection window opened for a new profile; an earlier one is gone first.
ConnectionDialogHelper *newProfileController(const App &app)
{
    // An earlier controller still waiting for deferred deletion would otherwise be the one
    // findChild returns.
    processDeferredDeletes();
    // invokeMethod returns false when the slot cannot be called, and the caller then gets null.
    if (!QMetaObject::invokeMethod(app.window.get(), "handleNewConnection"))
        return nullptr;
    return app.window->findChild<ConnectionDialogHelper *>();
}

} // namespace

class tst_ConnectionDialogHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void newProfileThroughTheWindow();
    void newProfileInGroup_data();
    void newProfileInGroup();
    void mapFieldsAndTheirDefaults();
    void editKeepsWhatTheWindowDoesNotShow();
    void renameToTakenNameGetsFreeName();
    void editLandsOnTheOpenedItemWhenNamesRepeat();
    void groupChangeMovesTheItem_data();
    void groupChangeMovesTheItem();
    void failedSaveKeepsTheWindowAndChangesNothing();
    void failedEditIsTakenBack();
    void conflictShowsTheProfileAsItIsNow();
    void cancelOrCloseEndsWindowAndController_data();
    void cancelOrCloseEndsWindowAndController();
    void widgetEditorKeepsDatabaseAndForgetsSecrets();
    void widgetEditorOpensAgainAfterFailedSave();
};

void tst_ConnectionDialogHelper::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so the profile file and settings written
    // here stay apart from the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
}

void tst_ConnectionDialogHelper::init()
{
    // Both removals are needed. Some tests make a folder at the profile file's path so that saving
    // fails, and QFile::remove leaves a folder in place. The groups key is cleared so groups from
    // an earlier test do not show in the tree.
    QFile::remove(TestProfiles::filePath());
    QDir(TestProfiles::filePath()).removeRecursively();
    QSettings("Vadrel", "Vadrel").remove("groups");
}

// The SSH password typed into the window is used: the profile authenticates with it.
void tst_ConnectionDialogHelper::newProfileThroughTheWindow()
{
    App app;
    // With the engine no widget editor runs, so editorRuns stays 0. The QML dialog is a child of
    // the main window and blocks the whole application.
    QVERIFY(QMetaObject::invokeMethod(app.window.get(), "handleNewConnection"));
    QCOMPARE(app.prompts->editorRuns, 0);
    QQuickWindow *window = app.dialog();
    QVERIFY(window);
    QCOMPARE(window->QObject::parent(), static_cast<QObject *>(app.window.get()));
    QCOMPARE(window->modality(), Qt::ApplicationModal);
    QPointer<QQuickWindow> watchedWindow = window;
    QPointer<ConnectionDialogHelper> helper = app.window->findChild<ConnectionDialogHelper *>();
    QVERIFY(helper);

    app.set("nameField", "fresh");
    app.set("hostField", "db.example");
    app.set("dbField", "sales");
    app.set("sshCheck", true);
    app.set("sshHostField", "bastion.example");
    app.set("sshUserField", "tunnel");
    app.set("sshPassField", "ssh-secret");
    // OK saves and closes the dialog. Port was never typed, so the stored profile must show the
    // default 3306, and savePassword is on by default, so the SSH password is written to the file.
    app.press("okButton");

    QCOMPARE(app.status(), QString("Connection 'fresh' added."));
    QCOMPARE(treeOutline(app.tree()), QStringList{"fresh"});
    QCOMPARE(app.item("fresh")->toolTip(0), QString("Host: db.example"));
    const QList<ConnectionInfo> stored = TestProfiles::stored();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].host, QString("db.example"));
    QCOMPARE(stored[0].database, QString("sales"));
    QCOMPARE(stored[0].sshAuthMethod, QString("Password"));
    QCOMPARE(stored[0].sshPassword, QString("ssh-secret"));
    QCOMPARE(stored[0].port, 3306);
    QVERIFY(stored[0].savePassword);

    // The pointers are only cleared once the deferred deletes have run.
    processDeferredDeletes();
    QVERIFY(!watchedWindow);
    QVERIFY(!helper);
}

void tst_ConnectionDialogHelper::newProfileInGroup_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("outline");
    QTest::addColumn<QStringList>("groups");

    // Children are indented two spaces per level in the outline. An existing group takes the new
    // profile with no new group stored. A new group is added after Web, both in the tree and in
    // the stored group list.
    QTest::newRow("existing_group")
        << "Web" << QStringList{"Web", "  alpha", "  New Connection"} << QStringList{"Web"};
    QTest::newRow("new_group") << "Fresh"
                               << QStringList{"Web", "  alpha", "Fresh", "  New Connection"}
                               << QStringList{"Web", "Fresh"};
}

void tst_ConnectionDialogHelper::newProfileInGroup()
{
    QFETCH(QString, group);
    QFETCH(QStringList, outline);
    QFETCH(QStringList, groups);

    QVERIFY(TestProfiles::store({TestProfiles::offline("alpha", "Web")}, {"Web"}));
    App app;
    QVERIFY(QMetaObject::invokeMethod(app.window.get(), "handleNewConnectionWithGroup",
                                      Q_ARG(QString, group)));
    // Opening with a group fills groupField with it and nameField with 'New Connection', so
    // pressing OK at once stores a profile of that name in that group.
    QCOMPARE(app.field("groupField")->property("text").toString(), group);
    QCOMPARE(app.field("nameField")->property("text").toString(), QString("New Connection"));
    app.press("okButton");

    QCOMPARE(treeOutline(app.tree()), outline);
    QCOMPARE(TestProfiles::storedGroups(), groups);
    QCOMPARE(TestProfiles::storedNamesAndGroups(),
             (QStringList{"alpha @Web", "New Connection @" + group}));
}

void tst_ConnectionDialogHelper::mapFieldsAndTheirDefaults()
{
    App app;
    ConnectionDialogHelper *helper = newProfileController(app);
    QVERIFY(helper);
    // An empty map from the window gives the defaults: empty name and host, port 3306, SSH port
    // 22, and SSH and HTTP off.
    helper->onAccepted(QVariantMap{});
    QList<ConnectionInfo> stored = TestProfiles::stored();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].displayName, QString());
    QCOMPARE(stored[0].host, QString());
    QCOMPARE(stored[0].port, 3306);
    QCOMPARE(stored[0].sshPort, 22);
    QVERIFY(!stored[0].useSsh && !stored[0].useHttp);

    helper = newProfileController(app);
    QVERIFY(helper);
    // Each key of the map lands on the profile field of the same name, including numbers such as
    // port 3307 and SSH port 2222.
    helper->onAccepted(QVariantMap{{"displayName", "full"},
                                   {"group", "G"},
                                   {"host", "h"},
                                   {"port", 3307},
                                   {"username", "u"},
                                   {"password", "p"},
                                   {"database", "d"},
                                   {"useSsh", true},
                                   {"sshHost", "sh"},
                                   {"sshPort", 2222},
                                   {"sshUser", "su"},
                                   {"sshPassword", "sp"},
                                   {"useHttp", true},
                                   {"httpUrl", "hu"}});
    stored = TestProfiles::stored();
    QCOMPARE(stored.size(), 2);
    // The test does not rely on the order of the two stored profiles, so the full one is picked by
    // its name.
    const ConnectionInfo &full = stored[1].displayName == "full" ? stored[1] : stored[0];
    QCOMPARE(full.group, QString("G"));
    QCOMPARE(full.host, QString("h"));
    QCOMPARE(full.port, 3307);
    QCOMPARE(full.username, QString("u"));
    QCOMPARE(full.password, QString("p"));
    QCOMPARE(full.database, QString("d"));
    QVERIFY(full.useSsh && full.useHttp);
    QCOMPARE(full.sshHost, QString("sh"));
    QCOMPARE(full.sshPort, 2222);
    QCOMPARE(full.sshUser, QString("su"));
    QCOMPARE(full.sshPassword, QString("sp"));
    QCOMPARE(full.httpUrl, QString("hu"));
}

// Key file, passphrase, authentication method, base64 switch and an empty user name survive an
// edit in the window, which shows none of them (or would show a default for the user name).
void tst_ConnectionDialogHelper::editKeepsWhatTheWindowDoesNotShow()
{
    ConnectionInfo keyed = TestProfiles::offline("keyed");
    keyed.username.clear();
    keyed.database = "sales";
    keyed.useSsh = true;
    keyed.sshHost = "bastion.example";
    keyed.sshUser = "tunnel";
    keyed.sshAuthMethod = "Public Key";
    keyed.sshKeyPath = "/keys/id_ed25519";
    keyed.sshPassphrase = "phrase";
    keyed.httpUseBase64 = true;
    QVERIFY(TestProfiles::store({keyed}));
    App app;
    QTreeWidgetItem *item = app.item("keyed");

    app.window->editConnection(item);
    // The cleared user name shows as empty rather than a default, and the stored database shows in
    // dbField.
    QCOMPARE(app.field("userField")->property("text").toString(), QString());
    QCOMPARE(app.field("dbField")->property("text").toString(), QString("sales"));
    app.set("passField", "new-password");
    app.press("okButton");

    QCOMPARE(app.status(), QString("Connection 'keyed' updated."));
    QCOMPARE(app.item("keyed"), item);
    // Both the profile the window keeps for the item and the one read back from the file must hold
    // the new password and every value the window never showed.
    for (const ConnectionInfo &info :
         {*app.window->connectionProfile(item), TestProfiles::stored()[0]}) {
        QCOMPARE(info.password, QString("new-password"));
        QCOMPARE(info.username, QString());
        QCOMPARE(info.database, QString("sales"));
        QCOMPARE(info.sshAuthMethod, QString("Public Key"));
        QCOMPARE(info.sshKeyPath, QString("/keys/id_ed25519"));
        QCOMPARE(info.sshPassphrase, QString("phrase"));
        QVERIFY(info.httpUseBase64);
    }

    // The default database typed into the window is what later connects use.
    app.window->editConnection(item);
    app.set("dbField", "crm");
    app.press("okButton");
    QCOMPARE(TestProfiles::stored()[0].database, QString("crm"));
}

void tst_ConnectionDialogHelper::renameToTakenNameGetsFreeName()
{
    QVERIFY(TestProfiles::store({TestProfiles::offline("alpha"), TestProfiles::offline("beta")}));
    App app;
    QTreeWidgetItem *alpha = app.item("alpha");

    app.window->editConnection(alpha);
    // 'beta' is already taken by another profile, so the rename is given 'beta (2)'. The new host
    // from the same edit still applies.
    app.set("nameField", "beta");
    app.set("hostField", "renamed.example");
    app.press("okButton");

    QCOMPARE(alpha->text(0), QString("beta (2)"));
    QCOMPARE(alpha->toolTip(0), QString("Host: renamed.example"));
    QCOMPARE(app.status(), QString("Connection 'beta (2)' updated."));
    // Each entry reads 'name @group'; an empty group leaves nothing after the '@'.
    QCOMPARE(TestProfiles::storedNamesAndGroups(), (QStringList{"beta (2) @", "beta @"}));

    // Keeping its own name is no clash.
    app.window->editConnection(alpha);
    app.press("okButton");
    QCOMPARE(alpha->text(0), QString("beta (2)"));
}

void tst_ConnectionDialogHelper::editLandsOnTheOpenedItemWhenNamesRepeat()
{
    // Two profiles of one name, as an older version could store them.
    ConnectionInfo first = TestProfiles::offline("shop");
    ConnectionInfo second = TestProfiles::offline("shop");
    second.host = "second.example";
    QVERIFY(TestProfiles::store({first, second}));
    App app;
    // The second item is taken by position, since both items have the same text.
    QTreeWidgetItem *secondItem = app.tree()->topLevelItem(1);

    app.window->editConnection(secondItem);
    QCOMPARE(app.field("hostField")->property("text").toString(), QString("second.example"));
    app.set("hostField", "changed.example");
    app.press("okButton");

    // Only the second stored profile changes and the first keeps its host. This shows the edit is
    // matched to the item that was opened, not to the name.
    const QList<ConnectionInfo> stored = TestProfiles::stored();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0].host, QString("shop.example"));
    QCOMPARE(stored[1].host, QString("changed.example"));
    QCOMPARE(secondItem->toolTip(0), QString("Host: changed.example"));
}

void tst_ConnectionDialogHelper::groupChangeMovesTheItem_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("outline");
    QTest::addColumn<QStringList>("groups");

    // Each row is the outline after alpha leaves Web. A new group is added after the existing
    // ones, and an empty group puts alpha at top level after the groups. The database child 'shop'
    // moves with alpha in every row.
    QTest::newRow("other_group") << "Batch" << QStringList{"Web",     "  beta",  "Batch",
                                                           "  gamma", "  alpha", "    shop"}
                                 << QStringList{"Web", "Batch"};
    QTest::newRow("new_group") << "Fresh" << QStringList{"Web",   "  beta",  "Batch",   "  gamma",
                                                         "Fresh", "  alpha", "    shop"}
                               << QStringList{"Web", "Batch", "Fresh"};
    QTest::newRow("top_level") << QString() << QStringList{"Web",     "  beta", "Batch",
                                                           "  gamma", "alpha",  "  shop"}
                               << QStringList{"Web", "Batch"};
}

void tst_ConnectionDialogHelper::groupChangeMovesTheItem()
{
    QFETCH(QString, group);
    QFETCH(QStringList, outline);
    QFETCH(QStringList, groups);

    QVERIFY(TestProfiles::store({TestProfiles::offline("alpha", "Web"),
                                 TestProfiles::offline("beta", "Web"),
                                 TestProfiles::offline("gamma", "Batch")},
                                {"Web", "Batch"}));
    App app;
    QTreeWidgetItem *alpha = app.item("alpha");
    // What an open connection has loaded travels with it.
    auto *database = new QTreeWidgetItem(alpha, QStringList{"shop"});
    setTreeItemKind(database, TreeItemKind::Database);

    app.window->editConnection(alpha);
    app.set("groupField", group);
    app.press("okButton");

    QCOMPARE(treeOutline(app.tree()), outline);
    // The item is moved, not rebuilt: the same pointer is found by name, the child still hangs
    // under it, and no prompt is shown.
    QCOMPARE(app.item("alpha"), alpha);
    QCOMPARE(database->parent(), alpha);
    QCOMPARE(TestProfiles::storedGroups(), groups);
    QVERIFY(TestProfiles::storedNamesAndGroups().contains("alpha @" + group));
    QCOMPARE(app.prompts->log, QStringList());
}

void tst_ConnectionDialogHelper::failedSaveKeepsTheWindowAndChangesNothing()
{
    App app;
    // A folder where the profile file should be: nothing can be written there.
    QVERIFY(QDir().mkpath(TestProfiles::filePath()));
    QVERIFY(QMetaObject::invokeMethod(app.window.get(), "handleNewConnectionWithGroup",
                                      Q_ARG(QString, "Fresh")));
    QPointer<QQuickWindow> window = app.dialog();
    app.set("nameField", "fresh");
    app.press("okButton");
    processDeferredDeletes();

    // The failure gives exactly one warning prompt. The dialog stays open with its own error text
    // and the typed name. The tree stays empty and the status stays 'Ready'.
    QCOMPARE(app.prompts->log.size(), 1);
    QVERIFY2(app.prompts->log.first().startsWith(
                 "warning|Save Error|The connection profiles could not be saved.\n"),
             qPrintable(app.prompts->log.first()));
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->property("errorText").toString(),
             QString("The connection could not be saved."));
    QCOMPARE(app.field("nameField")->property("text").toString(), QString("fresh"));
    QCOMPARE(treeOutline(app.tree()), QStringList());
    QCOMPARE(app.status(), QString("Ready"));

    // Once the file can be written, OK again saves what is still in the window.
    QVERIFY(QDir(TestProfiles::filePath()).removeRecursively());
    app.press("okButton");
    processDeferredDeletes();
    QVERIFY(!window);
    QCOMPARE(treeOutline(app.tree()), (QStringList{"Fresh", "  fresh"}));
    QCOMPARE(TestProfiles::storedNamesAndGroups(), QStringList{"fresh @Fresh"});
}

void tst_ConnectionDialogHelper::failedEditIsTakenBack()
{
    QVERIFY(TestProfiles::store(
        {TestProfiles::offline("alpha", "Web"), TestProfiles::offline("beta", "Web")}, {"Web"}));
    App app;
    QTreeWidgetItem *alpha = app.item("alpha");
    // The file written by store is removed first, so a folder can be made at its path and the save
    // fails.
    QVERIFY(QFile::remove(TestProfiles::filePath()));
    QVERIFY(QDir().mkpath(TestProfiles::filePath()));

    app.window->editConnection(alpha);
    app.set("nameField", "renamed");
    app.set("hostField", "renamed.example");
    app.set("groupField", "Fresh");
    app.press("okButton");

    // After the failed save, the rename, the new host and the move to 'Fresh' are all undone on
    // the item and its profile. The dialog stays open.
    QCOMPARE(app.prompts->log.size(), 1);
    QCOMPARE(treeOutline(app.tree()), (QStringList{"Web", "  alpha", "  beta"}));
    QCOMPARE(alpha->toolTip(0), QString("Host: alpha.example"));
    QCOMPARE(app.window->connectionProfile(alpha)->group, QString("Web"));
    QVERIFY(app.dialog());
}

// Another copy of the program changes the port and the password of the profile open in the
// window. The refused OK shows the profile as it is now; the next OK writes the user's change over
// that, never the values the window showed before.
void tst_ConnectionDialogHelper::conflictShowsTheProfileAsItIsNow()
{
    ConnectionInfo stored = TestProfiles::offline("P-pw");
    stored.password = "pw1";
    QVERIFY(TestProfiles::store({stored}));
    App app;
    app.window->editConnection(app.item("P-pw"));
    QPointer<QQuickWindow> window = app.dialog();
    QVERIFY(window);
    {
        // A second MainWindow reads the same file and saves a new port and password, as another
        // copy of the program would. It is destroyed when the block ends.
        MainWindow other(std::make_unique<ScriptedAppPrompts>());
        QTreeWidgetItem *theirs = other.findChild<QTreeWidget *>("connectionTree")->topLevelItem(0);
        ConnectionInfo changed = *other.connectionProfile(theirs);
        changed.port = 3399;
        changed.password = "pw2";
        QCOMPARE(other.updateConnectionProfile(theirs, changed).status,
                 ProfileChange::Status::Saved);
    }

    // This OK is refused with one prompt naming the change made in the other copy. The fields are
    // refilled from the stored profile, so the typed host is lost and port 3399 and password pw2
    // show.
    app.set("hostField", "edited.example");
    app.press("okButton");
    processDeferredDeletes();
    QCOMPARE(app.prompts->log.size(), 1);
    QVERIFY2(app.prompts->log.first().contains("'P-pw' was changed in another copy"),
             qPrintable(app.prompts->log.first()));
    QVERIFY(window && window->isVisible());
    QCOMPARE(app.field("hostField")->property("text").toString(), QString("P-pw.example"));
    QCOMPARE(app.field("portField")->property("text").toString(), QString("3399"));
    QCOMPARE(app.field("passField")->property("text").toString(), QString("pw2"));

    // The host is typed again. This OK saves it over the current stored values, so port 3399 and
    // password pw2 are kept, not the earlier port and pw1.
    app.set("hostField", "edited.example");
    app.press("okButton");
    processDeferredDeletes();
    QVERIFY(!window);
    const ConnectionInfo saved = TestProfiles::stored().first();
    QCOMPARE(saved.host, QString("edited.example"));
    QCOMPARE(saved.port, 3399);
    QCOMPARE(saved.password, QString("pw2"));
    QCOMPARE(app.status(), QString("Connection 'P-pw' updated."));
}

void tst_ConnectionDialogHelper::cancelOrCloseEndsWindowAndController_data()
{
    // false presses the Cancel button; true closes the QQuickWindow the way its title bar would.
    QTest::addColumn<bool>("titleBar");
    QTest::newRow("cancel") << false;
    QTest::newRow("title_bar") << true;
}

void tst_ConnectionDialogHelper::cancelOrCloseEndsWindowAndController()
{
    QFETCH(bool, titleBar);

    QVERIFY(TestProfiles::store({TestProfiles::offline("alpha")}));
    App app;
    app.window->editConnection(app.item("alpha"));
    QPointer<QQuickWindow> window = app.dialog();
    QPointer<ConnectionDialogHelper> helper = app.window->findChild<ConnectionDialogHelper *>();
    app.set("nameField", "changed");
    if (titleBar)
        window->close();
    else
        app.press("cancelButton");
    // Either way the window and controller are deleted, the typed name is never applied, and the
    // status stays 'Ready'.
    processDeferredDeletes();

    QVERIFY(!window);
    QVERIFY(!helper);
    QCOMPARE(treeOutline(app.tree()), QStringList{"alpha"});
    QCOMPARE(TestProfiles::storedNamesAndGroups(), QStringList{"alpha @"});
    QCOMPARE(app.status(), QString("Ready"));
}

// Without a QML engine the widget dialog edits; it has no database field, so the stored one
// stays, and an unchecked "Save password" keeps the secrets out of the file.
void tst_ConnectionDialogHelper::widgetEditorKeepsDatabaseAndForgetsSecrets()
{
    ConnectionInfo stored = TestProfiles::offline("alpha");
    stored.password = "secret";
    stored.database = "sales";
    QVERIFY(TestProfiles::store({stored}));
    App app(false);
    QTreeWidgetItem *alpha = app.item("alpha");
    // The handler runs in place of the widget dialog's own loop. It unchecks 'Save password',
    // renames the profile and accepts.
    app.prompts->editorHandler = [](ConnectionDialog *dialog) {
        dialog->findChild<QCheckBox *>("savePasswordCheck")->setChecked(false);
        dialog->findChild<QLineEdit *>("nameEdit")->setText("renamed");
        return int(QDialog::Accepted);
    };

    app.window->editConnection(alpha);
    QCOMPARE(app.prompts->editorRuns, 1);
    QCOMPARE(alpha->text(0), QString("renamed"));
    QCOMPARE(app.status(), QString("Connection 'renamed' updated."));
    // The profile kept in memory still holds the password for this run, while the file gets none
    // because savePassword is off. The database stays 'sales', since the widget dialog has no
    // field that could change it.
    QCOMPARE(app.window->connectionProfile(alpha)->password, QString("secret"));
    const ConnectionInfo saved = TestProfiles::stored().value(0);
    QCOMPARE(saved.displayName, QString("renamed"));
    QCOMPARE(saved.database, QString("sales"));
    QVERIFY(!saved.savePassword);
    QCOMPARE(saved.password, QString());
}

void tst_ConnectionDialogHelper::widgetEditorOpensAgainAfterFailedSave()
{
    App app(false);
    QVERIFY(QDir().mkpath(TestProfiles::filePath()));
    QStringList shownNames;
    // The first run types a name and accepts, and the save then fails against the folder. The
    // dialog runs again showing the typed name, and the second run cancels.
    app.prompts->editorHandler = [&](ConnectionDialog *dialog) {
        shownNames.append(dialog->getConnectionInfo().displayName);
        if (shownNames.size() > 1)
            return int(QDialog::Rejected);
        dialog->findChild<QLineEdit *>("nameEdit")->setText("typed");
        return int(QDialog::Accepted);
    };

    QVERIFY(QMetaObject::invokeMethod(app.window.get(), "handleNewConnection"));
    // 'Local MySQL' is the name the widget dialog shows for a new profile. 'typed' on the second
    // run shows that the dialog reopens with what was typed before.
    QCOMPARE(shownNames, (QStringList{"Local MySQL", "typed"}));
    QCOMPARE(app.prompts->log.size(), 1);
    QVERIFY(app.prompts->log.first().startsWith("warning|Save Error|"));
    // The cancel after the failed save leaves the tree empty, and only the one save warning was
    // shown.
    QCOMPARE(treeOutline(app.tree()), QStringList());
}

QTEST_MAIN(tst_ConnectionDialogHelper)
#include "tst_ConnectionDialogHelper.moc"
