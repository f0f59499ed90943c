/*
 * Stores the profile list as a JSON array encoded by encrypt(), with a key taken from the given
 * password, the security/profileKey setting, or the built-in text. A read sorts the file into
 * missing, unreadable or profiles; the program's own file also counts as unreadable when any
 * element is not a profile object. Before the program's own file is written, an unreadable one is
 * copied aside, and then the whole file is replaced with owner-only permissions. saveChanges also
 * locks the file, reads it again, merges the held edits and keeps the stored group list in step.
 * If the profile write fails, saveChanges puts the old group list back.
 */
#include "ConnectionManager.h"

#include "ProfileStoreLock.h"
#include "SaveFileCommit.h"
#include "StoredGroupList.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// This is the key text used when no password is given and the setting is missing or empty.
constexpr auto kBuiltInKeyText = "Vadrel_Common_Spice_1987";
// Owner read and write for files. The folder also needs owner execute so that the owner can enter
// it.
constexpr QFileDevice::Permissions kOwnerOnlyFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The folder also holds backups; profiles and backups are nobody else's business.
QString getConnectionFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!QFileInfo::exists(folder))
        QDir().mkpath(folder);
    // The folder's permissions are reset to owner-only on every call, even when the folder already
    // existed.
    QFile::setPermissions(folder, kOwnerOnlyFolder);
    return folder + QStringLiteral("/connections.json");
}

QString keyTextFor(const QString &password)
{
    // A non-empty password is the key itself; without one, the key comes from the setting.
    if (!password.isEmpty())
        return password;
    const QString key =
        QSettings(QStringLiteral("Vadrel"), QStringLiteral("Vadrel"))
            .value(QStringLiteral("security/profileKey"), QString::fromLatin1(kBuiltInKeyText))
            .toString();
    // A setting that is present but empty falls back to the built-in text as well.
    return key.isEmpty() ? QString::fromLatin1(kBuiltInKeyText) : key;
}

QByteArray xorWithKeyPad(QByteArray bytes, const QString &key)
{
    // The pad is the 32-byte SHA-256 of the key's UTF-8, and byte i is XORed with pad[i % 32], so
    // applying the same call twice restores the input; for example, byte 40 uses pad byte 8.
    const QByteArray pad = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ pad[i % pad.size()]);
    return bytes;
}

// The members every install writes, and "savePassword", written only for profiles whose secrets
// stay off disk.
constexpr QLatin1String kProfileMembers[] = {
    QLatin1String("displayName"),  QLatin1String("host"),          QLatin1String("port"),
    QLatin1String("username"),     QLatin1String("password"),      QLatin1String("defaultDatabase"),
    QLatin1String("group"),        QLatin1String("useSsh"),        QLatin1String("sshHost"),
    QLatin1String("sshPort"),      QLatin1String("sshUser"),       QLatin1String("sshPassword"),
    QLatin1String("sshKeyPath"),   QLatin1String("sshAuthMethod"), QLatin1String("sshPassphrase"),
    QLatin1String("useHttp"),      QLatin1String("httpUrl"),       QLatin1String("httpUseBase64"),
    QLatin1String("savePassword"),
};

QString stringMember(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    // A missing member, or one of another JSON type, reads as an empty string.
    return value.isString() ? value.toString() : QString();
}

bool boolMember(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    // Only a JSON true gives true; the string "true" or the number 1 give false.
    return value.isBool() && value.toBool();
}

int portMember(const QJsonObject &object, QLatin1String key, int fallback)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return fallback;
    // For example, 3306 gives 3306, while 3306.5 or 1e12 give the fallback; a string such as
    // "3306" already failed the isDouble check above.
    const double number = value.toDouble();
    if (number != std::floor(number) || number < std::numeric_limits<int>::min() ||
        number > std::numeric_limits<int>::max())
        return fallback;
    return int(number);
}

