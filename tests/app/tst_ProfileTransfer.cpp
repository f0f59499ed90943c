/*
 * Tests exporting and importing connection profiles through the main window. Each test writes a
 * fixture profile store, calls the window's export or import slot by name, and answers file
 * choosers and password dialogs from scripted queues. The Window fixture installs a dialog handler
 * on ScriptedPrompts that records each password dialog's title and accept text and feeds it the
 * next queued password. Tests then check the prompt log, the status bar, the tree outline and the
 * stored profile file. init clears the store, the stored groups and the remembered folder before
 * each test, so no test sees another's profiles.
 */
#include "AppPrompts.h"
#include "ConnectionManager.h"
#include "MainWindow.h"
#include "ProfilePasswordDialog.h"
#include "ScreenshotFolder.h"
#include "ScriptedPrompts.h"
#include "TestProfiles.h"
#include "TreeOutline.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Host and password are derived from the name, so "alpha" gives host "alpha.example" and password
// "pw-alpha". Every other field is fixed, so two profiles differ only in name, host, password and
// group.
ConnectionInfo profile(const QString &name, const QString &group = {})
{
    ConnectionInfo info;
    info.displayName = name;
    info.host = name + QStringLiteral(".example");
    info.port = 3307;
    info.username = QStringLiteral("admin");
    info.password = QStringLiteral("pw-") + name;
    info.database = QStringLiteral("shop");
    info.useSsh = true;
    info.sshHost = QStringLiteral("bastion.example");
    info.sshUser = QStringLiteral("jump");
    info.sshAuthMethod = QStringLiteral("Public Key");
    info.sshKeyPath = QStringLiteral("/home/u/.ssh/id_ed25519");
    info.group = group;
    return info;
}

// Every field the profile file carries, on one line.
QString describe(const ConnectionInfo &info)
{
    // The fields are joined with '|' so that a failed QCOMPARE of two lines shows which field
    // differs; booleans become words so that both states read plainly.
    return QStringList{info.displayName,
                       info.host,
                       QString::number(info.port),
                       info.username,
                       info.password,
                       info.database,
                       info.useSsh ? "ssh" : "direct",
                       info.sshHost,
                       QString::number(info.sshPort),
                       info.sshUser,
                       info.sshPassword,
                       info.sshAuthMethod,
                       info.sshKeyPath,
                       info.sshPassphrase,
                       info.group,
                       info.savePassword ? "secrets kept" : "secrets not kept"}
        .join('|');
}

// One line per profile, in list order, so that order mismatches show up as well as field
// mismatches.
QStringList describe(const QList<ConnectionInfo> &profiles)
{
    QStringList lines;
    for (const ConnectionInfo &info : profiles)
        lines.append(describe(info));
    return lines;
}

// The window, with a profile file holding `stored`, and prompts that answer the password
// dialogs from `passwords` (nothing cancels).
struct Window
{
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<ScriptedPrompts> prompts;
    // Answers for password dialogs, taken from the front; nullopt means the dialog is cancelled.
    QList<std::optional<QString>> passwords;
    // One entry per password dialog shown, in the form "title, accept button text"; other dialogs
    // are not recorded.
    QStringList dialogs; // title, accept button text

    explicit Window(const QList<ConnectionInfo> &stored)
    {
        // The store is written before the window is built, so the window's tree loads it. An empty
        // list writes nothing and leaves the store as init cleared it.
        ConnectionManager manager;
        if (!stored.isEmpty() && !manager.saveAllConnections(stored))
            qFatal("cannot store the fixture");
        window = std::make_unique<MainWindow>(std::make_unique<AppPrompts>());
        prompts = std::make_unique<ScriptedPrompts>();
        // Any dialog that is not a ProfilePasswordDialog is rejected without being recorded.
        prompts->dialogHandler = [this](QDialog *dialog) {
            auto *passwordDialog = qobject_cast<ProfilePasswordDialog *>(dialog);
            if (!passwordDialog)
                return int(QDialog::Rejected);
            dialogs.append(dialog->windowTitle() + ", " +
                           dialog->findChild<QPushButton *>("acceptButton")->text());
            // An empty queue counts as a cancel, so with one queued answer a second password
            // dialog is rejected.
            const std::optional<QString> password =
                passwords.isEmpty() ? std::nullopt : passwords.takeFirst();
            if (!password)
                return int(QDialog::Rejected);
            // The answer goes into the field before accepting, so the slot reads it through the
            // dialog as if it had been typed.
            dialog->findChild<QLineEdit *>("passwordEdit")->setText(*password);
            return int(QDialog::Accepted);
        };
    }

