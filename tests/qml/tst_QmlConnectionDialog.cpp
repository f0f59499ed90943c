/*
 * Tests the ConnectionDialog QML window: its window properties, the fields filled from
 * initialInfo, port and name validation, the map that buildInfo returns, the OK and Cancel
 * signals, closing from the title bar, controller errors, page tabs, field widths and the theme
 * colour. DialogHost creates the window from the resource on a QmlTestHost engine. It wraps the
 * lookups by objectName, text reads and writes, clicks at item centres, and calls to buildInfo.
 * Refuser stands in for a controller attached to the accepted signal and writes errorText back
 * into the window. Tests that click show the window first; the others only read and write
 * properties.
 */
#include "QmlTestHost.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QUrl dialogUrl(QStringLiteral("qrc:/src/qml/dialogs/ConnectionDialog.qml"));

// The 14 keys buildInfo must return, with no others. The list is sorted before comparing, because
// QVariantMap keys come back ordered.
const QStringList profileKeys{"displayName", "group",       "host",    "port",    "username",
                              "password",    "database",    "useSsh",  "sshHost", "sshPort",
                              "sshUser",     "sshPassword", "useHttp", "httpUrl"};

// One connection window on an engine that sees the module as the application's engine does.
class DialogHost
{
public:
    explicit DialogHost(const QVariantMap &initialInfo = {})
    {
        // The component is built on the host's engine, which is how the window sees the module.
        QQmlComponent component(host.engine(), dialogUrl);
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        // When creation fails or the root is not a QQuickWindow, the errors are logged and window
        // stays null.
        if (!window) {
            qWarning().noquote() << component.errorString();
            return;
        }
        // An empty map leaves initialInfo untouched, so the window shows its own defaults.
        if (!initialInfo.isEmpty())
            window->setProperty("initialInfo", initialInfo);
    }

    bool show()
    {
        window->show();
        // Waits until the window is exposed, so clicks land on content that has been drawn.
        // Returns false on timeout.
        return QTest::qWaitForWindowExposed(window.get());
    }

    QObject *find(const char *name) const
    {
        // The item is looked up by objectName under the window's content item.
        return QmlTestHost::findItem(window->contentItem(), QString::fromLatin1(name));
    }
    QString text(const char *field) const { return find(field)->property("text").toString(); }
    void setText(const char *field, const QString &text) const
    {
        find(field)->setProperty("text", text);
    }
    bool okEnabled() const { return find("okButton")->property("enabled").toBool(); }
    QString problem() const { return text("problemText"); }

    QVariantMap build() const
    {
        QVariant result;
        // buildInfo is a QML function, so its value comes back as a QVariant. toMap gives an empty
        // map if the value is not a map.
        QMetaObject::invokeMethod(window.get(), "buildInfo", Q_RETURN_ARG(QVariant, result));
        return result.toMap();
    }