ConnectionInfo profileFromJson(const QJsonObject &object)
{
    ConnectionInfo info;
    info.displayName = stringMember(object, QLatin1String("displayName"));
    info.host = stringMember(object, QLatin1String("host"));
    info.port = portMember(object, QLatin1String("port"), 3306);
    info.username = stringMember(object, QLatin1String("username"));
    info.password = stringMember(object, QLatin1String("password"));
    info.database = stringMember(object, QLatin1String("defaultDatabase"));
    info.group = stringMember(object, QLatin1String("group"));
    info.useSsh = boolMember(object, QLatin1String("useSsh"));
    info.sshHost = stringMember(object, QLatin1String("sshHost"));
    info.sshPort = portMember(object, QLatin1String("sshPort"), 22);
    info.sshUser = stringMember(object, QLatin1String("sshUser"));
    info.sshPassword = stringMember(object, QLatin1String("sshPassword"));
    info.sshKeyPath = stringMember(object, QLatin1String("sshKeyPath"));
    info.sshAuthMethod = stringMember(object, QLatin1String("sshAuthMethod"));
    info.sshPassphrase = stringMember(object, QLatin1String("sshPassphrase"));
    info.useHttp = boolMember(object, QLatin1String("useHttp"));
    info.httpUrl = stringMember(object, QLatin1String("httpUrl"));
    info.httpUseBase64 = boolMember(object, QLatin1String("httpUseBase64"));
    const QJsonValue savePassword = object.value(QLatin1String("savePassword"));
    // Only an explicit false turns this off; a missing member, or one of another type, keeps the
    // default true.
    info.savePassword = !(savePassword.isBool() && !savePassword.toBool());
    return info;
}

// Profiles whose secrets the user chose not to keep carry "savePassword": false and no secret
// members; every other profile has exactly the members other installs expect.
QJsonObject profileToJson(const ConnectionInfo &info)
{
    QJsonObject object;
    object.insert(QLatin1String("displayName"), info.displayName);
    object.insert(QLatin1String("host"), info.host);
    object.insert(QLatin1String("port"), info.port);
    object.insert(QLatin1String("username"), info.username);
    object.insert(QLatin1String("defaultDatabase"), info.database);
    object.insert(QLatin1String("group"), info.group);
    object.insert(QLatin1String("useSsh"), info.useSsh);
    object.insert(QLatin1String("sshHost"), info.sshHost);
    object.insert(QLatin1String("sshPort"), info.sshPort);
    object.insert(QLatin1String("sshUser"), info.sshUser);
    object.insert(QLatin1String("sshKeyPath"), info.sshKeyPath);
    object.insert(QLatin1String("sshAuthMethod"), info.sshAuthMethod);
    object.insert(QLatin1String("useHttp"), info.useHttp);
    object.insert(QLatin1String("httpUrl"), info.httpUrl);
    object.insert(QLatin1String("httpUseBase64"), info.httpUseBase64);
    // When the secrets are not saved, the three secret members are left out entirely, and
    // "savePassword": false is the only marker.
    if (info.savePassword) {
        object.insert(QLatin1String("password"), info.password);
        object.insert(QLatin1String("sshPassword"), info.sshPassword);
        object.insert(QLatin1String("sshPassphrase"), info.sshPassphrase);
    } else {
        object.insert(QLatin1String("savePassword"), false);
    }
    return object;
}

enum class FileContent { Nothing, Profiles, Unreadable };

struct ProfileFileRead
{
    // Nothing means the file is missing or empty; Unreadable means it could not be opened, decoded
    // or parsed as an array.
    FileContent content = FileContent::Nothing;
    QList<ProfileFileEntry> entries;
};

ProfileFileRead readProfileFile(const QString &path, const QString &password)
{
    ProfileFileRead read;
    if (!QFileInfo::exists(path))
        return read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        read.content = FileContent::Unreadable;
        return read;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    // An empty file counts as Nothing, just like a missing one.
    if (bytes.isEmpty())
        return read;

    // A file can be plain JSON only when no password is given, and it is recognised by its first
    // byte. For example, a file starting with "[" read without a password is parsed as it is; the
    // same file read with a password goes through decrypt.
    const bool plainJson = password.isEmpty() && (bytes.front() == '{' || bytes.front() == '[');
    const QByteArray json =
        plainJson
            ? bytes
            : ConnectionManager::decrypt(QString::fromUtf8(bytes), keyTextFor(password)).toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Any parse error, or a top level that is not an array (an object, for example), makes the
    // file unreadable.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        read.content = FileContent::Unreadable;
        return read;
    }
    read.content = FileContent::Profiles;
    const QJsonArray array = document.array();
    for (const QJsonValue &element : array)
        read.entries.append({element, profileFromJson(element.toObject())});
    return read;
}