    // Found by object name; null if the window has no such child.
    QTreeWidget *tree() const { return window->findChild<QTreeWidget *>("connectionTree"); }
    // The status bar's current message; the tests expect "Ready" whenever an action changed
    // nothing.
    QString status() const { return window->statusBar()->currentMessage(); }
    // Calls the slot by name through the meta-object, so it must be a slot or invokable. A missing
    // name aborts the test instead of letting it pass silently.
    void invoke(const char *slot) const
    {
        if (!QMetaObject::invokeMethod(window.get(), slot))
            qFatal("no slot %s", slot);
    }

    // Clearing the log means later entries() calls see only this export. One password and one file
    // answer are queued, and an empty path stands for a cancelled file chooser.
    void exportTo(const QString &path, const QString &password)
    {
        prompts->log.clear();
        passwords = {password};
        prompts->fileAnswers = {path};
        invoke("handleExportProfiles");
    }
    // Same as exportTo, except that a nullopt password cancels the password dialog.
    void importFrom(const QString &path, const std::optional<QString> &password)
    {
        prompts->log.clear();
        passwords = {password};
        prompts->fileAnswers = {path};
        invoke("handleImportProfiles");
    }
};

// The remembered profile folder; an empty string when it is unset.
QString lastProfileDir()
{
    return QSettings("Vadrel", "App").value("LastProfileDir").toString();
}

// A JSON file as the table export writes it: one object per row.
const QByteArray productsExport = "[\n"
                                  "{\"id\":1,\"name\":\"Widget\",\"price\":9.5},\n"
                                  "{\"id\":2,\"name\":\"Gadget\",\"price\":12},\n"
                                  "{\"id\":3,\"name\":\"Gizmo\",\"price\":0.75},\n"
                                  "{\"id\":4,\"name\":\"Sprocket\",\"price\":3}\n"
                                  "]";

// Always writes to the same name in dir, and aborts on an open failure or a short write.
QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath("picked.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture");
    return path;
}

// Aborts when the file cannot be opened, so a missing store file fails loudly.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

// `json` enciphered as an export with `password` is.
QByteArray enciphered(const QByteArray &json, const QString &password)
{
    // The ciphertext comes back as a QString and is turned into Latin-1 bytes; roundTrip reads an
    // export back with fromLatin1 in the same way.
    return ConnectionManager::encrypt(QString::fromUtf8(json), password).toLatin1();
}

} // namespace

// Each private slot is a test; Qt runs initTestCase once and init before each test, and each
// *_data slot feeds the rows of the test of the same name.
class tst_ProfileTransfer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void passwordDialog_data();
    void passwordDialog();
    void exportWithoutProfilesAsksNothing();
    void roundTrip_data();
    void roundTrip();
    void importKeepsStoredProfilesAndFileOrder();
    void unreadableImportChangesNothing();
    void importOfDataChangesNothing_data();
    void importOfDataChangesNothing();
    void mixedImportSkipsWhatIsNotAProfile_data();
    void mixedImportSkipsWhatIsNotAProfile();
    void failedExportLeavesNoFile();
    void failedImportSaveTakesTheProfilesBack();
};

void tst_ProfileTransfer::initTestCase()
{
    // Test mode points QStandardPaths at test locations, so profiles under the user's real paths
    // are left alone.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
}

void tst_ProfileTransfer::init()
{
    // Both a file and a directory at the store's path are removed.
    // failedImportSaveTakesTheProfilesBack leaves a directory there, and QFile::remove does not
    // delete directories.
    QFile::remove(TestProfiles::filePath());
    QDir(TestProfiles::filePath()).removeRecursively();
    // Stored groups and the remembered folder live in settings, so they are cleared too; otherwise
    // group and folder checks would see earlier tests.
    QSettings("Vadrel", "Vadrel").remove("groups");
    QSettings("Vadrel", "App").remove("LastProfileDir");
}

void tst_ProfileTransfer::passwordDialog_data()
{
    QTest::addColumn<ProfilePasswordDialog::Purpose>("purpose");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("accept");
    // Each row pairs a purpose with the title, prompt and accept text its dialog must show.
    QTest::newRow("import") << ProfilePasswordDialog::Purpose::Import << "Import Profiles"
                            << "Enter password to decrypt profiles:\n(Leave empty if no password "
                               "was set)"
                            << "OK";
    QTest::newRow("export") << ProfilePasswordDialog::Purpose::Export << "Export Profiles"
                            << "Enter password to encrypt profiles:\n(Leave empty for default "
                               "encryption)"
                            << "Next";
}

