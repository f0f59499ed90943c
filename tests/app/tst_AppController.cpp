/*
 * Tests AppController against a MainWindow: each command must land on the window slot of the same
 * name, and the properties and invokables that QML uses must read and act as expected.
 * RecordingWindow replaces those slots so that a call appends a string to `calls` instead of
 * opening anything. The data-driven test pairs one controller call with the exact list of strings
 * it must leave. QStandardPaths test mode is switched on first, so the profile store and settings
 * written here land in test locations.
 */
#include "AppController.h"
#include "ConnectionManager.h"
#include "MainWindow.h"
#include "ThemeManager.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Stands in for the window's commands: the controller reaches them by name, so slots of the
// same name here are the ones it finds.
class RecordingWindow : public MainWindow
{
    Q_OBJECT

public:
    // Each slot below appends its own name, with any arguments after a colon, so a test compares
    // the whole sequence at once; an empty list means no slot was reached.
    QStringList calls;

public slots:
    void handleNewConnection() { calls << QStringLiteral("handleNewConnection"); }
    void handleNewConnectionWithGroup(const QString &group)
    {
        // The group follows the colon, so the new_connection_in_group row expects
        // handleNewConnectionWithGroup:Prod.
        calls << QStringLiteral("handleNewConnectionWithGroup:") + group;
    }
    void handleNewQuery() { calls << QStringLiteral("handleNewQuery"); }
    void handleNewGroup() { calls << QStringLiteral("handleNewGroup"); }
    void handleImportProfiles() { calls << QStringLiteral("handleImportProfiles"); }
    void handleExportProfiles() { calls << QStringLiteral("handleExportProfiles"); }
    void handleBackupClicked() { calls << QStringLiteral("handleBackupClicked"); }
    void handleFunctionClicked() { calls << QStringLiteral("handleFunctionClicked"); }
    void showAboutDialog() { calls << QStringLiteral("showAboutDialog"); }
    void onNativeContainerGeometryChanged(int x, int y, int w, int h)
    {
        // Arguments are joined in x, y, w, h order: (10, -20, 640, 480) gives
        // onNativeContainerGeometryChanged:10,-20,640,480, which also shows that a negative y
        // passes through unchanged.
        calls << QStringLiteral("onNativeContainerGeometryChanged:%1,%2,%3,%4")
                     .arg(x)
                     .arg(y)
                     .arg(w)
                     .arg(h);
    }
};

using ControllerCall = std::function<void(AppController &)>;

} // namespace

class tst_AppController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowHasTheSlotsReachedByName();
    void commandsReachTheWindow_data();
    void commandsReachTheWindow();
    void createDatabaseReportsThatNothingWasCreated();
    void themeCanBeToggledFromQml();
    void qmlReadsVersionAndCallsInvokables();
    void connectionsListProfilesWithoutSecrets();
};

void tst_AppController::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

// RecordingWindow declares slots with these names itself, so a lookup through it would find them
// even if MainWindow had none. Checking MainWindow::staticMetaObject ties each name to the real
// window's slots.
void tst_AppController::windowHasTheSlotsReachedByName()
{
    const QMetaObject &meta = MainWindow::staticMetaObject;
    const char *signatures[] = {
        "handleNewConnection()",   "handleNewConnectionWithGroup(QString)",
        "handleNewQuery()",        "handleImportProfiles()",
        "handleExportProfiles()",  "handleBackupClicked()",
        "handleFunctionClicked()", "showAboutDialog()",
        "handleNewGroup()",        "onNativeContainerGeometryChanged(int,int,int,int)",
    };
    for (const char *signature : signatures) {
        const int index = meta.indexOfSlot(signature);
        QVERIFY2(index >= 0, signature);
        // The enclosing meta-object must be MainWindow's own, so a slot of that name inherited
        // from a base class does not count.
        QCOMPARE(meta.method(index).enclosingMetaObject(), &MainWindow::staticMetaObject);
    }
}

