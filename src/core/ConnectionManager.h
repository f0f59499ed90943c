#pragma once

#include "ConnectionInfo.h"
#include "ProfileMerge.h"
#include "ResultError.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QStringList>

// One element of a profile file's array as the file holds it, beside the profile read from it.
struct ProfileFileEntry
{
    QJsonValue json;
    ConnectionInfo profile;
};

// What the program's profile file held when it was read.
struct StoredProfiles
{
    enum class State {
        Missing,    // no file, or an empty one
        Read,       // `profiles` are what it holds
        Unreadable, // it cannot be read or deciphered, or is no profile list
    };

    State state = State::Missing;
    QList<ConnectionInfo> profiles;
};

// The connection groups of one copy against the stored group list: `held`, its names in tree
// order, and `base`, what the list held when this copy last read or wrote it.
struct HeldGroupNames
{
    QStringList base;
    QStringList held;
};

// What a save of one copy's change to the profile file and the group list did; when it failed,
// nothing was written.
struct [[nodiscard]] ProfileChangesSave : ResultError
{
    // The profiles the file holds now, and per held profile its index there (-1: another copy
    // deleted or renamed it).
    QList<ConnectionInfo> profiles;
    QList<qsizetype> heldAt;
    // The group list as stored now.
    QStringList groups;
    // The file could not be read, though it could when it was last read here: nothing was
    // written, and a save that knows the file as unreadable copies it aside first.
    bool unreadable = false;
    // The group list could not be read or written: nothing was written.
    bool groupListFailed = false;
};

// The user's connection profiles in the enciphered profile file "connections.json" of the
// application data folder, and profile files at any path for import and export.
//
// File format (shared with every other install, so it must not drift): the profiles as an
// indented JSON array of objects with sorted keys, UTF-8, each byte XORed with the SHA-256 digest
// of the key text (repeating every 32 bytes), written as one line of standard Base64. The key
// text is the caller's password, or the setting "security/profileKey" when there is none.
//
// Every load reads the whole file and every save rewrites it. The members below only report on
// the last save made through this object.
class ConnectionManager final : public QObject
{
    Q_OBJECT

public:
    explicit ConnectionManager(QObject *parent = nullptr);

    // Replace the first stored profile with the same displayName, or add it. False when the
    // profile file could not be written; lastError() says why.
    bool saveConnection(const ConnectionInfo &info);
    // Write the list as the whole profile file.
    bool saveAllConnections(const QList<ConnectionInfo> &list);
    QList<ConnectionInfo> loadConnections();
    // The profile file as it is now, telling a missing file from one that cannot be read.
    [[nodiscard]] StoredProfiles readStoredProfiles();
    // What this copy changed since it read or wrote the file (`held`, its profiles, against
    // `base`, what the file then held) applied to the file as it is now, and its change of the
    // group list applied to the list as it is now, in one step while other copies are kept from
    // saving (mergeProfileChanges and mergeGroupNames say how). Both are written or neither: a
    // list written before the file failed is put back. A file that `base` knows as unreadable
    // is first copied aside and then holds the held profiles; a file that became unreadable
    // since is left alone. A file deleted since is written anew from the held profiles.
    ProfileChangesSave saveChanges(const StoredProfiles &base, const QList<HeldProfile> &held,
                                   const HeldGroupNames &groups);
    // Where the program keeps its profile file.
    static QString profileFilePath();

    // Empty on every failure: missing, unreadable, wrong password, not a JSON array.
    QList<ConnectionInfo> loadFromFile(const QString &path, const QString &password);
    bool saveToFile(const QList<ConnectionInfo> &list, const QString &path,
                    const QString &password);
    // The file's elements in order, for a caller that must judge what each one is before taking
    // it (an import); empty on the same failures as loadFromFile.
    [[nodiscard]] QList<ProfileFileEntry> loadEntriesFromFile(const QString &path,
                                                              const QString &password);
    // Whether a profile object of the file can have a member named `key`.
    static bool isProfileMember(const QString &key);
    // Whether an element of a file's array is a profile: an object with a "displayName" text
    // (its other members are read by name, and any others passed over). The program's own
    // profile file holds nothing else; one that does is not its list of profiles.
    static bool isProfileObject(const QJsonValue &element);
    // Whether the profile file holds the two alike: what it leaves out (a password the user chose
    // not to keep) plays no part.
    static bool sameStoredProfile(const ConnectionInfo &a, const ConnectionInfo &b);

    static QString encrypt(const QString &plainText, const QString &key);
    static QString decrypt(const QString &cipherText, const QString &key);

    // Why the last save failed; empty after a successful one.
    QString lastError() const;
    // An existing profile file that could not be read or deciphered is never overwritten: the
    // save first copies it aside under this path, which callers show the user. Empty when the
    // last save set nothing aside.
    QString setAsideFilePath() const;

private:
    bool writeProfileFile(const QList<ConnectionInfo> &list);
    bool writeFile(const QList<ConnectionInfo> &list, const QString &path, const QString &password);
    bool setAsideUnreadableProfileFile(const QString &path);

    QString m_lastError;
    QString m_setAsideFilePath;
};