// The program's own profile file holds its list of profiles and nothing else: a file of another
// shape is not read as nameless profiles, which the next save would write over.
ProfileFileRead readOwnProfileFile(const QString &path)
{
    ProfileFileRead read = readProfileFile(path, QString());
    // A single element that is not an object with a string displayName makes the whole file
    // unreadable, and all of its entries are dropped.
    if (read.content == FileContent::Profiles &&
        !std::all_of(read.entries.cbegin(), read.entries.cend(), [](const ProfileFileEntry &entry) {
            return ConnectionManager::isProfileObject(entry.json);
        })) {
        read.content = FileContent::Unreadable;
        read.entries.clear();
    }
    return read;
}

} // namespace

ConnectionManager::ConnectionManager(QObject *parent)
    : QObject(parent)
{}

bool ConnectionManager::saveConnection(const ConnectionInfo &info)
{
    // A missing or unreadable file loads as an empty list, so the saved list then holds only
    // `info`; writeProfileFile copies an unreadable file aside before replacing it.
    QList<ConnectionInfo> list = loadConnections();
    // Names are compared exactly, and only the first match is replaced.
    const auto match = std::find_if(list.begin(), list.end(), [&](const ConnectionInfo &stored) {
        return stored.displayName == info.displayName;
    });
    if (match != list.end())
        *match = info;
    else
        list.append(info);
    return writeProfileFile(list);
}

bool ConnectionManager::saveAllConnections(const QList<ConnectionInfo> &list)
{
    return writeProfileFile(list);
}

QList<ConnectionInfo> ConnectionManager::loadConnections()
{
    QList<ConnectionInfo> profiles;
    for (const ProfileFileEntry &entry : readOwnProfileFile(getConnectionFilePath()).entries)
        profiles.append(entry.profile);
    return profiles;
}

StoredProfiles ConnectionManager::readStoredProfiles()
{
    const ProfileFileRead read = readOwnProfileFile(getConnectionFilePath());
    StoredProfiles stored;
    switch (read.content) {
    case FileContent::Nothing:
        stored.state = StoredProfiles::State::Missing;
        break;
    case FileContent::Unreadable:
        stored.state = StoredProfiles::State::Unreadable;
        break;
    case FileContent::Profiles:
        stored.state = StoredProfiles::State::Read;
        for (const ProfileFileEntry &entry : read.entries)
            stored.profiles.append(entry.profile);
        break;
    }
    return stored;
}

ProfileChangesSave ConnectionManager::saveChanges(const StoredProfiles &base,
                                                  const QList<HeldProfile> &held,
                                                  const HeldGroupNames &groups)
{
    m_setAsideFilePath.clear();
    ProfileChangesSave save;
    const QString path = getConnectionFilePath();
    // The lock lives until return, so it covers the reread, the group list update and the profile
    // write.
    const ProfileStoreLock lock(path);
    if (!lock.isLocked()) {
        save.error = lock.error();
        return save;
    }
    const StoredProfiles current = readStoredProfiles();
    // An unreadable file stops the save only when it was readable at the time `base` was read; if
    // it was already unreadable then, it is set aside and replaced below.
    if (current.state == StoredProfiles::State::Unreadable &&
        base.state != StoredProfiles::State::Unreadable) {
        save.unreadable = true;
        save.error = QStringLiteral("The profile file could not be read.");
        return save;
    }
    // A file gone since it was read here is written anew: no copy of the program removes it.
    const QList<ConnectionInfo> &now =
        current.state == StoredProfiles::State::Read ? current.profiles : base.profiles;
    // The held edits are merged against both the base and the file's current profiles; a failed
    // merge writes nothing.
    ProfileMerge merge = mergeProfileChanges(base.profiles, held, now);
    if (!merge.ok()) {
        save.error = merge.error;
        return save;
    }
    const StoredGroupNames storedGroupNames = loadStoredGroupNames();
    if (!storedGroupNames.ok()) {
        save.error = storedGroupNames.error;
        save.groupListFailed = true;
        return save;
    }
    const QStringList &storedGroups = storedGroupNames.names;
    const QStringList groupNames = mergeGroupNames(groups.base, groups.held, storedGroups);
    // The group list is written only when the merge changes it, and it is written before the
    // profiles so that a failure can still be undone.
    const bool groupsChange = groupNames != storedGroups;
    if (groupsChange) {
        if (const ResultError written = writeStoredGroupNames(groupNames); !written.ok()) {
            save.error = written.error;
            save.groupListFailed = true;
            return save;
        }
    }
    // If the aside copy or the profile write fails after the group list changed, the old names are
    // written back; a failure of that step is appended to the error on a new line.
    if (!setAsideUnreadableProfileFile(path) || !writeFile(merge.profiles, path, QString())) {
        save.error = m_lastError;
        if (groupsChange) {
            if (const ResultError putBack = writeStoredGroupNames(storedGroups); !putBack.ok())
                save.error += u'\n' + putBack.error;
        }
        return save;
    }
    save.profiles = std::move(merge.profiles);
    save.heldAt = std::move(merge.heldAt);
    save.groups = groupNames;
    return save;
}

