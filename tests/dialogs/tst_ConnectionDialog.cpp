/*
 * Checks ConnectionDialog: its defaults, and how setConnectionInfo loads a ConnectionInfo into the
 * widgets and getConnectionInfo reads it back. It also covers which SSH rows each authentication
 * method shows, port clamping, and the three save boxes. Further cases are the key-file browse
 * button, answered through ScriptedPrompts, and restyling when ThemeManager's shared instance
 * switches theme. Widgets are found by object name or by exact label text. initTestCase starts in
 * the dark theme, and themeSwitchRestyles sets it back at its end.
 */
#include "ConnectionDialog.h"
#include "ScriptedPrompts.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Returns the first label whose text matches exactly, or nullptr. Callers that dereference the
// result count on the label existing.
QLabel *rowLabel(const QDialog &dialog, const QString &text)
{
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Whether the label's row is shown (the dialog itself need not be).
bool rowShown(const QDialog &dialog, const QString &text)
{
    // Uses isHidden, not isVisible, because isVisible is false for every child of a window not yet
    // shown.
    QLabel *label = rowLabel(dialog, text);
    return label && !label->isHidden();
}

// Sets fields away from the defaults checked in startsWithDefaults, so a field lost or swapped in
// the round trip shows. database is a field the dialog does not edit.
ConnectionInfo fullProfile()
{
    ConnectionInfo info;
    info.displayName = "Shop";
    info.group = "Production";
    info.host = "db.example";
    info.port = 3307;
    info.username = "admin";
    info.password = "s3cret";
    // Both tunnels are on, so both panels load enabled.
    info.useSsh = true;
    info.sshHost = "bastion.example";
    info.sshPort = 2222;
    info.sshUser = "tunnel";
    info.sshPassword = "ssh-pw";
    info.sshAuthMethod = "Password and Public Key";
    info.sshKeyPath = "/home/u/.ssh/id ed25519";
    info.sshPassphrase = "phrase";
    info.useHttp = true;
    info.httpUrl = "https://tunnel.example/";
    info.httpUseBase64 = true;
    info.database = "not edited here";
    return info;
}

} // namespace

class tst_ConnectionDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsWithDefaults();
    void profileRoundTrip();
    void authenticationMethodChoosesRows_data();
    void authenticationMethodChoosesRows();
    void portsAreClamped();
    void savePasswordBoxesDecideWhetherSecretsAreKept_data();
    void savePasswordBoxesDecideWhetherSecretsAreKept();
    void sshValuesSurviveUncheckingTheTunnel();
    void keyFileChoice();
    void themeSwitchRestyles();
};

void tst_ConnectionDialog::initTestCase()
{
    // Test mode points QStandardPaths at test locations rather than the user's own.
    QStandardPaths::setTestModeEnabled(true);
    ThemeManager::instance()->setIsDark(true);
}

void tst_ConnectionDialog::startsWithDefaults()
{
    ConnectionDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("New Connection"));
    QCOMPARE(dialog.size(), QSize(800, 600));
    const ConnectionInfo info = dialog.getConnectionInfo();
    QCOMPARE(info.displayName, QString("Local MySQL"));
    QCOMPARE(info.host, QString("localhost"));
    QCOMPARE(info.port, 3306);
    QCOMPARE(info.username, QString("root"));
    QCOMPARE(info.sshPort, 22);
    QCOMPARE(info.sshAuthMethod, QString("Password"));
    QVERIFY(!info.useSsh && !info.useHttp && info.group.isEmpty());
    // Saving passwords is on by default.
    QVERIFY(info.savePassword);

    auto *tabs = dialog.findChild<QTabWidget *>("connectionDialogTabs");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QString("General"));
    QCOMPARE(tabs->tabText(1), QString("SSH"));
    QCOMPARE(tabs->tabText(2), QString("HTTP"));
    // Only the SSH password row is shown, and both tunnel panels are off.
    QVERIFY(rowShown(dialog, "Password:"));
    QVERIFY(!rowShown(dialog, "Private Key:"));
    QVERIFY(!rowShown(dialog, "Passphrase:"));
    // isEnabledTo checks the whole parent chain up to the dialog, so a disabled panel counts. The
    // host label belongs to the SSH panel, which stays disabled while SSH is off.
    QVERIFY(!rowLabel(dialog, "Host Name / IP Address:")->isEnabledTo(&dialog));
    QVERIFY(!rowLabel(dialog, "Tunnel URL:")->isEnabledTo(&dialog));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Once the window is active, focus starts in the name field.
    QCOMPARE(QApplication::focusWidget(), dialog.findChild<QLineEdit *>("nameEdit"));
}