void tst_ProfileTransfer::passwordDialog()
{
    QFETCH(ProfilePasswordDialog::Purpose, purpose);
    QFETCH(QString, title);
    QFETCH(QString, prompt);
    QFETCH(QString, accept);

    // The dialog is built directly, without the window, to check its own widgets.
    ProfilePasswordDialog dialog(purpose);
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.minimumWidth(), 350);
    QCOMPARE(dialog.findChild<QLabel *>()->text(), prompt);
    QCOMPARE(dialog.findChild<QPushButton *>("acceptButton")->text(), accept);
    auto *field = dialog.findChild<QLineEdit *>("passwordEdit");
    QCOMPARE(field->placeholderText(), QString("Password"));

    // The eye shows the password and hides it again.
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    // The eye is taken to be the field's first action; triggering it twice must toggle the echo
    // mode there and back.
    QAction *eye = field->actions().first();
    QCOMPARE(eye->toolTip(), QString("Show/Hide password"));
    eye->trigger();
    QCOMPARE(field->echoMode(), QLineEdit::Normal);
    eye->trigger();
    QCOMPARE(field->echoMode(), QLineEdit::Password);

    // Return in the field accepts what was typed.
    dialog.show();
    // The dialog is shown and waited for so that focus and the typed keys reach the field.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    field->setFocus();
    // The typed text contains a space to check that it comes back exactly as typed.
    QTest::keyClicks(field, "pa ss");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.password(), QString("pa ss"));
}

void tst_ProfileTransfer::exportWithoutProfilesAsksNothing()
{
    // With an empty store the export warns and stops before any password dialog or file chooser,
    // so the log holds exactly one entry.
    Window w({});
    w.invoke("handleExportProfiles");
    QCOMPARE(w.prompts->log, QStringList{"warning|Export|No profiles to export."});
    QVERIFY(w.dialogs.isEmpty());
}

void tst_ProfileTransfer::roundTrip_data()
{
    QTest::addColumn<QString>("password");
    // The non-ASCII password checks that encoding survives the round trip; the empty one uses the
    // default encryption the export prompt mentions.
    QTest::newRow("with a password") << "s3cret pässword";
    QTest::newRow("without") << "";
}

