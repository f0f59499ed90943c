#include "AppPrompts.h"
#include "ConnectionManager.h"
#include "MainWindow.h"
#include "ProfilePasswordDialog.h"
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
                       info.group}
        .join('|');
}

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
    QList<std::optional<QString>> passwords;
    QStringList dialogs; // title, accept button text

    explicit Window(const QList<ConnectionInfo> &stored)
    {
        ConnectionManager manager;
        if (!stored.isEmpty() && !manager.saveAllConnections(stored))
            qFatal("cannot store the fixture");
        window = std::make_unique<MainWindow>(std::make_unique<AppPrompts>());
        prompts = std::make_unique<ScriptedPrompts>();
        prompts->dialogHandler = [this](QDialog *dialog) {
            auto *passwordDialog = qobject_cast<ProfilePasswordDialog *>(dialog);
            if (!passwordDialog)
                return int(QDialog::Rejected);
            dialogs.append(dialog->windowTitle() + ", " +
                           dialog->findChild<QPushButton *>("acceptButton")->text());
            const std::optional<QString> password =
                passwords.isEmpty() ? std::nullopt : passwords.takeFirst();
            if (!password)
                return int(QDialog::Rejected);
            dialog->findChild<QLineEdit *>("passwordEdit")->setText(*password);
            return int(QDialog::Accepted);
        };
    }

    QTreeWidget *tree() const { return window->findChild<QTreeWidget *>("connectionTree"); }
    QString status() const { return window->statusBar()->currentMessage(); }
    void invoke(const char *slot) const
    {
        if (!QMetaObject::invokeMethod(window.get(), slot))
            qFatal("no slot %s", slot);
    }

    void exportTo(const QString &path, const QString &password)
    {
        prompts->log.clear();
        passwords = {password};
        prompts->fileAnswers = {path};
        invoke("handleExportProfiles");
    }
    void importFrom(const QString &path, const std::optional<QString> &password)
    {
        prompts->log.clear();
        passwords = {password};
        prompts->fileAnswers = {path};
        invoke("handleImportProfiles");
    }
};

QString lastProfileDir()
{
    return QSettings("Vadrel", "App").value("LastProfileDir").toString();
}

} // namespace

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
    void failedExportLeavesNoFile();
    void failedImportSaveTakesTheProfilesBack();
};

void tst_ProfileTransfer::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("VadrelTeam");
    QCoreApplication::setApplicationName("Vadrel");
}

void tst_ProfileTransfer::init()
{
    QFile::remove(TestProfiles::filePath());
    QDir(TestProfiles::filePath()).removeRecursively();
    QSettings("Vadrel", "Vadrel").remove("groups");
    QSettings("Vadrel", "App").remove("LastProfileDir");
}

void tst_ProfileTransfer::passwordDialog_data()
{
    QTest::addColumn<ProfilePasswordDialog::Purpose>("purpose");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("accept");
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

    ProfilePasswordDialog dialog(purpose);
    QCOMPARE(dialog.windowTitle(), title);
    QCOMPARE(dialog.minimumWidth(), 350);
    QCOMPARE(dialog.findChild<QLabel *>()->text(), prompt);
    QCOMPARE(dialog.findChild<QPushButton *>("acceptButton")->text(), accept);
    auto *field = dialog.findChild<QLineEdit *>("passwordEdit");
    QCOMPARE(field->placeholderText(), QString("Password"));

    // The eye shows the password and hides it again.
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QAction *eye = field->actions().first();
    QCOMPARE(eye->toolTip(), QString("Show/Hide password"));
    eye->trigger();
    QCOMPARE(field->echoMode(), QLineEdit::Normal);
    eye->trigger();
    QCOMPARE(field->echoMode(), QLineEdit::Password);

    // Return in the field accepts what was typed.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    field->setFocus();
    QTest::keyClicks(field, "pa ss");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.password(), QString("pa ss"));
}

void tst_ProfileTransfer::exportWithoutProfilesAsksNothing()
{
    Window w({});
    w.invoke("handleExportProfiles");
    QCOMPARE(w.prompts->log, QStringList{"warning|Export|No profiles to export."});
    QVERIFY(w.dialogs.isEmpty());
}

void tst_ProfileTransfer::roundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("with a password") << "s3cret pässword";
    QTest::newRow("without") << "";
}