// The query, backup and function rows pass a connection and database name that the expected
// strings lack, so those slots are reached without arguments. The last row expects an empty list:
// openTable reaches no window slot.
void tst_AppController::commandsReachTheWindow_data()
{
    QTest::addColumn<ControllerCall>("call");
    QTest::addColumn<QStringList>("expected");
    // The lambdas capture these by value, so they still hold their text when the rows run after
    // this function has returned.
    const QString a = QStringLiteral("conn");
    const QString b = QStringLiteral("db");
    QTest::newRow("new_connection")
        << ControllerCall([](AppController &c) { c.requestNewConnection(); })
        << QStringList{QStringLiteral("handleNewConnection")};
    QTest::newRow("new_connection_in_group") << ControllerCall([](AppController &c) {
        c.requestNewConnectionInGroup(QStringLiteral("Prod"));
    }) << QStringList{QStringLiteral("handleNewConnectionWithGroup:Prod")};
    QTest::newRow("new_group") << ControllerCall([](AppController &c) { c.requestNewGroup(); })
                               << QStringList{QStringLiteral("handleNewGroup")};
    QTest::newRow("native_area_geometry") << ControllerCall([](AppController &c) {
        c.onNativeContainerGeometryChanged(10, -20, 640, 480);
    }) << QStringList{QStringLiteral("onNativeContainerGeometryChanged:10,-20,640,480")};
    QTest::newRow("import") << ControllerCall([](AppController &c) { c.requestImportProfiles(); })
                            << QStringList{QStringLiteral("handleImportProfiles")};
    QTest::newRow("export") << ControllerCall([](AppController &c) { c.requestExportProfiles(); })
                            << QStringList{QStringLiteral("handleExportProfiles")};
    QTest::newRow("new_query_ignores_arguments")
        << ControllerCall([a, b](AppController &c) { c.openNewQuery(a, b); })
        << QStringList{QStringLiteral("handleNewQuery")};
    QTest::newRow("backup") << ControllerCall([a, b](AppController &c) { c.openBackup(a, b); })
                            << QStringList{QStringLiteral("handleBackupClicked")};
    QTest::newRow("function") << ControllerCall([a, b](AppController &c) {
        c.openFunctionWizard(a, b);
    }) << QStringList{QStringLiteral("handleFunctionClicked")};
    QTest::newRow("about") << ControllerCall([](AppController &c) { c.showAboutDialog(); })
                           << QStringList{QStringLiteral("showAboutDialog")};
    QTest::newRow("open_table_does_nothing")
        << ControllerCall([a, b](AppController &c) { c.openTable(a, b, QStringLiteral("t")); })
        << QStringList{};
}

void tst_AppController::commandsReachTheWindow()
{
    QFETCH(ControllerCall, call);
    QFETCH(QStringList, expected);
    // A fresh window per row keeps calls from earlier rows out of the comparison.
    RecordingWindow window;
    AppController controller(&window, window.connectionManager());
    call(controller);
    QCOMPARE(window.calls, expected);
}

void tst_AppController::createDatabaseReportsThatNothingWasCreated()
{
    MainWindow window;
    AppController controller(&window, window.connectionManager());
    QCOMPARE(controller.lastError(), QString());
    // Nothing has been connected in a fresh window, so createDatabase must return false.
    // lastError, empty before the call, must then hold a message.
    QVERIFY(!controller.createDatabase(QStringLiteral("conn"), QStringLiteral("newdb"),
                                       QStringLiteral("utf8mb4"),
                                       QStringLiteral("utf8mb4_unicode_ci")));
    QVERIFY(!controller.lastError().isEmpty());
}

void tst_AppController::themeCanBeToggledFromQml()
{
    MainWindow window;
    AppController controller(&window, window.connectionManager());
    // Toggling twice ends on the starting theme, whatever the stored setting was, so the test
    // works from either state. Each toggle must emit themeChanged once on the ThemeManager
    // singleton, which gives a count of two.
    const bool start = controller.themeDark();
    QSignalSpy spy(ThemeManager::instance(), &ThemeManager::themeChanged);
    controller.toggleTheme();
    QCOMPARE(controller.themeDark(), !start);
    controller.toggleTheme();
    QCOMPARE(controller.themeDark(), start);
    QCOMPARE(spy.count(), 2);
}

