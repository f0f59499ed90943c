/*
 * Tests how the main window takes up a QML engine. Handing over the engine swaps the widget
 * welcome page for a QQuickWidget with its own engine and context objects, and a theme-driven
 * clear colour. The central stack then switches between the tabs and that page, and welcome cards
 * reach the window's commands through the scripted prompts. A broken page or an engine without the
 * program's module falls back to widgets. Free functions are checked for loading QML windows, and
 * a slot for placing the central stack over a native container.
 */
#include "AppController.h"
#include "MainWindow.h"
#include "QmlAppWindow.h"
#include "QmlEmbedding.h"
#include "ScriptedAppPrompts.h"
#include "ThemeManager.h"
#include "TreeModel.h"
#include "WelcomeWidget.h"

#include <QDir>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The main window as start-up makes it; the engine is handed to it by each test.
struct App : QmlAppWindow
{
    // The stack's first page is captured before any test calls setQmlEngine, so a test can later
    // see that the widget welcome page was destroyed.
    App()
        : QmlAppWindow(Engine::Unused)
        , widgetPage(stack()->widget(0))
    {}

    // Looked up by object name on every call; null if no child carries that name.
    QStackedWidget *stack() const { return window->findChild<QStackedWidget *>("centralStack"); }
    bool dialogOpen() const { return dialog() != nullptr; }

    // QPointer turns null once the page is deleted, which is how the replacement is detected.
    QPointer<QWidget> widgetPage;
};

// Returns an empty string when the file cannot be opened or fewer bytes than given were written;
// the path only lives as long as the QTemporaryDir.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

} // namespace

class tst_QmlEmbedding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void brokenWelcomePageGivesNoView();
    void unusableEngineGivesWidgetDialog();
    void qmlWelcomePageTakesTheWidgetPagesPlace();
    void cardsReachTheWindowsCommands_data();
    void cardsReachTheWindowsCommands();
    void openQmlWindow();
    void nativeContainerGeometry();
};

void tst_QmlEmbedding::initTestCase()
{
    // Test mode keeps QStandardPaths away from the user's real locations; the dark theme is the
    // starting state the colour checks expect.
    QStandardPaths::setTestModeEnabled(true);
    ThemeManager::instance()->setIsDark(true);
}

void tst_QmlEmbedding::qmlWelcomePageTakesTheWidgetPagesPlace()
{
    App app;
    QVERIFY(qobject_cast<WelcomeWidget *>(app.widgetPage.data()));
    app.window->setQmlEngine(&app.engine);

    auto *page = qobject_cast<QQuickWidget *>(app.stack()->widget(0));
    QVERIFY(page);
    QCOMPARE(app.stack()->count(), 2);
    QCOMPARE(app.stack()->currentWidget(), page);
    QCOMPARE(page->resizeMode(), QQuickWidget::SizeRootObjectToView);
    // The welcome page runs on an engine of its own rather than the one handed to the window.
    QVERIFY(page->engine() != &app.engine);
    QCOMPARE(page->rootContext()->contextProperty("App").value<QObject *>(), app.controller.get());
    QCOMPARE(page->rootContext()->contextProperty("TreeMdl").value<QObject *>(), &app.treeModel);
    QCOMPARE(page->rootContext()->contextProperty("ThemeMgr").value<QObject *>(),
             ThemeManager::instance());
    // The replaced widget page is only gone after deferred deletes are delivered, so they are
    // flushed before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!app.widgetPage);

    // The clear colour follows the theme.
    QCOMPARE(page->quickWindow()->color(), QColor("#121212"));
    // The theme is switched back to dark afterwards so later tests start from the same state.
    ThemeManager::instance()->setIsDark(false);
    QCOMPARE(page->quickWindow()->color(), QColor("#f0f0f0"));
    ThemeManager::instance()->setIsDark(true);

    // With the last tab closed, the QML page is what shows.
    auto *tabs = app.window->findChild<QTabWidget *>("tabWidget");
    tabs->addTab(new QWidget, "tab");
    // updateCentralView is reached by name through the meta-object; with one tab present the tab
    // widget is shown.
    QVERIFY(QMetaObject::invokeMethod(app.window.get(), "updateCentralView"));
    QCOMPARE(app.stack()->currentWidget(), tabs);
    // Deleting the tab's widget removes the tab, leaving none, so the QML page must come back.
    delete tabs->widget(0);
    QVERIFY(QMetaObject::invokeMethod(app.window.get(), "updateCentralView"));
    QCOMPARE(app.stack()->currentWidget(), page);
}

void tst_QmlEmbedding::cardsReachTheWindowsCommands_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("prompt");
    // An empty prompt means the card opens a dialog; otherwise it is the single "kind|title|text"
    // entry the prompts must log.
    QTest::newRow("new") << "newConnectionCard" << QString();
    QTest::newRow("import") << "importConnectionsCard"
                            << "getOpenFileName|Import Profiles";
    QTest::newRow("export") << "exportConnectionsCard"
                            << "warning|Export|No profiles to export.";
}

