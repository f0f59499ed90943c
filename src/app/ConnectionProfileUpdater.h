#pragma once

#include "ConnectionInfo.h"
#include "ProfileFileSync.h"

#include <QList>
#include <QString>

#include <optional>

class ConnectionProfiles;
class QTreeWidget;
class QTreeWidgetItem;

// What became of a profile that a connection editor returned.
struct ProfileChange
{
    enum class Status {
        Saved,
        // The profile file could not be written (`save` says why); the tree and the profiles
        // are as they were.
        NotSaved,
        // The edited connection is not in the tree any more; nothing was changed.
        NoSuchConnection,
        // The profile names a group that this copy showed and another copy renamed or deleted
        // since; the user was told, and nothing was changed.
        GroupGone,
    };

    Status status = Status::NoSuchConnection;
    // The name the profile was saved under: a name that another profile has gets a number.
    QString displayName;
    QTreeWidgetItem *item = nullptr;
    ProfileSave save;
    // After an edit that could not be saved: the connection's profile as the file now holds it
    // (another copy may have changed it meanwhile); nothing when the connection is gone from the
    // file, deleted or renamed in another copy.
    std::optional<ConnectionInfo> storedNow;
};

// What a connection editor does once it handed over an edit.
enum class EditorNext {
    Close,       // the edit was saved, or the connection is gone from the file
    KeepEntered, // not saved: the editor stays with what the user entered (another group can
                 // be chosen for one that is gone)
    ShowStored,  // not saved, and the profile changed in another copy: the editor shows it as
                 // it is now, so that the next OK writes nothing the user was not shown
};

// What follows `change`, the outcome of an edit made in an editor that showed `shown`; with
// ShowStored, `shown` becomes the profile as the file now holds it.
EditorNext editorNextAfter(const ProfileChange &change, ConnectionInfo &shown);

// Adds and changes the profiles of the connection tree so that the tree, the profiles and the
// profile file agree: a change is made in the tree, the tree's profiles are saved (with what other
// copies of the program saved meanwhile), and when that fails the change is taken back.
class ConnectionProfileUpdater final
{
public:
    ConnectionProfileUpdater(ConnectionProfiles &profiles, ProfileFileSync &file);

    // A new connection item at the end of the profile's group (made when missing) or of the
    // top level. The name it is saved under is free in the file too.
    [[nodiscard]] ProfileChange add(const ConnectionInfo &info);

    // New connection items for the profiles, in their order, each under a name no other profile
    // has (numbered as add() does), and one write of the whole list. When the write fails,
    // none of them is added. `displayName` and `item` of the result stay empty.
    [[nodiscard]] ProfileChange addAll(const QList<ConnectionInfo> &infos);

    // Replaces the profile of the connection item `item`. A changed group moves the item with
    // its children; it stays the same item, so whatever refers to it (open connections, tabs)
    // still does. Nothing for a connection whose profile another copy deleted.
    [[nodiscard]] ProfileChange update(QTreeWidgetItem *item, const ConnectionInfo &info);

private:
    ConnectionProfiles &m_profiles;
    ProfileFileSync &m_file;
    QTreeWidget *m_tree;
};