void tst_AppController::qmlReadsVersionAndCallsInvokables()
{
    MainWindow window;
    AppController controller(&window, window.connectionManager());
    // The spy is created before the QML runs, so the emission from Component.onCompleted is
    // caught.
    QSignalSpy filtered(&controller, &AppController::sidebarFilterChanged);

    QQmlEngine engine;
    // The QML reaches the controller only as the context property App, so appVersion, connections
    // and filterSidebar must all be visible to QML.
    engine.rootContext()->setContextProperty(QStringLiteral("App"), &controller);
    QQmlComponent component(&engine);
    component.setData("import QtQml\n"
                      "QtObject {\n"
                      "    property string version: App.appVersion\n"
                      "    property int profiles: App.connections.length\n"
                      "    Component.onCompleted: App.filterSidebar(\"orders\")\n"
                      "}\n",
                      QUrl());
    // create() returns null when the QML fails to compile or bind, and errorString then gives the
    // reason in the failure message. The object is declared after the engine, so it is deleted
    // before the engine.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    QCOMPARE(object->property("version").toString(), QStringLiteral("1.2.2"));
    // The count QML reads must equal the length of the list the controller returns to C++.
    QCOMPARE(object->property("profiles").toInt(), controller.connections().size());
    // filterSidebar must emit sidebarFilterChanged exactly once, with the filter text as its first
    // argument.
    QCOMPARE(filtered.count(), 1);
    QCOMPARE(filtered.at(0).at(0).toString(), QStringLiteral("orders"));
}

void tst_AppController::connectionsListProfilesWithoutSecrets()
{
    MainWindow window;
    ConnectionInfo first;
    first.displayName = QStringLiteral("Shop");
    first.host = QStringLiteral("db.example");
    first.port = 3307;
    first.username = QStringLiteral("ann");
    first.password = QStringLiteral("secret");
    first.group = QStringLiteral("Prod");
    ConnectionInfo second;
    second.displayName = QStringLiteral("Local");
    second.host = QStringLiteral("127.0.0.1");
    // The two profiles are written through the window's ConnectionManager. Where that store cannot
    // be written, the test is skipped rather than failed.
    if (!window.connectionManager()->saveAllConnections({first, second}))
        QSKIP("the profile store cannot write here");

    AppController controller(&window, window.connectionManager());
    const QVariantList list = controller.connections();
    QCOMPARE(list.size(), 2);
    // Profiles come back in the order they were saved, so index 0 is Shop.
    const QVariantMap shop = list.at(0).toMap();
    // keys() of a QVariantMap is sorted, so this compares the exact key set: the entry has six
    // keys and no password key, although a password was saved.
    QCOMPARE(shop.keys(), (QStringList{QStringLiteral("group"), QStringLiteral("host"),
                                       QStringLiteral("id"), QStringLiteral("name"),
                                       QStringLiteral("port"), QStringLiteral("username")}));
    // The id is the display name.
    QCOMPARE(shop.value(QStringLiteral("id")).toString(), QStringLiteral("Shop"));
    QCOMPARE(shop.value(QStringLiteral("name")).toString(), QStringLiteral("Shop"));
    QCOMPARE(shop.value(QStringLiteral("host")).toString(), QStringLiteral("db.example"));
    QCOMPARE(shop.value(QStringLiteral("port")).toInt(), 3307);
    QCOMPARE(shop.value(QStringLiteral("username")).toString(), QStringLiteral("ann"));
    QCOMPARE(shop.value(QStringLiteral("group")).toString(), QStringLiteral("Prod"));
    // Only the second profile's name is checked; its unset fields are not compared.
    QCOMPARE(list.at(1).toMap().value(QStringLiteral("name")).toString(), QStringLiteral("Local"));
}

QTEST_MAIN(tst_AppController)
#include "tst_AppController.moc"
