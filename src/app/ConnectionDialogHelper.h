#pragma once

#include "ConnectionProfileUpdater.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>

class ConnectionProfiles;
class QQmlApplicationEngine;
class QStatusBar;
class QTreeWidgetItem;
class QWidget;

// The controller of one QML connection window: adds the profile the window returns as a new
// connection, or writes it over the profile of the connection item it was opened on. Window and
// controller are deleted together once the window is answered or closed.
class ConnectionDialogHelper final : public QObject
{
    Q_OBJECT

public:
    // What the controller works with: the profiles of the connection tree and the two commands
    // that change them. Each command saves every profile and tells the user when that fails.
    struct Parts
    {
        // Parents the QML window and the controller.
        QWidget *window = nullptr;
        QStatusBar *statusBar = nullptr;
        const ConnectionProfiles *profiles = nullptr;
        std::function<ProfileChange(const ConnectionInfo &info)> addProfile;
        std::function<ProfileChange(QTreeWidgetItem *item, const ConnectionInfo &info)>
            updateProfile;
    };

    // Opens the QML connection window on `engine`, filled from `initialInfo` when it is not
    // empty, with a controller for it. `editedItem` is the connection item whose profile the
    // window edits, null for a new profile. False when the window cannot be created.
    static bool open(const Parts &parts, QQmlApplicationEngine *engine, QTreeWidgetItem *editedItem,
                     const QVariantMap &initialInfo);

    // The parent is the parts' window. A window closed from its title bar counts as cancelled.
    ConnectionDialogHelper(Parts parts, QObject *qmlWindow, QTreeWidgetItem *editedItem);

public slots:
    void onAccepted(const QVariant &infoVar);
    void onRejected();

private:
    void finish();

    const Parts m_parts;
    QPointer<QObject> qmlWindow;
    // Found by item, never by name: names may repeat. The name it had when the window opened
    // tells whether the item is still that connection: one deleted meanwhile (or a tree built
    // anew) may have left its address to another.
    QTreeWidgetItem *editedItem;
    QString editedName;
    // The edited profile as the window shows it; what the user did not change of it is written
    // back as it is, so it is never older than what the profile file holds.
    ConnectionInfo shown;
    bool finished = false;
};
