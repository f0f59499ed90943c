#pragma once

#include "TreeModel.h"

#include <QQmlApplicationEngine>
#include <QString>

#include <memory>

class AppController;
class MainWindow;
class QQuickWindow;
class QTreeWidget;
class QTreeWidgetItem;
class ScriptedAppPrompts;

// The main window as start-up makes it, with the application's QML engine and the objects its
// QML windows reach; the window's own questions go to a ScriptedAppPrompts. Profiles are stored
// before it is made.
class QmlAppWindow
{
public:
    enum class Engine { Unused, Used }; // whether the window opens its windows in the engine

    explicit QmlAppWindow(Engine engineUse);
    ~QmlAppWindow();
    QmlAppWindow(const QmlAppWindow &) = delete;
    QmlAppWindow &operator=(const QmlAppWindow &) = delete;

    QQmlApplicationEngine engine; // outlives the window, as in the program
    TreeModel treeModel;
    ScriptedAppPrompts *prompts = nullptr; // owned by the window
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<AppController> controller;

    QTreeWidget *tree() const;
    // The first item with this text anywhere in the tree.
    QTreeWidgetItem *item(const QString &text) const;
    QString status() const;
    // The QML window that is open, or null.
    QQuickWindow *dialog() const;
    // The open window's item of that object name, and a click on it.
    QObject *field(const char *name) const;
    void press(const char *button) const;
};
