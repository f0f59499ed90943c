#pragma once

#include "AppControllerDouble.h"
#include "ThemeManagerDouble.h"

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QVariant>

#include <memory>

class QObject;
class QQmlEngine;
class QQuickItem;
class QQuickView;
class QQuickWindow;

// An offscreen Qt Quick window whose engine sees the module the way the application's engines do:
// import path "qrc:/" and the context properties "ThemeMgr", "App" and "TreeMdl" (each may be left
// out). "ThemeMgr" and "App" are doubles unless the options hand in the program's own objects;
// "TreeMdl" is set only when one is handed in.
class QmlTestHost final
{
public:
    struct Options
    {
        bool dark = true;
        bool withThemeManager = true;
        bool withApp = true;
        bool withImportPath = true;
        QObject *app = nullptr;
        QObject *themeManager = nullptr;
        QObject *treeModel = nullptr;
    };

    QmlTestHost();
    explicit QmlTestHost(const Options &options);
    ~QmlTestHost();

    QQmlEngine *engine() const;
    QQuickWindow *window() const;
    ThemeManagerDouble &themeManager() { return m_themeManager; }
    AppControllerDouble &app() { return m_app; }

    // Builds an object from QML text that is prefixed with the imports of QtQuick,
    // QtQuick.Controls.Basic, QtQuick.Layouts and Vadrel. Returns null (and prints the errors)
    // when it does not load. The object lives as long as the host.
    QObject *create(const QByteArray &body);
    QString errorsOf(const QByteArray &body);

    // Like create(), and places the item in the window, which is shown with the given size.
    QQuickItem *show(const QByteArray &body, const QSize &windowSize = QSize(400, 300));
    QQuickItem *showUrl(const QUrl &url, const QSize &windowSize);

    // Reads a property through a path of object properties, e.g. "background.border.color".
    static QVariant read(const QObject *object, const char *path);
    static QColor colour(const QObject *object, const char *path);
    static QQuickItem *item(const QObject *object, const char *path);
    // The item named `objectName` in the item tree under `root` (itself included). Searched
    // through child items: the items a Repeater makes have no object parent.
    static QQuickItem *findItem(QQuickItem *root, const QString &objectName);

private:
    bool place(QObject *object, const QSize &windowSize);

    ThemeManagerDouble m_themeManager;
    AppControllerDouble m_app;
    std::unique_ptr<QQuickView> m_view;
};