    void click(const char *name) const
    {
        auto *item = qobject_cast<QQuickItem *>(find(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Declared before window, so the window is destroyed first and the engine outlives it.
    QmlTestHost host;
    std::unique_ptr<QQuickWindow> window;
};

QVariantMap editedProfile()
{
    // host and username are empty so the tests can show they are not replaced by defaults. Port
    // 3307 differs from the 3306 default.
    return {{"displayName", "Shop"},
            {"group", "Production"},
            {"host", ""},
            {"port", 3307},
            {"username", ""},
            {"password", "pw"},
            {"database", "sales"},
            {"useSsh", true},
            {"sshHost", "bastion"},
            {"sshPort", 2222},
            {"sshUser", "tunnel"},
            {"sshPassword", "ssh-pw"},
            {"useHttp", true},
            {"httpUrl", "https://tunnel.example/t.php"}};
}

// Answers the window as a controller that cannot take the profile would.
class Refuser : public QObject
{
    Q_OBJECT

public:
    explicit Refuser(QObject *window)
        : window(window)
    {}

    // Not owned; this is the dialog window that take writes errorText into.
    QObject *window;
    QString error;
    int calls = 0;

public slots:
    void take(const QVariant &)
    {
        // Each accepted signal is counted. An empty error leaves the window free to close.
        ++calls;
        if (!error.isEmpty())
            window->setProperty("errorText", error);
    }
};

} // namespace

class tst_QmlConnectionDialog : public QObject
{
    Q_OBJECT

private slots:
    void windowProperties();
    void newWindowStartsWithDefaults();
    void groupPresetEnablesOk();
    void editedProfileComesBackUnchanged();
    void extraKeysAreIgnored();
    void portField_data();
    void portField();
    void sshPortCountsOnlyWithTheTunnel();
    void okNeedsNameAndHost_data();
    void okNeedsNameAndHost();
    void buttonsEmitOneSignalAndClose();
    void closingFromTitleBarEmitsNothing();
    void controllerErrorKeepsWindowOpen();
    void tunnelSwitchKeepsValues();
    void tabsSwitchPagesAndKeepFields();
    void narrowFieldsKeepTheirWidth();
    void followsTheTheme();
};

void tst_QmlConnectionDialog::windowProperties()
{
    DialogHost dialog;
    QVERIFY(dialog.window);
    QCOMPARE(dialog.window->title(), QString("Connection"));
    QCOMPARE(dialog.window->size(), QSize(560, 540));
    QCOMPARE(dialog.window->minimumSize(), QSize(480, 500));
    QCOMPARE(dialog.window->modality(), Qt::ApplicationModal);
    QVERIFY(dialog.window->flags().testFlag(Qt::Dialog));
    QVERIFY(dialog.window->flags().testFlag(Qt::WindowCloseButtonHint));
    const QMetaObject *meta = dialog.window->metaObject();
    // Both signals are declared in QML, so they are looked up by signature in the meta-object.
    QVERIFY(meta->indexOfSignal("accepted(QVariant)") >= 0);
    QVERIFY(meta->indexOfSignal("rejected()") >= 0);
}

void tst_QmlConnectionDialog::newWindowStartsWithDefaults()
{
    DialogHost dialog;
    QCOMPARE(dialog.text("nameField"), QString());
    QCOMPARE(dialog.text("hostField"), QString("localhost"));
    QCOMPARE(dialog.text("portField"), QString("3306"));
    QCOMPARE(dialog.text("userField"), QString("root"));
    QCOMPARE(dialog.text("sshPortField"), QString("22"));
    for (const char *empty : {"groupField", "passField", "dbField", "sshHostField", "sshUserField",
                              "sshPassField", "httpUrlField"})
        QCOMPARE(dialog.text(empty), QString());
    QVERIFY(!dialog.find("sshCheck")->property("checked").toBool());
    QVERIFY(!dialog.find("httpCheck")->property("checked").toBool());
    QCOMPARE(dialog.find("pages")->property("currentIndex").toInt(), 0);
    // OK stays disabled with an empty name, even though the host has its default value.
    QVERIFY(!dialog.okEnabled());
    QCOMPARE(dialog.problem(), QString());

    dialog.setText("nameField", "x");
    // One character of name is enough, because the default host counts.
    QVERIFY(dialog.okEnabled());
}

void tst_QmlConnectionDialog::groupPresetEnablesOk()
{
    DialogHost dialog({{"displayName", "New Connection"},
                       {"host", "localhost"},
                       {"port", 3306},
                       {"group", "Web"}});
    QCOMPARE(dialog.text("nameField"), QString("New Connection"));
    QCOMPARE(dialog.text("groupField"), QString("Web"));
    QCOMPARE(dialog.text("portField"), QString("3306"));
    // Keys missing from initialInfo still take their defaults, such as the "root" user.
    QCOMPARE(dialog.text("userField"), QString("root"));
    QCOMPARE(dialog.text("passField"), QString());
    QVERIFY(dialog.okEnabled());
}

// What an edit shows is what it returns: no value is replaced by a default, not even an empty
// host or user name.
void tst_QmlConnectionDialog::editedProfileComesBackUnchanged()
{
    DialogHost dialog(editedProfile());
    QCOMPARE(dialog.text("hostField"), QString());
    QCOMPARE(dialog.text("userField"), QString());
    QCOMPARE(dialog.text("portField"), QString("3307"));
    QVERIFY(!dialog.okEnabled()); // the host is empty

    const QVariantMap built = dialog.build();
    QStringList keys = profileKeys;
    keys.sort();
    QCOMPARE(built.keys(), keys);
    // The whole map matches, including the empty host and user and the tunnel values.
    QCOMPARE(built, editedProfile());
}

void tst_QmlConnectionDialog::extraKeysAreIgnored()
{
    QVariantMap given = editedProfile();
    given.insert("sshKeyPath", "/keys/id");
    // Overriding host shows that known keys are still read while the unknown key is dropped.
    given.insert("host", "db.example");
    DialogHost dialog(given);
    const QVariantMap built = dialog.build();
    QVERIFY(!built.contains("sshKeyPath"));
    QCOMPARE(built.value("host").toString(), QString("db.example"));
    // 14 is the number of profileKeys.
    QCOMPARE(built.size(), 14);

    // A second assignment replaces what the user typed.
    dialog.setText("nameField", "typed");
    // Assigning initialInfo again reloads every field from the map.
    dialog.window->setProperty("initialInfo", editedProfile());
    QCOMPARE(dialog.text("nameField"), QString("Shop"));
}

void tst_QmlConnectionDialog::portField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("returned");

    // returned is the port that buildInfo gives back. For invalid text it still comes back: "0x1F"
    // gives 31, "12.7" gives 12, and "0" or "abc" give 3306.
    QTest::newRow("typical") << "8080" << true << 8080;
    QTest::newRow("lowest") << "1" << true << 1;
    QTest::newRow("highest") << "65535" << true << 65535;
    QTest::newRow("empty") << "" << false << 3306;
    QTest::newRow("letters") << "abc" << false << 3306;
    QTest::newRow("zero") << "0" << false << 3306;
    QTest::newRow("negative") << "-5" << false << -5;
    QTest::newRow("too_high") << "99999" << false << 99999;
    QTest::newRow("trailing_letters") << "3306abc" << false << 3306;
    QTest::newRow("hexadecimal") << "0x1F" << false << 31;
    QTest::newRow("fraction") << "12.7" << false << 12;
}

// A port outside 1-65535 keeps OK disabled and says why; what the window would return is
// never used then.
void tst_QmlConnectionDialog::portField()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, returned);

    DialogHost dialog;
    dialog.setText("nameField", "n");
    dialog.setText("portField", text);
    QCOMPARE(dialog.okEnabled(), valid);
    // Every invalid row shows the same message.
    QCOMPARE(dialog.problem(),
             valid ? QString() : QString("Port must be a number from 1 to 65535."));
    QCOMPARE(dialog.build().value("port").toInt(), returned);
}

