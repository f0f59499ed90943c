#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ConnectionProfiles;
class ConnectionSessions;
class ProfileFileSync;
class TabArea;
class DatabaseBridge;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// The commands of the connection groups: New Group, Rename Group with the name typed in place,
// and Delete Group. Each is one save of the profiles and the group list: when that fails, every
// part of the change is taken back, the tree shows what is stored and the user is told once.
// Each first reads what other copies of the program stored, and acts on the groups as they are
// now: it says that a group is gone, refuses a name that a stored group has, and makes a new
// group under a name that is free there.
class GroupCommands final
{
public:
    struct Parts
    {
        // Parents the questions and messages.
        QWidget *dialogParent = nullptr;
        ConnectionProfiles *profiles = nullptr;
        ProfileFileSync *file = nullptr;
        TabArea *tabs = nullptr;
        // The open connections of the groups' members: their work ends with them, whichever tab
        // sent it.
        const ConnectionSessions *sessions = nullptr;
        // The status bar, without a time-out.
        std::function<void(const QString &message)> showStatus;
        // Saves the profiles and groups but those of the connection items in `leaving`. When
        // that fails: runs `takeBack`, shows what is stored, tells the user, and gives false.
        std::function<bool(const std::function<void()> &takeBack,
                           const QList<QTreeWidgetItem *> &leaving)>
            store;
    };

    explicit GroupCommands(Parts parts);

    // A group named "New Group" (or "New Group 2", ...), saved, with its name editor open.
    void newGroup();
    // Opens the name editor of the group; the typed name comes to nameChanged.
    void renameGroup(QTreeWidgetItem *groupItem);
    // A group item's name was edited in place: checks and saves it, or puts the old one back.
    void nameChanged(QTreeWidgetItem *typedInto);
    // Deletes the group with its connections, their sessions and tabs, once the user agreed.
    void deleteGroup(QTreeWidgetItem *groupItem);

private:
    QTreeWidget *tree() const;
    // The group item named `name` after what other copies stored is shown; null (and the user
    // is told, the box titled `command`) when it is gone.
    QTreeWidgetItem *groupAsStored(const QString &name, const QString &command) const;
    // Why the group item's group, `previous`, may not be called `name`: an empty name, one
    // that another group has here or in what is stored now, or a group that another copy
    // renamed or deleted meanwhile (`showStored`: the tree is to show what is stored).
    struct NameRefusal
    {
        QString title;
        QString text;
        bool showStored = false;
    };
    std::optional<NameRefusal> nameRefusal(const QTreeWidgetItem *groupItem,
                                           const QString &previous, const QString &name) const;
    void restoreName(QTreeWidgetItem *groupItem) const;
    // The tabs of the group's connections, and its open connections.
    QList<QWidget *> tabsOf(const QTreeWidgetItem *groupItem) const;
    QList<const DatabaseBridge *> connectionsOf(const QTreeWidgetItem *groupItem) const;

    Parts m_parts;
};