QString ConnectionManager::profileFilePath()
{
    return getConnectionFilePath();
}

QList<ConnectionInfo> ConnectionManager::loadFromFile(const QString &path, const QString &password)
{
    QList<ConnectionInfo> profiles;
    for (const ProfileFileEntry &entry : readProfileFile(path, password).entries)
        profiles.append(entry.profile);
    return profiles;
}

QList<ProfileFileEntry> ConnectionManager::loadEntriesFromFile(const QString &path,
                                                               const QString &password)
{
    return readProfileFile(path, password).entries;
}

bool ConnectionManager::isProfileMember(const QString &key)
{
    return std::any_of(std::begin(kProfileMembers), std::end(kProfileMembers),
                       [&](QLatin1String member) { return key == member; });
}

bool ConnectionManager::isProfileObject(const QJsonValue &element)
{
    // Only the type of displayName is checked; the other members may be missing or of any type.
    if (!element.isObject())
        return false;
    return element.toObject().value(QLatin1String("displayName")).isString();
}

bool ConnectionManager::saveToFile(const QList<ConnectionInfo> &list, const QString &path,
                                   const QString &password)
{
    // Writes to the given path with the given password and never copies an unreadable file aside.
    m_setAsideFilePath.clear();
    return writeFile(list, path, password);
}

bool ConnectionManager::sameStoredProfile(const ConnectionInfo &a, const ConnectionInfo &b)
{
    // Profiles are compared by the JSON each would write; for example, two profiles that both have
    // savePassword off and differ only in password count as the same.
    return profileToJson(a) == profileToJson(b);
}

QString ConnectionManager::encrypt(const QString &plainText, const QString &key)
{
    // Converts the text to UTF-8, XORs it with the pad and encodes it as Base64; decrypt reverses
    // those steps in the opposite order.
    return QString::fromLatin1(xorWithKeyPad(plainText.toUtf8(), key).toBase64());
}

QString ConnectionManager::decrypt(const QString &cipherText, const QString &key)
{
    return QString::fromUtf8(xorWithKeyPad(QByteArray::fromBase64(cipherText.toUtf8()), key));
}

QString ConnectionManager::lastError() const
{
    return m_lastError;
}

QString ConnectionManager::setAsideFilePath() const
{
    return m_setAsideFilePath;
}

bool ConnectionManager::writeProfileFile(const QList<ConnectionInfo> &list)
{
    m_setAsideFilePath.clear();
    const QString path = getConnectionFilePath();
    // Because of the &&, nothing is written when copying an unreadable file aside fails.
    return setAsideUnreadableProfileFile(path) && writeFile(list, path, QString());
}

bool ConnectionManager::writeFile(const QList<ConnectionInfo> &list, const QString &path,
                                  const QString &password)
{
    m_lastError.clear();
    QJsonArray array;
    for (const ConnectionInfo &info : list)
        array.append(profileToJson(info));
    const QString plainText =
        QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    // The file is encoded even with an empty password, and Base64 text never starts with "{" or
    // "[", so readProfileFile never takes it for plain JSON.
    const QByteArray cipherText = encrypt(plainText, keyTextFor(password)).toLatin1();

    const ResultError saved = saveWholeFile(path, cipherText, kOwnerOnlyFile);
    m_lastError = saved.error;
    return saved.ok();
}

bool ConnectionManager::setAsideUnreadableProfileFile(const QString &path)
{
    // The file is read again here; a missing or readable file needs no copy.
    if (readOwnProfileFile(path).content != FileContent::Unreadable)
        return true;
    const QString stem = path + QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = stem;
    // A second copy made within the same second gets "-2", the next one "-3", and so on.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + u'-' + QString::number(n);

    QFile original(path);
    // The original stays where it is, and the write that follows replaces it.
    if (!original.copy(target)) {
        m_lastError = QStringLiteral("The existing profile file could not be read, and keeping a "
                                     "copy of it failed, so it was left unchanged: ") +
                      original.errorString();
        return false;
    }
    QFile::setPermissions(target, kOwnerOnlyFile);
    // The copy's path is kept for setAsideFilePath() and cleared at the start of each save.
    m_setAsideFilePath = target;
    return true;
}