// Exported profiles come back field for field, a profile without its secrets too, and nothing
// of the program's own export is skipped; re-importing them beside the originals keeps both under
// free names.
void tst_ProfileTransfer::roundTrip()
{
    QFETCH(QString, password);
    QTemporaryDir dir;
    // delta carries no password and savePassword false, so the export must keep that state.
    ConnectionInfo withoutSecrets = profile("delta");
    withoutSecrets.password.clear();
    withoutSecrets.savePassword = false;
    const QList<ConnectionInfo> stored{profile("alpha", "Web"), profile("beta"),
                                       profile("gamma", "Web"), withoutSecrets};
    const QString file = dir.filePath("team.vadrel");

    Window w(stored);
    w.exportTo(file, password);
    // Exactly one password dialog, with the export's "Next" button, before the save chooser.
    QCOMPARE(w.dialogs, QStringList{"Export Profiles, Next"});
    const QStringList saveAsked = w.prompts->entries("getSaveFileName");
    QCOMPARE(saveAsked.size(), 1);
    QCOMPARE(saveAsked.first(), "Export Profiles|Vadrel Profile (*.vadrel)");
    QCOMPARE(w.prompts->entries("information"),
             QStringList{"Export|Profiles exported successfully."});
    QCOMPARE(w.status(), QString("Profiles exported successfully."));
    // Readable and writable by its owner only.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // No group or other permission bit may be set on the exported file.
    QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());
    QVERIFY(QFile::permissions(file).testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // In the order of the tree, which shows the group first.
    const QList<ConnectionInfo> exported = ConnectionManager().loadFromFile(file, password);
    // The tree lists the "Web" group (alpha, gamma) before the ungrouped beta and delta, so the
    // export order is stored indices 0, 2, 1, 3.
    QCOMPARE(describe(exported), describe({stored[0], stored[2], stored[1], stored[3]}));
    // With a password set, loading without it yields nothing, which shows the password was
    // actually used.
    if (!password.isEmpty())
        QVERIFY(ConnectionManager().loadFromFile(file, QString()).isEmpty());
    // The profile without its secrets carries the member that says so, and still counts as one.
    const QString key = password.isEmpty() ? QString("Vadrel_Common_Spice_1987") : password;
    QVERIFY(ConnectionManager::decrypt(QString::fromLatin1(fileBytes(file)), key)
                .contains("\"savePassword\": false"));

    // Re-imports the same file while the originals are still stored, so every name collides.
    w.importFrom(file, password);
    QCOMPARE(w.dialogs.last(), QString("Import Profiles, OK"));
    // The count includes delta, the profile stored without secrets.
    QCOMPARE(w.status(), QString("Imported 4 profiles"));
    // The remembered folder is the absolute directory of the imported file.
    QCOMPARE(lastProfileDir(), QFileInfo(file).absolutePath());
    // Colliding names get " (2)", and each copy joins its group after the existing members. The
    // store is then rewritten in the tree's order: alpha, gamma, alpha (2), gamma (2), beta, delta
    // and so on.
    QCOMPARE(treeOutline(w.tree()),
             (QStringList{"Web", "  alpha", "  gamma", "  alpha (2)", "  gamma (2)", "beta",
                          "delta", "beta (2)", "delta (2)"}));
    QCOMPARE(TestProfiles::storedNamesAndGroups(),
             (QStringList{"alpha @Web", "gamma @Web", "alpha (2) @Web", "gamma (2) @Web", "beta @",
                          "delta @", "beta (2) @", "delta (2) @"}));
    // The stored profiles are the ones they were.
    const QList<ConnectionInfo> all = ConnectionManager().loadConnections();
    // In that order, index 0 is the original alpha, 4 the original beta, 3 gamma's copy and 7
    // delta's copy; the copies differ from their sources only by name.
    QCOMPARE(describe(all[0]), describe(stored[0]));
    QCOMPARE(describe(all[4]), describe(stored[1]));
    ConnectionInfo copy = stored[2];
    copy.displayName = "gamma (2)";
    QCOMPARE(describe(all[3]), describe(copy));
    copy = stored[3];
    copy.displayName = "delta (2)";
    QCOMPARE(describe(all[7]), describe(copy));
}

void tst_ProfileTransfer::importKeepsStoredProfilesAndFileOrder()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("incoming.vadrel");
    // A file in another order than any tree, with a name twice and a group the tree lacks.
    QVERIFY(ConnectionManager().saveToFile(
        {profile("zeta"), profile("alpha", "Ops"), profile("mid"), profile("alpha")}, file, "pw"));

    Window w({profile("alpha")});
    w.importFrom(file, QString("pw"));
    QCOMPARE(w.status(), QString("Imported 4 profiles"));
    QCOMPARE(treeOutline(w.tree()),
             (QStringList{"alpha", "zeta", "Ops", "  alpha (2)", "mid", "alpha (3)"}));
    QCOMPARE(TestProfiles::storedNamesAndGroups(),
             (QStringList{"alpha @", "zeta @", "alpha (2) @Ops", "mid @", "alpha (3) @"}));
    // The imported group is added to the stored group list.
    QCOMPARE(TestProfiles::storedGroups(), QStringList{"Ops"});
    QCOMPARE(describe(ConnectionManager().loadConnections().first()), describe(profile("alpha")));
}

void tst_ProfileTransfer::unreadableImportChangesNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("team.vadrel");
    // The file is enciphered with "right", so the import below is given a wrong password.
    QVERIFY(ConnectionManager().saveToFile({profile("remote")}, file, "right"));
    Window w({profile("alpha")});

    // Cancelling the password keeps only the folder.
    w.importFrom(file, std::nullopt);
    QCOMPARE(lastProfileDir(), dir.path());
    QCOMPARE(w.prompts->entries("getOpenFileName").size(), 1);
    QVERIFY(w.prompts->entries("warning").isEmpty());
    QCOMPARE(w.status(), QString("Ready"));

    // A wrong password and a missing file give the same single warning; each import clears the
    // log, so each run sees exactly one entry.
    for (const QString &path : {file, dir.filePath("absent.vadrel")}) {
        w.importFrom(path, QString("wrong"));
        QCOMPARE(w.prompts->entries("warning"),
                 QStringList{"Import|No profiles found or incorrect password."});
    }
    QCOMPARE(treeOutline(w.tree()), QStringList{"alpha"});
    QCOMPARE(TestProfiles::storedNamesAndGroups(), QStringList{"alpha @"});
    QCOMPARE(w.status(), QString("Ready"));

    // A cancelled file chooser leaves the remembered folder as it was.
    QSettings("Vadrel", "App").setValue("LastProfileDir", "/nowhere/else");
    // An empty path cancels the file chooser before any password dialog, so the queued nullopt is
    // never read.
    w.importFrom(QString(), std::nullopt);
    QCOMPARE(lastProfileDir(), QString("/nowhere/else"));
}

