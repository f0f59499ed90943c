#pragma once

#include <QUrl>

class QObject;
class QQmlApplicationEngine;
class QQuickWidget;
class QWidget;

inline const QUrl qmlWelcomePageUrl{QStringLiteral("qrc:/src/qml/WelcomeWidget.qml")};

// Creates the QML object at `url` in the root context of `engine` (so it sees "App", "TreeMdl"
// and "ThemeMgr"), gives it `parent` (the engine when null) and shows it when it is a window.
// Null for a null engine, or when the file does not load or yields no object (the reason goes to
// the debug log); callers then use their widget form.
QObject *openQmlWindow(QQmlApplicationEngine *engine, const QUrl &url, QObject *parent);

// The QML welcome page (the file at `source`) in a view of its own engine (a child of `parent`)
// that sees what `appEngine` offers: the import path "qrc:/" and the context properties "App",
// "TreeMdl" and "ThemeMgr". Its clear colour follows the theme. The page's three commands reach the
// slots handleNewConnection(), handleImportProfiles() and handleExportProfiles() of `receiver`.
// Null when the page does not load (the reason goes to the debug log).
QQuickWidget *createQmlWelcomePage(QQmlApplicationEngine *appEngine, QWidget *parent,
                                   QObject *receiver, const QUrl &source = qmlWelcomePageUrl);
