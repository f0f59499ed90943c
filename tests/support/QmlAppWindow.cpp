/*
 * Builds the main window and its controller as start-up does, exposes the controller, the tree
 * model and the theme manager to the QML engine, and offers lookups into the widget tree and the
 * open QML window. The prompts object stays reachable through a raw pointer after the window takes
 * ownership of it.
 */
#include "QmlAppWindow.h"

#include "QmlTestHost.h"
#include "ScriptedAppPrompts.h"

#include "AppController.h"
#include "MainWindow.h"
#include "ThemeManager.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

QmlAppWindow::QmlAppWindow(Engine engineUse)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto scripted = std::make_unique<ScriptedAppPrompts>();
    prompts = scripted.get();
    // The raw pointer was taken before the move and stays valid while the window lives.
    window = std::make_unique<MainWindow>(std::move(scripted));
    controller = std::make_unique<AppController>(window.get(), window->connectionManager());
    engine.rootContext()->setContextProperty(QStringLiteral("App"), controller.get());
    engine.rootContext()->setContextProperty(QStringLiteral("TreeMdl"), &treeModel);
    engine.rootContext()->setContextProperty(QStringLiteral("ThemeMgr"), ThemeManager::instance());
    // With Engine::Unused the engine is set up but never handed to the window.
    if (engineUse == Engine::Used)
        window->setQmlEngine(&engine);
}

QmlAppWindow::~QmlAppWindow() = default;

QTreeWidget *QmlAppWindow::tree() const
{
    return window->findChild<QTreeWidget *>(QStringLiteral("connectionTree"));
}

QTreeWidgetItem *QmlAppWindow::item(const QString &text) const
{
    // value(0) gives null when nothing matches.
    return tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
}

QString QmlAppWindow::status() const
{
    return window->statusBar()->currentMessage();
}

QQuickWindow *QmlAppWindow::dialog() const
{
    // Returns the first visible one in findChildren order, skipping hidden windows left from
    // earlier dialogs.
    const QList<QQuickWindow *> windows = window->findChildren<QQuickWindow *>();
    for (QQuickWindow *candidate : windows) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

QObject *QmlAppWindow::field(const char *name) const
{
    // Precondition: a QML window is open.
    return QmlTestHost::findItem(dialog()->contentItem(), QString::fromLatin1(name));
}

void QmlAppWindow::press(const char *button) const
{
    // Fails the running test when the item is not found or has no clicked method.
    QVERIFY(QMetaObject::invokeMethod(field(button), "clicked"));
}