// Exported profiles come back field for field; re-importing them beside the originals keeps
// both under free names.
void tst_ProfileTransfer::roundTrip()
{
    QFETCH(QString, password);
    QTemporaryDir dir;
    const QList<ConnectionInfo> stored{profile("alpha", "Web"), profile("beta"),
                                       profile("gamma", "Web")};
    const QString file = dir.filePath("team.vadrel");

    Window w(stored);
    w.exportTo(file, password);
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
    QCOMPARE(QFile::permissions(file) & others, QFileDevice::Permissions());
    QVERIFY(QFile::permissions(file).testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // In the order of the tree, which shows the group first.
    const QList<ConnectionInfo> exported = ConnectionManager().loadFromFile(file, password);
    QCOMPARE(describe(exported), describe({stored[0], stored[2], stored[1]}));
    if (!password.isEmpty())
        QVERIFY(ConnectionManager().loadFromFile(file, QString()).isEmpty());

    w.importFrom(file, password);
    QCOMPARE(w.dialogs.last(), QString("Import Profiles, OK"));
    QCOMPARE(w.status(), QString("Imported 3 profiles"));
    QCOMPARE(lastProfileDir(), QFileInfo(file).absolutePath());
    QCOMPARE(treeOutline(w.tree()), (QStringList{"Web", "  alpha", "  gamma", "  alpha (2)",
                                                 "  gamma (2)", "beta", "beta (2)"}));
    QCOMPARE(TestProfiles::storedNamesAndGroups(),
             (QStringList{"alpha @Web", "gamma @Web", "alpha (2) @Web", "gamma (2) @Web", "beta @",
                          "beta (2) @"}));
    // The stored profiles are the ones they were.
    const QList<ConnectionInfo> all = ConnectionManager().loadConnections();
    QCOMPARE(describe(all[0]), describe(stored[0]));
    QCOMPARE(describe(all[4]), describe(stored[1]));
    ConnectionInfo copy = stored[2];
    copy.displayName = "gamma (2)";
    QCOMPARE(describe(all[3]), describe(copy));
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
    QCOMPARE(QSettings("Vadrel", "Vadrel").value("groups").toStringList(), QStringList{"Ops"});
    QCOMPARE(describe(ConnectionManager().loadConnections().first()), describe(profile("alpha")));
}

void tst_ProfileTransfer::unreadableImportChangesNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("team.vadrel");
    QVERIFY(ConnectionManager().saveToFile({profile("remote")}, file, "right"));
    Window w({profile("alpha")});

    // Cancelling the password keeps only the folder.
    w.importFrom(file, std::nullopt);
    QCOMPARE(lastProfileDir(), dir.path());
    QCOMPARE(w.prompts->entries("getOpenFileName").size(), 1);
    QVERIFY(w.prompts->entries("warning").isEmpty());
    QCOMPARE(w.status(), QString("Ready"));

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
    w.importFrom(QString(), std::nullopt);
    QCOMPARE(lastProfileDir(), QString("/nowhere/else"));
}

void tst_ProfileTransfer::failedExportLeavesNoFile()
{
    QTemporaryDir dir;
    Window w({profile("alpha")});
    const QString file = dir.filePath("missing/team.vadrel");
    w.exportTo(file, "pw");
    QCOMPARE(w.prompts->entries("critical"), QStringList{"Error|Failed to export profiles."});
    QVERIFY(w.prompts->entries("information").isEmpty());
    QVERIFY(!w.status().contains("exported"));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});

    // Cancelling either dialog writes nothing either.
    w.passwords = {std::nullopt};
    w.prompts->log.clear();
    w.invoke("handleExportProfiles");
    QVERIFY(w.prompts->entries("getSaveFileName").isEmpty());
    w.exportTo(QString(), "pw");
    QVERIFY(w.prompts->entries("critical").isEmpty());
    QVERIFY(w.prompts->entries("information").isEmpty());
}

void tst_ProfileTransfer::failedImportSaveTakesTheProfilesBack()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("team.vadrel");
    QVERIFY(ConnectionManager().saveToFile({profile("remote", "Ops")}, file, QString()));
    Window w({profile("alpha")});
    // A folder where the profile file should be: nothing can be written there.
    QVERIFY(QFile::remove(TestProfiles::filePath()));
    QVERIFY(QDir().mkdir(TestProfiles::filePath()));

    w.importFrom(file, QString());
    const QStringList warnings = w.prompts->entries("warning");
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().startsWith("Save Error|"), qPrintable(warnings.first()));
    QCOMPARE(treeOutline(w.tree()), QStringList{"alpha"});
    QVERIFY(!w.status().startsWith("Imported"));
}

QTEST_MAIN(tst_ProfileTransfer)
#include "tst_ProfileTransfer.moc"