void tst_QmlConnectionDialog::sshPortCountsOnlyWithTheTunnel()
{
    DialogHost dialog;
    dialog.setText("nameField", "n");
    dialog.setText("sshPortField", "70000");
    // 70000 does not block OK while the tunnel is switched off.
    QVERIFY(dialog.okEnabled());
    dialog.find("sshCheck")->setProperty("checked", true);
    // Turning the tunnel on makes the same SSH port count.
    QVERIFY(!dialog.okEnabled());
    QCOMPARE(dialog.problem(), QString("SSH port must be a number from 1 to 65535."));
    dialog.setText("sshPortField", "2222");
    QVERIFY(dialog.okEnabled());
    QCOMPARE(dialog.build().value("sshPort").toInt(), 2222);
}

void tst_QmlConnectionDialog::okNeedsNameAndHost_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("enabled");

    // A name or host made only of spaces or tabs keeps OK disabled. A padded name that is not
    // blank is accepted.
    QTest::newRow("empty_name") << ""
                                << "h" << false;
    QTest::newRow("blank_name") << "   "
                                << "h" << false;
    QTest::newRow("blank_host") << "n"
                                << " \t" << false;
    QTest::newRow("padded_name") << " a "
                                 << "h" << true;
}

void tst_QmlConnectionDialog::okNeedsNameAndHost()
{
    QFETCH(QString, name);
    QFETCH(QString, host);
    QFETCH(bool, enabled);

    DialogHost dialog;
    dialog.setText("nameField", name);
    dialog.setText("hostField", host);
    QCOMPARE(dialog.okEnabled(), enabled);
    // Nothing is trimmed.
    QCOMPARE(dialog.build().value("displayName").toString(), name);
}

void tst_QmlConnectionDialog::buttonsEmitOneSignalAndClose()
{
    for (const char *button : {"okButton", "cancelButton"}) {
        // Each button gets a fresh dialog, because a click closes the window.
        DialogHost dialog;
        dialog.setText("nameField", "fresh");
        QVERIFY(dialog.show());
        QSignalSpy accepted(dialog.window.get(), SIGNAL(accepted(QVariant)));
        QSignalSpy rejected(dialog.window.get(), SIGNAL(rejected()));

        dialog.click(button);
        const bool ok = qstrcmp(button, "okButton") == 0;
        QCOMPARE(accepted.count(), ok ? 1 : 0);
        QCOMPARE(rejected.count(), ok ? 0 : 1);
        QVERIFY(!dialog.window->isVisible());
        if (ok)
            QCOMPARE(accepted.first().first().toMap().value("displayName").toString(),
                     QString("fresh"));
    }
}

