#include "ConnectionDialog.h"

#include <QTest>

class tst_ConnectionDialog : public QObject
{
    Q_OBJECT

private slots:
    void startsWithDefaults();
    void profileRoundTrip();
    void authenticationMethodIsChosenByExactText();
};

void tst_ConnectionDialog::startsWithDefaults()
{
    ConnectionDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("New Connection"));
    const ConnectionInfo info = dialog.getConnectionInfo();
    QCOMPARE(info.displayName, QString("Local MySQL"));
    QCOMPARE(info.host, QString("localhost"));
    QCOMPARE(info.port, 3306);
    QCOMPARE(info.username, QString("root"));
    QCOMPARE(info.sshPort, 22);
    QCOMPARE(info.sshAuthMethod, QString("Password"));
    QVERIFY(!info.useSsh && !info.useHttp && info.group.isEmpty());
}

void tst_ConnectionDialog::profileRoundTrip()
{
    ConnectionInfo info;
    info.displayName = "Shop";
    info.group = "Production";
    info.host = "db.example";
    info.port = 3307;
    info.username = "admin";
    info.password = "s3cret";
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

    ConnectionDialog dialog;
    dialog.setConnectionInfo(info);
    QCOMPARE(dialog.windowTitle(), QString("Edit Connection - Shop"));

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
}

void tst_ConnectionDialog::authenticationMethodIsChosenByExactText()
{
    ConnectionInfo info;
    info.sshAuthMethod = "Public Key";
    ConnectionDialog dialog;
    dialog.setConnectionInfo(info);
    QCOMPARE(dialog.getConnectionInfo().sshAuthMethod, QString("Public Key"));

    info.sshAuthMethod = "public key";
    dialog.setConnectionInfo(info);
    QCOMPARE(dialog.getConnectionInfo().sshAuthMethod, QString("Password"));
}

QTEST_MAIN(tst_ConnectionDialog)
#include "tst_ConnectionDialog.moc"