void tst_ConnectionDialog::profileRoundTrip()
{
    const ConnectionInfo info = fullProfile();
    ConnectionDialog dialog;
    dialog.setConnectionInfo(info);
    QCOMPARE(dialog.windowTitle(), QString("Edit Connection - Shop"));
    QVERIFY(rowLabel(dialog, "Host Name / IP Address:")->isEnabledTo(&dialog));

    const ConnectionInfo back = dialog.getConnectionInfo();
    QCOMPARE(back.displayName, info.displayName);
    QCOMPARE(back.group, info.group);
    QCOMPARE(back.host, info.host);
    QCOMPARE(back.port, info.port);
    QCOMPARE(back.username, info.username);
    QCOMPARE(back.password, info.password);
    QCOMPARE(back.useSsh, info.useSsh);
    QCOMPARE(back.sshHost, info.sshHost);
    QCOMPARE(back.sshPort, info.sshPort);
    QCOMPARE(back.sshUser, info.sshUser);
    QCOMPARE(back.sshPassword, info.sshPassword);
    QCOMPARE(back.sshAuthMethod, info.sshAuthMethod);
    QCOMPARE(back.sshKeyPath, info.sshKeyPath);
    QCOMPARE(back.sshPassphrase, info.sshPassphrase);
    QCOMPARE(back.useHttp, info.useHttp);
    QCOMPARE(back.httpUrl, info.httpUrl);
    QCOMPARE(back.httpUseBase64, info.httpUseBase64);
    // The dialog has no field for the database.
    QCOMPARE(back.database, QString());

    ConnectionInfo unnamed;
    // An empty name still gets the edit title prefix.
    dialog.setConnectionInfo(unnamed);
    QCOMPARE(dialog.windowTitle(), QString("Edit Connection - "));
}

void tst_ConnectionDialog::authenticationMethodChoosesRows_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("passwordRow");
    QTest::addColumn<bool>("keyRows");

    QTest::newRow("password") << "Password"
                              << "Password" << true << false;
    QTest::newRow("public_key") << "Public Key"
                                << "Public Key" << false << true;
    QTest::newRow("both") << "Password and Public Key"
                          << "Password and Public Key" << true << true;
    // Matching is case-sensitive. Lower case, an unknown method and an empty one all fall back to
    // Password.
    QTest::newRow("lower_case") << "public key"
                                << "Password" << true << false;
    QTest::newRow("unknown") << "Kerberos"
                             << "Password" << true << false;
    QTest::newRow("empty") << ""
                           << "Password" << true << false;
}

void tst_ConnectionDialog::authenticationMethodChoosesRows()
{
    QFETCH(QString, method);
    QFETCH(QString, chosen);
    QFETCH(bool, passwordRow);
    QFETCH(bool, keyRows);

    ConnectionInfo info;
    info.sshAuthMethod = "Public Key"; // a method other than the next one, so the rows change
    ConnectionDialog dialog;
    dialog.setConnectionInfo(info);
    info.sshAuthMethod = method;
    info.sshPassword = "kept";
    // The second call on the same dialog must switch rows away from those Public Key showed.
    dialog.setConnectionInfo(info);

    QCOMPARE(dialog.getConnectionInfo().sshAuthMethod, chosen);
    QCOMPARE(rowLabel(dialog, "Private Key:")->isHidden(), !keyRows);
    QCOMPARE(rowShown(dialog, "Passphrase:"), keyRows);
    // The SSH tab's "Password:" sits in the panel with the key rows.
    QWidget *sshPanel = rowLabel(dialog, "Private Key:")->parentWidget();
    const QList<QLabel *> labels = sshPanel->findChildren<QLabel *>();
    const auto sshPasswordLabel = std::find_if(labels.begin(), labels.end(), [](QLabel *label) {
        return label->text() == QLatin1String("Password:");
    });
    QVERIFY(sshPasswordLabel != labels.end());
    QCOMPARE(!(*sshPasswordLabel)->isHidden(), passwordRow);
    // A hidden row keeps its text.
    QCOMPARE(dialog.getConnectionInfo().sshPassword, QString("kept"));
}

void tst_ConnectionDialog::portsAreClamped()
{
    ConnectionInfo info;
    // The ports are clamped into 1 to 65535: 0 becomes 1 and 70000 becomes 65535.
    info.port = 0;
    info.sshPort = 70000;
    ConnectionDialog dialog;
    dialog.setConnectionInfo(info);
    QCOMPARE(dialog.getConnectionInfo().port, 1);
    QCOMPARE(dialog.getConnectionInfo().sshPort, 65535);
}

