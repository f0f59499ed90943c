#include "NewDatabaseHelper.h"

#include "MainWindow.h"
#include "QmlEmbedding.h"

#include "NewDatabasePreview.h"
#include "NewDatabaseSql.h"

#include "DatabaseBridge.h"
#include "UserPrompts.h"

#include <QFutureWatcher>
#include <QQuickWindow>
#include <QStatusBar>

bool NewDatabaseHelper::open(MainWindow *window, QQmlApplicationEngine *engine,
                             DatabaseBridge *bridge, QTreeWidgetItem *connectionItem)
{
    QObject *qmlWindow = openQmlWindow(
        engine, QUrl(QStringLiteral("qrc:/src/qml/dialogs/NewDatabaseDialog.qml")), window);
    if (!qmlWindow)
        return false;
    qmlWindow->setProperty("statementSource",
                           QVariant::fromValue<QObject *>(new NewDatabasePreview(qmlWindow)));
    auto *helper = new NewDatabaseHelper(window, qmlWindow, bridge, connectionItem);
    connect(qmlWindow, SIGNAL(accepted(QString, QString, QString, QString)), helper,
            SLOT(onAccepted(QString, QString, QString, QString)));
    connect(qmlWindow, SIGNAL(rejected()), helper, SLOT(onRejected()));
    return true;
}

NewDatabaseHelper::NewDatabaseHelper(MainWindow *window, QObject *qmlWindow, DatabaseBridge *bridge,
                                     QTreeWidgetItem *connectionItem)
    : QObject(window)
    , mainWindow(window)
    , qmlWindow(qmlWindow)
    , session(window->connectionSession(connectionItem))
{
    // The session names the bridge; one that is not the connection's own is no session.
    if (window->sessionBridge(session) != bridge)
        session = {};
    // OK and Cancel close the window after their signal, when the answer is already in hand.
    // (By name: the signal's argument type is private to Qt Quick.)
    if (qobject_cast<QQuickWindow *>(qmlWindow))
        connect(qmlWindow, SIGNAL(closing(QQuickCloseEvent *)), this, SLOT(onRejected()));
}

void NewDatabaseHelper::onAccepted(const QString &name, const QString &charset,
                                   const QString &collation, const QString &)
{
    if (answered)
        return;
    // The window's text is not run: the statement is built here from checked parts.
    if (name.isEmpty() || !isOfferedCharsetChoice(charset, collation)) {
        onRejected();
        return;
    }
    create(name, newDatabaseStatement(name, charset, collation, StatementLayout::Lines));
}

void NewDatabaseHelper::onRejected()
{
    if (answered)
        return;
    answered = true;
    closeWindow();
    deleteLater();
}

void NewDatabaseHelper::create(const QString &name, const QString &sql)
{
    answered = true;
    closeWindow();
    DatabaseBridge *bridge = mainWindow->sessionBridge(session);
    if (!bridge) {
        finishCreate(name, StatusResult{QStringLiteral("Not connected")});
        return;
    }
    auto *watcher = new QFutureWatcher<StatusResult>(this);
    connect(watcher, &QFutureWatcher<StatusResult>::finished, this,
            [this, watcher, name] { finishCreate(name, watcher->result()); });
    // No parameters: the text goes to the server as it is.
    watcher->setFuture(bridge->executeUpdateResult(sql, {}));
}

void NewDatabaseHelper::finishCreate(const QString &name, const StatusResult &result)
{
    if (result.ok()) {
        mainWindow->statusBar()->showMessage(QStringLiteral("Database created: ") + name);
        mainWindow->refreshDatabaseItems(session, QStringLiteral("Databases refreshed."));
    } else {
        UserPrompts::instance().critical(mainWindow, QStringLiteral("Error"),
                                         QStringLiteral("Failed to create database: ") +
                                             result.error);
    }
    deleteLater();
}

void NewDatabaseHelper::closeWindow()
{
    if (qmlWindow)
        qmlWindow->deleteLater();
}
