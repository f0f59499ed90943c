#pragma once

#include "ConnectionSessions.h"

#include <QObject>
#include <QPointer>

class DatabaseBridge;
class QQmlApplicationEngine;
class QStatusBar;
class QTreeWidgetItem;
class QWidget;
class TreeBrowser;
struct StatusResult;

// Creates a database on an open connection for the New Database window (or, without a window,
// for the widget dialog's answer), then lists the connection's databases again into the tree.
// The statement runs off the GUI thread; the outcome goes to the status bar or into an error
// box. Deletes its window and itself when done; a window closed from its title bar counts as
// cancelled.
class NewDatabaseHelper final : public QObject
{
    Q_OBJECT

public:
    // What the controller works with: the connections' sessions, the tree's listings and the
    // status bar.
    struct Parts
    {
        // Parents the QML window, the error box and the controller.
        QWidget *window = nullptr;
        QStatusBar *statusBar = nullptr;
        const ConnectionSessions *sessions = nullptr;
        TreeBrowser *browser = nullptr;
    };

    // Opens the QML New Database window on `engine` for the open connection of `connectionItem`,
    // with a controller for it. False when the window cannot be created.
    static bool open(const Parts &parts, QQmlApplicationEngine *engine, DatabaseBridge *bridge,
                     QTreeWidgetItem *connectionItem);

    // The parent is the parts' window; `qmlWindow` may be null (the widget dialog's path).
    NewDatabaseHelper(const Parts &parts, QObject *qmlWindow, DatabaseBridge *bridge,
                      QTreeWidgetItem *connectionItem);

    // Runs `sql`, which creates the database `name`, and reports as the window's OK does.
    void create(const QString &name, const QString &sql);

public slots:
    // Builds the statement from the name and the offered character set and collation, the
    // same text the window's preview showed, and runs it.
    void onAccepted(const QString &name, const QString &charset, const QString &collation,
                    const QString &sql);
    void onRejected();

private:
    void finishCreate(const QString &name, const StatusResult &result);
    void closeWindow();

    const Parts m_parts;
    QPointer<QObject> qmlWindow;
    // The connection's session when the dialog opened: the statement runs only while it lasts,
    // and the tree is touched only then.
    SessionTicket session;
    bool answered = false;
};