void tst_ProfileTransfer::importOfDataChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("password");
    // A plain table export and the same export enciphered with "pw" must both be rejected.
    QTest::newRow("table_export") << productsExport << QString();
    QTest::newRow("table_export_enciphered") << enciphered(productsExport, "pw") << "pw";
    // Only the top-level entries count, so the object nested inside the inner array is not taken
    // as a profile.
    QTest::newRow("scalars_and_arrays")
        << QByteArray(R"([1, "alpha", true, null, [{"displayName": "nested"}]])") << QString();
    // Rows of a table that has a "displayName" column hold members no profile has.
    const QByteArray namedRows = R"([{"id": 1, "displayName": "row-one", "host": "h"},
                                     {"id": 2, "displayName": "row-two", "host": "h2"}])";
    QTest::newRow("rows_with_names") << namedRows << QString();
    QTest::newRow("rows_with_names_enciphered") << enciphered(namedRows, "pw") << "pw";
    // Each object here is expected to be rejected; member names are matched by their exact case,
    // so "Host" and "savepassword" do not count.
    QTest::newRow("members_a_profile_lacks")
        << QByteArray(R"([{"displayName": "notes", "host": "db", "database": "shop"},
                          {"displayName": "cased", "Host": "db"},
                          {"displayName": "flag", "savepassword": false}])")
        << QString();
    // The name is missing, empty, whitespace only, or not a string, and each case must be
    // rejected.
    QTest::newRow("names_missing_blank_or_not_text")
        << QByteArray(R"([{}, {"host": "db.example"}, {"displayName": ""},
                          {"displayName": " \t "}, {"displayName": 7},
                          {"displayName": null}, {"displayName": ["a"]}])")
        << QString();
}

// A file without a single profile is no profile file: the import says so and neither the tree
// nor the stored profiles change.
void tst_ProfileTransfer::importOfDataChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, password);
    QTemporaryDir dir;
    const QString file = writeFile(dir, content);
    Window w({profile("alpha", "Web")});
    // The store's bytes are captured so the test can prove the file was not rewritten at all.
    const QByteArray storedBytes = fileBytes(TestProfiles::filePath());

    w.importFrom(file, password);
    QCOMPARE(w.prompts->entries("warning"),
             QStringList{"Import|No profiles found or incorrect password."});
    QCOMPARE(treeOutline(w.tree()), (QStringList{"Web", "  alpha"}));
    QCOMPARE(TestProfiles::storedNamesAndGroups(), QStringList{"alpha @Web"});
    QCOMPARE(fileBytes(TestProfiles::filePath()), storedBytes);
    QCOMPARE(w.status(), QString("Ready"));
}

void tst_ProfileTransfer::mixedImportSkipsWhatIsNotAProfile_data()
{
    // Of these five entries, orders and " billing " are profiles. The data row, the blank name and
    // 42 are the 3 that get skipped.
    const QByteArray mixed = R"([{"displayName": "orders", "host": "orders.example",
                                  "port": 3310, "group": "Ops"},
                                 {"id": 1, "name": "Widget", "price": 9.5},
                                 {"displayName": "  "},
                                 42,
                                 {"displayName": " billing ", "username": "clerk"}])";
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("outline");
    QTest::addColumn<QStringList>("stored");

    QTest::newRow("one_skipped")
        << QByteArray(R"([{"id": 1, "name": "Widget"},
                          {"displayName": "orders", "host": "orders.example", "port": 3310,
                           "group": "Ops"}])")
        << QString() << "Imported 1 profiles; 1 entry that was not a profile was skipped"
        << QStringList{"alpha", "", "Ops", "  orders"}
        << QStringList{"alpha @", " @", "orders @Ops"};
    QTest::newRow("several_skipped_enciphered")
        << enciphered(mixed, "pw") << "pw"
        << "Imported 2 profiles; 3 entries that were not profiles were skipped"
        << QStringList{"alpha", "", "Ops", "  orders", " billing "}
        << QStringList{"alpha @", " @", "orders @Ops", " billing  @"};
    QTest::newRow("named_data_rows_skipped")
        << QByteArray(R"([{"displayName": "orders", "host": "orders.example", "port": 3310,
                           "group": "Ops"},
                          {"id": 7, "displayName": "row-seven", "host": "h"},
                          {"displayName": "notes", "host": "db", "database": "shop"},
                          {"displayName": "billing", "username": "clerk",
                           "savePassword": false}])")
        << QString() << "Imported 2 profiles; 2 entries that were not profiles were skipped"
        << QStringList{"alpha", "", "Ops", "  orders", "billing"}
        << QStringList{"alpha @", " @", "orders @Ops", "billing @"};
}

