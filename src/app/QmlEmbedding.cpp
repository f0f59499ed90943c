/*
 * Hosts QML inside the widget program in two ways. openQmlWindow builds a component in the
 * application engine's own root context and returns the object, or null after logging any failure.
 * createQmlWelcomePage instead makes a QQuickWidget with an engine of its own and copies three
 * context properties into it from the application engine. It then wires the page's request signals
 * to the receiver's slots once the view reports Ready.
 */
#include "QmlEmbedding.h"

#include "AppTheme.h"
#include "ThemeManager.h"

#include <QDebug>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWidget>
#include <QWindow>

QObject *openQmlWindow(QQmlApplicationEngine *engine, const QUrl &url, QObject *parent)
{
    if (!engine)
        return nullptr;
    // PreferSynchronous loads the file at once, so a status that is still Loading here is treated
    // as a failure too.
    QQmlComponent component(engine, url, QQmlComponent::PreferSynchronous);
    if (component.status() != QQmlComponent::Ready) {
        qWarning() << "QML component error:" << url << component.errorString();
        return nullptr;
    }
    QObject *object = component.create(engine->rootContext());
    if (!object) {
        qWarning() << "Failed to create QML object:" << url;
        return nullptr;
    }
    // The engine is the fallback owner, so the object never lacks a parent and is deleted with the
    // engine.
    object->setParent(parent ? parent : static_cast<QObject *>(engine));
    if (auto *window = qobject_cast<QWindow *>(object))
        window->show();
    return object;
}

namespace {

void connectWelcomeCommands(QQuickWidget *view, QObject *receiver)
{
    QQuickItem *root = view->rootObject();
    if (!root)
        return;
    // String-based connections are used because these signals are declared in the QML file, not in
    // a C++ class. UniqueConnection keeps a repeated Ready status from linking a command twice.
    QObject::connect(root, SIGNAL(newConnectionRequested()), receiver, SLOT(handleNewConnection()),
                     Qt::UniqueConnection);
    QObject::connect(root, SIGNAL(importConnectionRequested()), receiver,
                     SLOT(handleImportProfiles()), Qt::UniqueConnection);
    QObject::connect(root, SIGNAL(exportConnectionRequested()), receiver,
                     SLOT(handleExportProfiles()), Qt::UniqueConnection);
}

void applyClearColour(QQuickWidget *view)
{
    view->setClearColor(QColor(QString(AppTheme::bgDeep)));
}

} // namespace

QQuickWidget *createQmlWelcomePage(QQmlApplicationEngine *appEngine, QWidget *parent,
                                   QObject *receiver, const QUrl &source)
{
    auto *view = new QQuickWidget(parent);
    view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    applyClearColour(view);
    // The colour is set once now and set again on every theme reload.
    ThemeManager::bindThemeReload(view, [view] { applyClearColour(view); });
    view->engine()->addImportPath(QStringLiteral("qrc:/"));
    // With a null appEngine nothing is copied, and the page gets none of the three properties.
    if (QQmlContext *appContext = appEngine ? appEngine->rootContext() : nullptr) {
        for (const QString &name :
             {QStringLiteral("App"), QStringLiteral("TreeMdl"), QStringLiteral("ThemeMgr")})
            view->rootContext()->setContextProperty(name, appContext->contextProperty(name));
    }
    // The receiver is the context, so these reactions stop once the receiver is gone.
    QObject::connect(view, &QQuickWidget::statusChanged, receiver,
                     [view, receiver](QQuickWidget::Status status) {
                         if (status == QQuickWidget::Ready)
                             connectWelcomeCommands(view, receiver);
                         else if (status == QQuickWidget::Error)
                             qWarning() << "[QML] WelcomeWidget errors:" << view->errors();
                     });
    // A resource URL loads synchronously: the status is final when setSource returns.
    view->setSource(source);
    if (view->status() == QQuickWidget::Ready && view->rootObject())
        return view;
    qWarning() << "[QML] WelcomeWidget failed to load:" << view->errors();
    // The failed view is scheduled for deletion and the caller receives null.
    view->deleteLater();
    return nullptr;
}
