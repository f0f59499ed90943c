// Renders both connection editors, the widget dialog and the QML window, on each of their pages
// in both themes, into ${CMAKE_BINARY_DIR}/screenshots, so their look can be reviewed by eye.

#include "ConnectionDialog.h"
#include "ConnectionEditorMap.h"
#include "QmlTestHost.h"
#include "ScreenshotFolder.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Builds "<folder>/<name>-<theme>.png" in the screenshot folder. For example, the name
// "connection-window-0" with dark set gives "<folder>/connection-window-0-dark.png", so the two
// themes never overwrite each other's files.
QString screenshotPath(const QString &name, bool dark)
{
    const QString folder = screenshotFolder();
    // The folder is created before any save, so the first grab of a run does not fail on a missing
    // directory. mkpath also returns true when the folder already exists, and its result is not
    // checked here.
    QDir().mkpath(folder);
    return QStringLiteral("%1/%2-%3.png")
        .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

// Fills the general, SSH and HTTP fields alike, with SSH switched on, so that every page of both
// editors has content to render.
ConnectionInfo sampleProfile()
{
    ConnectionInfo info;
    info.displayName = "shop-production";
    info.group = "Production";
    info.host = "db1.internal.example";
    info.port = 3306;
    info.username = "admin";
    info.password = "secret";
    info.database = "shop";
    info.useSsh = true;
    info.sshHost = "bastion.example.com";
    info.sshPort = 22;
    info.sshUser = "deploy";
    info.sshAuthMethod = "Password and Public Key";
    info.sshPassword = "ssh-secret";
    info.sshKeyPath = "/home/deploy/.ssh/id_ed25519";
    info.httpUrl = "https://www.example.com/tunnel.php";
    return info;
}

} // namespace

class tst_ConnectionDialogScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void widgetDialog();
    void qmlWindow();
};

void tst_ConnectionDialogScreens::initTestCase()
{
    // Fusion draws the same way on every platform, so the widget screenshots do not depend on the
    // desktop's native style.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

void tst_ConnectionDialogScreens::widgetDialog()
{
    // Dark comes first and light second, so the application's theme is left light when the loop
    // ends.
    for (const bool dark : {true, false}) {
        ThemeManager::instance()->setIsDark(dark);
        // The theme is applied to the whole application before the dialog is built, so the dialog
        // takes its palette from the start.
        ThemeManager::instance()->applyToApp(qApp);
        ConnectionDialog dialog;
        dialog.setConnectionInfo(sampleProfile());
        dialog.show();
        // Grabbing before the window is exposed could capture a window that is not yet laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *tabs = dialog.findChild<QTabWidget *>("connectionDialogTabs");
        // Pages come from the tab widget itself, so a page added to the dialog is captured without
        // changing this loop.
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            // The file is named after the lower-cased tab title.
            const QString name = "connection-dialog-" + tabs->tabText(page).toLower();
            QVERIFY(dialog.grab().save(screenshotPath(name, dark)));
        }
    }
    // Puts the shared theme manager back to dark after the loop left it light.
    ThemeManager::instance()->setIsDark(true);
}

void tst_ConnectionDialogScreens::qmlWindow()
{
    for (const bool dark : {true, false}) {
        // Each theme gets a new host, which has its own engine and theme manager, so no QML state
        // carries over from the previous pass.
        QmlTestHost host;
        host.themeManager().setIsDark(dark);
        QQmlComponent component(host.engine(), QUrl("qrc:/src/qml/dialogs/ConnectionDialog.qml"));
        // The root object must be a QQuickWindow. Otherwise the cast yields null, and the next
        // line fails with the component's load errors.
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        window->setProperty("initialInfo", connectionEditorMap(sampleProfile()));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QQuickItem *tabBar = QmlTestHost::findItem(window->contentItem(), "connTabBar");
        // Let the fades that filling the window started come to their end.
        QQuickItem *okButton = QmlTestHost::findItem(window->contentItem(), "okButton");
        // QTRY_COMPARE keeps polling until the button reaches this colour, so the screenshots
        // never catch it part-way through its fade.
        QTRY_COMPARE(QmlTestHost::colour(okButton, "background.color"), QColor("#007acc"));
        QQuickItem *sshGroup = QmlTestHost::findItem(window->contentItem(), "sshGroup");
        // The SSH group is waited on as well, because the sample profile has SSH switched on.
        QTRY_COMPARE(sshGroup->opacity(), 1.0);
        // The three pages are fixed in number and are named by their index rather than by a title.
        for (int page = 0; page < 3; ++page) {
            tabBar->setProperty("currentIndex", page);
            const QString name = QStringLiteral("connection-window-%1").arg(page);
            QVERIFY(window->grabWindow().save(screenshotPath(name, dark)));
        }
        // A port out of range, as the user sees it.
        tabBar->setProperty("currentIndex", 0);
        // 99999 lies above 65535, the highest TCP port.
        QmlTestHost::findItem(window->contentItem(), "portField")->setProperty("text", "99999");
        // The expected colour depends on the theme, and the wait lets the change finish before the
        // grab.
        QTRY_COMPARE(QmlTestHost::colour(okButton, "background.color"),
                     QColor(dark ? "#3e3e42" : "#d4d4d4"));
        QVERIFY(window->grabWindow().save(screenshotPath("connection-window-bad-port", dark)));
    }
}

QTEST_MAIN(tst_ConnectionDialogScreens)
#include "tst_ConnectionDialogScreens.moc"