void tst_QmlEmbedding::cardsReachTheWindowsCommands()
{
    QFETCH(QString, card);
    QFETCH(QString, prompt);

    App app;
    app.window->setQmlEngine(&app.engine);
    app.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(app.window.get()));
    auto *page = qobject_cast<QQuickWidget *>(app.stack()->currentWidget());
    QVERIFY(page);
    auto *cardItem = page->rootObject()->findChild<QQuickItem *>(card);
    QVERIFY(cardItem);
    // The card's centre is mapped to scene coordinates, which the click uses as the widget
    // position since the root object fills the view.
    const QPointF centre =
        cardItem->mapToScene(QPointF(cardItem->width() / 2, cardItem->height() / 2));

    QTest::mouseClick(page, Qt::LeftButton, {}, centre.toPoint());
    if (prompt.isEmpty()) {
        QVERIFY(app.dialogOpen());
    } else {
        QCOMPARE(app.prompts->log, QStringList{prompt});
        QVERIFY(!app.dialogOpen());
    }
    // No row may run the widget connection editor.
    QCOMPARE(app.prompts->editorRuns, 0);
}

// A welcome page that does not load leaves no view behind; the window then keeps its widget
// page.
void tst_QmlEmbedding::brokenWelcomePageGivesNoView()
{
    QTemporaryDir dir;
    const QString broken = writeFile(dir, "Broken.qml", "import QtQuick\nItem { width: }\n");
    QQmlApplicationEngine engine;
    QWidget parent;
    QObject receiver;

    // ignoreMessage makes the test fail if these two warnings do not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[QML\\] WelcomeWidget errors:"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^\\[QML\\] WelcomeWidget failed to load:"));
    QVERIFY(!createQmlWelcomePage(&engine, &parent, &receiver, QUrl::fromLocalFile(broken)));
    // A view scheduled for deletion would still be a child until deferred deletes run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(parent.findChildren<QQuickWidget *>().isEmpty());
}

// An application engine that cannot import the program's QML module: the QML connection
// window cannot be made, so New Connection opens the widget dialog.
void tst_QmlEmbedding::unusableEngineGivesWidgetDialog()
{
    App app;
    QQmlApplicationEngine bare;
    // A bare QQmlApplicationEngine cannot import the program's QML module, so the window must fall
    // back.
    app.window->setQmlEngine(&bare);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^QML component error:"));
    QVERIFY(QMetaObject::invokeMethod(app.window.get(), "handleNewConnection"));
    // The fallback runs the widget editor exactly once and leaves no QML dialog open.
    QCOMPARE(app.prompts->editorRuns, 1);
    QVERIFY(!app.dialogOpen());
}

void tst_QmlEmbedding::openQmlWindow()
{
    QTemporaryDir dir;
    const QString item = writeFile(dir, "Item.qml", "import QtQuick\nItem { width: 10 }\n");
    const QString broken = writeFile(dir, "Broken.qml", "import QtQuick\nItem { width: }\n");
    const QString window = writeFile(dir, "Window.qml", "import QtQuick\nWindow { }\n");
    QQmlApplicationEngine engine;
    QObject parent;

    // Any warning fails the test from here until the one ignoreMessage expected below.
    QTest::failOnWarning(QRegularExpression(".*"));
    // Without an engine nothing is made.
    QVERIFY(!::openQmlWindow(nullptr, QUrl::fromLocalFile(item), &parent));

    // A root that is no window is made and handed over, but not shown.
    std::unique_ptr<QObject> made(::openQmlWindow(&engine, QUrl::fromLocalFile(item), &parent));
    QVERIFY(qobject_cast<QQuickItem *>(made.get()));
    QCOMPARE(made->parent(), &parent);
    // With no parent given, the engine becomes the object's parent.
    made.reset(::openQmlWindow(&engine, QUrl::fromLocalFile(item), nullptr));
    QCOMPARE(made->parent(), &engine);

    made.reset(::openQmlWindow(&engine, QUrl::fromLocalFile(window), &parent));
    QVERIFY(qobject_cast<QWindow *>(made.get())->isVisible());
    // The window is destroyed before the broken file is loaded.
    made.reset();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^QML component error:"));
    QVERIFY(!::openQmlWindow(&engine, QUrl::fromLocalFile(broken), &parent));
}

void tst_QmlEmbedding::nativeContainerGeometry()
{
    App app;
    // The slot's four ints are x, y, width and height; the stack takes exactly that rectangle.
    QVERIFY(QMetaObject::invokeMethod(app.window.get(), "onNativeContainerGeometryChanged",
                                      Q_ARG(int, 10), Q_ARG(int, 20), Q_ARG(int, 300),
                                      Q_ARG(int, 200)));
    QCOMPARE(app.stack()->geometry(), QRect(10, 20, 300, 200));
}

QTEST_MAIN(tst_QmlEmbedding)
#include "tst_QmlEmbedding.moc"
