#include "NewDatabaseHelper.h"

#include "QmlEmbedding.h"
#include "TreeBrowser.h"

#include "NewDatabasePreview.h"
#include "NewDatabaseSql.h"

#include "DatabaseBridge.h"
#include "UserPrompts.h"
#include "WhenFinished.h"

#include <QQuickWindow>
#include <QStatusBar>

bool NewDatabaseHelper::open(const Parts &parts, QQmlApplicationEngine *engine,
                             DatabaseBridge *bridge, QTreeWidgetItem *connectionItem)
{
    QObject *qmlWindow = openQmlWindow(
        engine, QUrl(QStringLiteral("qrc:/src/qml/dialogs/NewDatabaseDialog.qml")), parts.window);
    if (!qmlWindow)
        return false;
    qmlWindow->setProperty("statementSource",
                           QVariant::fromValue<QObject *>(new NewDatabasePreview(qmlWindow)));
    auto *helper = new NewDatabaseHelper(parts, qmlWindow, bridge, connectionItem);
    connect(qmlWindow, SIGNAL(accepted(QString, QString, QString, QString)), helper,
            SLOT(onAccepted(QString, QString, QString, QString)));
    connect(qmlWindow, SIGNAL(rejected()), helper, SLOT(onRejected()));
    return true;
}

NewDatabaseHelper::NewDatabaseHelper(const Parts &parts, QObject *qmlWindow, DatabaseBridge *bridge,
                                     QTreeWidgetItem *connectionItem)
    : QObject(parts.window)
    , m_parts(parts)
    , qmlWindow(qmlWindow)
    , session(parts.sessions->ticket(connectionItem))
{
    // The session names the bridge; one that is not the connection's own is no session.
    if (m_parts.sessions->currentBridge(session) != bridge)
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
    DatabaseBridge *bridge = m_parts.sessions->currentBridge(session);
    if (!bridge) {
        finishCreate(name, StatusResult{QStringLiteral("Not connected")});
        return;
    }
    // No parameters: the text goes to the server as it is.
    whenFinished(this, bridge->executeUpdateResult(sql, {}),
                 [this, name](const StatusResult &result) { finishCreate(name, result); });
}

void NewDatabaseHelper::finishCreate(const QString &name, const StatusResult &result)
{
    if (result.ok()) {
        m_parts.statusBar->showMessage(QStringLiteral("Database created: ") + name);
        m_parts.browser->refreshDatabases(session, QStringLiteral("Databases refreshed."));
    } else {
        UserPrompts::instance().critical(m_parts.window, QStringLiteral("Error"),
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