void tst_QmlConnectionDialog::closingFromTitleBarEmitsNothing()
{
    DialogHost dialog;
    QVERIFY(dialog.show());
    QSignalSpy accepted(dialog.window.get(), SIGNAL(accepted(QVariant)));
    QSignalSpy rejected(dialog.window.get(), SIGNAL(rejected()));
    // close() behaves like the title-bar button: the window hides and neither signal is emitted.
    dialog.window->close();
    QVERIFY(!dialog.window->isVisible());
    QCOMPARE(accepted.count() + rejected.count(), 0);
}

void tst_QmlConnectionDialog::controllerErrorKeepsWindowOpen()
{
    DialogHost dialog;
    dialog.setText("nameField", "fresh");
    QVERIFY(dialog.show());
    Refuser refuser(dialog.window.get());
    QVERIFY(QObject::connect(dialog.window.get(), SIGNAL(accepted(QVariant)), &refuser,
                             SLOT(take(QVariant))));

    // Refuser sets errorText inside the accepted emission. The dialog then shows it as its
    // problem, stays open and keeps what was typed.
    refuser.error = "The connection could not be saved.";
    dialog.click("okButton");
    QVERIFY(dialog.window->isVisible());
    QCOMPARE(dialog.problem(), refuser.error);
    QCOMPARE(dialog.text("nameField"), QString("fresh"));

    // With no error, the second accept closes the window. calls counts both clicks.
    refuser.error.clear();
    dialog.click("okButton");
    QVERIFY(!dialog.window->isVisible());
    QCOMPARE(refuser.calls, 2);
}

void tst_QmlConnectionDialog::tunnelSwitchKeepsValues()
{
    DialogHost dialog(editedProfile());
    QObject *sshGroup = dialog.find("sshGroup");
    QVERIFY(sshGroup->property("enabled").toBool());
    dialog.find("sshCheck")->setProperty("checked", false);
    QVERIFY(!sshGroup->property("enabled").toBool());
    // Polled, because the opacity may change over time before it reaches 0.4.
    QTRY_COMPARE(sshGroup->property("opacity").toReal(), 0.4);
    QCOMPARE(dialog.text("sshHostField"), QString("bastion"));
    const QVariantMap built = dialog.build();
    // Values behind a switched-off tunnel are still returned, now with useSsh false.
    QCOMPARE(built.value("useSsh").toBool(), false);
    QCOMPARE(built.value("sshHost").toString(), QString("bastion"));
}

void tst_QmlConnectionDialog::tabsSwitchPagesAndKeepFields()
{
    DialogHost dialog;
    QVERIFY(dialog.show());
    dialog.setText("nameField", "kept");
    QObject *pages = dialog.find("pages");

    // Tab items are named tab_ followed by their index, and that index matches the pages'
    // currentIndex.
    dialog.click("tab_1");
    QCOMPARE(pages->property("currentIndex").toInt(), 1);
    QCOMPARE(dialog.find("tab_1")->property("isActive").toBool(), true);
    dialog.click("tab_2");
    QCOMPARE(pages->property("currentIndex").toInt(), 2);
    dialog.click("tab_0");
    QCOMPARE(pages->property("currentIndex").toInt(), 0);
    QCOMPARE(dialog.text("nameField"), QString("kept"));
}

void tst_QmlConnectionDialog::narrowFieldsKeepTheirWidth()
{
    DialogHost dialog;
    QVERIFY(dialog.show());
    // Group, port and SSH port keep fixed widths whatever the window width.
    QCOMPARE(dialog.find("groupField")->property("width").toReal(), 130.0);
    QCOMPARE(dialog.find("portField")->property("width").toReal(), 80.0);
    QCOMPARE(dialog.find("sshPortField")->property("width").toReal(), 80.0);
    // 560 wide, 1 px frame and 20 px margins: the rest goes to the name beside the group.
    QCOMPARE(dialog.find("nameField")->property("width").toReal(), 560.0 - 2 - 40 - 130 - 8);
}

void tst_QmlConnectionDialog::followsTheTheme()
{
    DialogHost dialog;
    QCOMPARE(dialog.window->color(), QColor("#252526"));
    // The colour changes at once, with no wait, when the theme switches to light.
    dialog.host.themeManager().setIsDark(false);
    QCOMPARE(dialog.window->color(), QColor("#f3f3f3"));
}

QTEST_MAIN(tst_QmlConnectionDialog)
#include "tst_QmlConnectionDialog.moc"