// The named profiles of a file come in with what they hold, the rest is skipped and counted. A
// nameless entry of the program's own profile file stays: only the import leaves such entries
// out.
void tst_ProfileTransfer::mixedImportSkipsWhatIsNotAProfile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, password);
    QFETCH(QString, status);
    QFETCH(QStringList, outline);
    QFETCH(QStringList, stored);
    QTemporaryDir dir;
    const QString file = writeFile(dir, content);
    ConnectionInfo nameless;
    nameless.host = QStringLiteral("kept.example");
    // The nameless profile sits in the store itself; only entries coming from the imported file
    // are filtered.
    Window w({profile("alpha"), nameless});

    w.importFrom(file, password);
    QVERIFY(w.prompts->entries("warning").isEmpty());
    QCOMPARE(w.status(), status);
    QCOMPARE(treeOutline(w.tree()), outline);
    QCOMPARE(TestProfiles::storedNamesAndGroups(), stored);
    const QList<ConnectionInfo> all = ConnectionManager().loadConnections();
    // all[1] is the nameless profile, and all[2] is the imported orders profile, which keeps its
    // host and port.
    QCOMPARE(all[1].host, QString("kept.example"));
    QCOMPARE(all[2].host, QString("orders.example"));
    QCOMPARE(all[2].port, 3310);

    w.window->resize(900, 500);
    // Saves a screenshot per data row to the screenshot folder; the test fails if saving fails.
    QVERIFY(w.window->grab().save(screenshotFolder() + "/profile-import-" +
                                  QTest::currentDataTag() + ".png"));
}

void tst_ProfileTransfer::failedExportLeavesNoFile()
{
    QTemporaryDir dir;
    Window w({profile("alpha")});
    // The parent directory "missing" does not exist, so the export cannot create the file.
    const QString file = dir.filePath("missing/team.vadrel");
    w.exportTo(file, "pw");
    // The system's reason follows.
    QCOMPARE(w.prompts->entries("critical"),
             QStringList{"Error|Failed to export profiles.\nNo such file or directory"});
    QVERIFY(w.prompts->entries("information").isEmpty());
    QVERIFY(!w.status().contains("exported"));
    QVERIFY(!QFile::exists(file));
    // The temporary directory stays empty, so no partial or temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});

    // Cancelling either dialog writes nothing either.
    w.passwords = {std::nullopt};
    w.prompts->log.clear();
    w.invoke("handleExportProfiles");
    QVERIFY(w.prompts->entries("getSaveFileName").isEmpty());
    // A cancelled save chooser shows neither an error nor a success message.
    w.exportTo(QString(), "pw");
    QVERIFY(w.prompts->entries("critical").isEmpty());
    QVERIFY(w.prompts->entries("information").isEmpty());
}

void tst_ProfileTransfer::failedImportSaveTakesTheProfilesBack()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("team.vadrel");
    // Saved with an empty password, that is, the default encryption.
    QVERIFY(ConnectionManager().saveToFile({profile("remote", "Ops")}, file, QString()));
    Window w({profile("alpha")});
    // A folder where the profile file should be: nothing can be written there.
    QVERIFY(QFile::remove(TestProfiles::filePath()));
    QVERIFY(QDir().mkdir(TestProfiles::filePath()));

    w.importFrom(file, QString());
    const QStringList warnings = w.prompts->entries("warning");
    QCOMPARE(warnings.size(), 1);
    // The full warning is printed if it does not begin with the "Save Error" title.
    QVERIFY2(warnings.first().startsWith("Save Error|"), qPrintable(warnings.first()));
    // After the failed save the tree shows only the stored profile again, and the status does not
    // report an import.
    QCOMPARE(treeOutline(w.tree()), QStringList{"alpha"});
    QVERIFY(!w.status().startsWith("Imported"));
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is defined in
// this file.
QTEST_MAIN(tst_ProfileTransfer)
#include "tst_ProfileTransfer.moc"