void tst_ConnectionDialog::savePasswordBoxesDecideWhetherSecretsAreKept_data()
{
    QTest::addColumn<QString>("uncheck");
    QTest::newRow("none") << QString();
    QTest::newRow("database_password") << "savePasswordCheck";
    QTest::newRow("ssh_password") << "saveSshPasswordCheck";
    QTest::newRow("passphrase") << "savePassphraseCheck";
}

void tst_ConnectionDialog::savePasswordBoxesDecideWhetherSecretsAreKept()
{
    QFETCH(QString, uncheck);

    ConnectionDialog dialog;
    dialog.setConnectionInfo(fullProfile());
    // At most one of the three boxes is unchecked per row.
    if (!uncheck.isEmpty())
        dialog.findChild<QCheckBox *>(uncheck)->setChecked(false);
    const ConnectionInfo entered = dialog.getConnectionInfo();
    // Unchecking any single box clears the one savePassword flag.
    QCOMPARE(entered.savePassword, uncheck.isEmpty());
    // The secrets still go with the profile for this session's connects.
    QCOMPARE(entered.password, QString("s3cret"));
    QCOMPARE(entered.sshPassphrase, QString("phrase"));

    // A profile whose secrets are not kept opens with the boxes unchecked.
    ConnectionDialog reopened;
    // A profile with savePassword false opens with all three boxes unchecked, not just the one
    // unchecked before.
    reopened.setConnectionInfo(entered);
    for (const char *name : {"savePasswordCheck", "saveSshPasswordCheck", "savePassphraseCheck"})
        QCOMPARE(reopened.findChild<QCheckBox *>(name)->isChecked(), uncheck.isEmpty());
    QCOMPARE(reopened.getConnectionInfo().savePassword, uncheck.isEmpty());
}

void tst_ConnectionDialog::sshValuesSurviveUncheckingTheTunnel()
{
    ConnectionDialog dialog;
    dialog.setConnectionInfo(fullProfile());
    // Turning the tunnel off disables its panel but keeps the values typed there.
    dialog.findChild<QCheckBox *>("sshCheck")->setChecked(false);
    const ConnectionInfo info = dialog.getConnectionInfo();
    QVERIFY(!info.useSsh);
    QCOMPARE(info.sshHost, QString("bastion.example"));
    QVERIFY(!rowLabel(dialog, "Host Name / IP Address:")->isEnabledTo(&dialog));
}

void tst_ConnectionDialog::keyFileChoice()
{
    ScriptedPrompts prompts;
    // Answers are used in order: the first, empty, acts as a cancel and leaves the old path.
    prompts.fileAnswers = {QString(), "/keys/id_ed25519"};
    ConnectionInfo info;
    info.useSsh = true;
    info.sshAuthMethod = "Public Key";
    info.sshKeyPath = "/keys/old";
    ConnectionDialog dialog;
    dialog.setConnectionInfo(info);
    auto *browse = dialog.findChild<QToolButton *>("browseKeyButton");

    browse->click(); // cancelled
    QCOMPARE(dialog.getConnectionInfo().sshKeyPath, QString("/keys/old"));
    browse->click();
    QCOMPARE(dialog.getConnectionInfo().sshKeyPath, QString("/keys/id_ed25519"));
    // Both clicks are expected to log the same prompt entry, cancelled or not.
    QCOMPARE(prompts.entries("getOpenFileName"),
             QStringList(2, QStringLiteral("Select Private Key|")));
}

void tst_ConnectionDialog::themeSwitchRestyles()
{
    ThemeManager::instance()->setIsDark(true);
    ConnectionDialog dialog;
    // Saved before the switch, to show the header keeps its style afterwards.
    const QString hyphenStyle = dialog.findChild<QLabel *>("headerHyphens")->styleSheet();
    QVERIFY(dialog.styleSheet().contains("url(:/icons/chevron_down.svg)"));
    QVERIFY(dialog.styleSheet().contains("background-color: #2d2d30"));

    // The dialog restyles itself on the switch, with no new dialog needed.
    ThemeManager::instance()->setIsDark(false);
    QVERIFY(dialog.styleSheet().contains("url(:/icons/chevron_down_dark.svg)"));
    QVERIFY(dialog.styleSheet().contains("background-color: #e8e8e8"));
    QVERIFY(dialog.styleSheet().contains("#connectionDialogTabs { background-color: #e8e8e8; }"));
    // The header keeps the colours of the theme it was built in.
    QCOMPARE(dialog.findChild<QLabel *>("headerHyphens")->styleSheet(), hyphenStyle);
    // Puts back the dark theme that initTestCase set.
    ThemeManager::instance()->setIsDark(true);
}

QTEST_MAIN(tst_ConnectionDialog)
#include "tst_ConnectionDialog.moc"
