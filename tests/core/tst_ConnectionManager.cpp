/*
 * Tests how ConnectionManager stores connection profiles: as a JSON array, XORed with a pad made
 * from the SHA-256 of a key and then Base64-encoded, kept in connections.json in the app data
 * folder or in export files with their own password. initTestCase puts QStandardPaths in test mode
 * so every path lands in a scratch location, and init wipes that folder and the profileKey setting
 * before each test. The local cipher helpers restate the format on their own; they build input
 * files and read back what the manager wrote. Later tests use small mounts, resource limits and
 * permission changes to make writes fail.
 */
#include "ConnectionManager.h"
#include "SmallFilesystem.h"
#include "StoredGroupList.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Declared ahead of the fixtures: moc loses its way in raw strings that hold \".
class TstConnectionManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstSaveCreatesPrivateFile();
    void writesDocumentedFormat_data();
    void writesDocumentedFormat();
    void readsFileFromAnotherInstall();
    void roundTripKeepsEveryField();
    void readingRules_data();
    void readingRules();
    void entriesKeepWhatTheFileHolds();
    void profileMembersAreTheWrittenOnes();
    void plainJsonIsRewrittenEnciphered();
    void exportNeedsItsPassword();
    void keyComesFromSetting();
    void saveConnectionReplacesFirstMatch();
    void secretsStayOffDiskWhenNotSaved();
    void unreadableFileIsSetAside_data();
    void unreadableFileIsSetAside();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void saveIntoMissingFolderFails();
    void lockThatCannotBeMadeSaysWhy_data();
    void lockThatCannotBeMadeSaysWhy();
    void refusedGroupListIsNeitherReadBackNorWrittenLater();
};

namespace {

// Used when no export password is given and no security/profileKey setting is set.
const QByteArray kDefaultKey = "Vadrel_Common_Spice_1987";

// The file cipher as other installs implement it, written here on its own so that the format
// under test cannot drift together with the code.
QByteArray xorWithPad(QByteArray bytes, const QByteArray &key)
{
    // The pad is the 32-byte hash of the key, used over and over: byte i is XORed with pad[i %
    // 32], so byte 33 uses pad[1]. XORing twice restores the input, so encipher and decipher share
    // this helper.
    const QByteArray pad = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ pad[i % 32]);
    return bytes;
}

QByteArray encipher(const QByteArray &plain, const QByteArray &key)
{
    // Stored form: the XORed bytes as a single line of Base64.
    return xorWithPad(plain, key).toBase64();
}

QByteArray decipher(const QByteArray &stored, const QByteArray &key)
{
    return xorWithPad(QByteArray::fromBase64(stored), key);
}

QString appDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString profileFilePath()
{
    // The main profile file that loadConnections and saveAllConnections use.
    return appDataFolder() + QStringLiteral("/connections.json");
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // The parent folder is created first, because init removes the whole app data folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// How many bytes the profile file of `list` takes.
qsizetype cipherSize(const QList<ConnectionInfo> &list)
{
    // Saves with the built-in key (empty password) into a throwaway folder to learn the file size,
    // or returns -1 if that save fails.
    QTemporaryDir scratch;
    const QString path = scratch.filePath(QStringLiteral("size.vadrel"));
    return ConnectionManager().saveToFile(list, path, QString()) ? QFileInfo(path).size() : -1;
}

mode_t modeOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    // Keeps only the permission bits, and returns 0 when stat fails, so a missing path never
    // matches 0600 or 0700.
    return info.st_mode & 07777;
}

QString describe(const QList<ConnectionInfo> &list)
{
    QStringList lines;
    for (const ConnectionInfo &c : list) {
        // One pipe-separated line per profile with every field, booleans as 0 or 1, so a failed
        // QCOMPARE shows which field differs.
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                         .arg(c.displayName, c.host, QString::number(c.port), c.username,
                              c.password, c.database, c.group, QString::number(c.useSsh),
                              c.sshHost) +
                     QStringLiteral("|%1|%2|%3|%4|%5|%6|%7|%8|%9|%10")
                         .arg(QString::number(c.sshPort), c.sshUser, c.sshPassword, c.sshAuthMethod,
                              c.sshKeyPath, c.sshPassphrase, QString::number(c.useHttp), c.httpUrl,
                              QString::number(c.httpUseBase64), QString::number(c.savePassword));
    }
    return lines.join(u'\n');
}

// Other fields keep ConnectionInfo's defaults; kKnownProfilesJson shows them written as port 3306
// and sshPort 22.
ConnectionInfo profile(const QString &name, const QString &host = QStringLiteral("localhost"))
{
    ConnectionInfo info;
    info.displayName = name;
    info.host = host;
    return info;
}

// Two profiles that set every field, one of them keeping its secrets off disk.
QList<ConnectionInfo> knownProfiles()
{
    ConnectionInfo prod;
    prod.displayName = QStringLiteral("Prod");
    prod.host = QStringLiteral("10.0.0.5");
    prod.port = 3307;
    prod.username = QStringLiteral("root");
    // The embedded quote checks JSON escaping in both directions.
    prod.password = QStringLiteral("pa\"ss");
    prod.database = QStringLiteral("shop");
    prod.group = QStringLiteral("Work");
    prod.useSsh = true;
    prod.sshHost = QStringLiteral("gw");
    prod.sshPort = 2200;
    prod.sshUser = QStringLiteral("u");
    prod.sshPassword = QStringLiteral("sp");
    prod.sshKeyPath = QStringLiteral("/k");
    prod.sshAuthMethod = QStringLiteral("Password");
    prod.httpUseBase64 = true;

    ConnectionInfo office;
    office.displayName = QStringLiteral("Büro");
    office.host = QStringLiteral("h");
    office.username = QStringLiteral("me");
    office.password = QStringLiteral("secret-db-pw");
    office.sshPassword = QStringLiteral("secret-ssh-pw");
    office.sshPassphrase = QStringLiteral("secret-phrase");
    office.useHttp = true;
    office.httpUrl = QStringLiteral("http://t/");
    // With savePassword false, this profile's three secrets must not be written.
    office.savePassword = false;
    return {prod, office};
}

// The exact text expected from saving knownProfiles: members sorted by name, "database" written as
// defaultDatabase, a four-space indent and a final newline. The second profile has no password
// members and is the only one with savePassword. The first has 18 members, and the union with
// savePassword is 19.
const char kKnownProfilesJson[] = R"([
    {
        "defaultDatabase": "shop",
        "displayName": "Prod",
        "group": "Work",
        "host": "10.0.0.5",
        "httpUrl": "",
        "httpUseBase64": true,
        "password": "pa\"ss",
        "port": 3307,
        "sshAuthMethod": "Password",
        "sshHost": "gw",
        "sshKeyPath": "/k",
        "sshPassphrase": "",
        "sshPassword": "sp",
        "sshPort": 2200,
        "sshUser": "u",
        "useHttp": false,
        "useSsh": true,
        "username": "root"
    },
    {
        "defaultDatabase": "",
        "displayName": "Büro",
        "group": "",
        "host": "h",
        "httpUrl": "http://t/",
        "httpUseBase64": false,
        "port": 3306,
        "savePassword": false,
        "sshAuthMethod": "",
        "sshHost": "",
        "sshKeyPath": "",
        "sshPort": 22,
        "sshUser": "",
        "useHttp": true,
        "useSsh": false,
        "username": "me"
    }
]
)";

// Written by a separate implementation (two-space indent, an unknown member) with the
// built-in key.
const char kFileFromAnotherInstall[] =
    "Q3G03oSVYDSGdTpPW/M1X0uTWKfuDk5AyhRiCCZORBVcObbS9b9gNIZ3cERB9GcJCshypK0OFBuHRkyutFNZUjpXnt"
    "7fv2A21jpqXxC6ZQAZ2iHqiUtMWsoUVbj/TkVUdR62xN+9IXDLPHYJHoplEwrKNLbiGB8NhURE6aAcCUVYCOfeo70x"
    "SIR3NCESoGUTCI5zoOIeAA6uV1Sq+F1YUDpBtNyM9y9khHkSCxKgZRFNmHmz80lWWshhT7nxHgc/OFu03t3qM3H1Jn"
    "AJCKAxQV+POsyjS0xayEVTo9JTWEE6QbTcnf4zYM86dgkeimUTCso0tfADPBWYQgLxug4ZBypXnt7fv2A21SZwfkHl"
    "NxEQyjSp8xhOVuAWAOu6HlhGcCv1jYzoL2bCdyILEKJpOQrKNuahGB8SoVNZm/tIQxciW7bRl/AtcYkgNwVB8y0cQ4"
    "5Jo+dZWU/bDwLnkBwLFThZ542X3jVgzhh9X1rvIREQyjSW9gkAE4kWa67jHgc/OFu03t3sM3z2NGtYQug3UlmPNPyj"
    "SQcKyBoq67ocCxdtCPG2i+swNpx1fkpe8yAfIMo25qNJBA6eRnW59h4RFTpZuPTfv2A0hD1sX0LVNlZoi2WjtV9OQM"
    "pQQafpWQc/OFu03t36OGDUNDoRErFPEwqXHJs=";

} // namespace

void TstConnectionManager::initTestCase()
{
    // Test mode sends QStandardPaths, and with it the profile file, to a test-only location.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("VadrelTeam"));
    QCoreApplication::setApplicationName(QStringLiteral("Vadrel"));
}

void TstConnectionManager::init()
{
    // Each test starts with no profile file and no key setting, so the built-in key applies unless
    // a test sets one.
    QDir(appDataFolder()).removeRecursively();
    QSettings(QStringLiteral("Vadrel"), QStringLiteral("Vadrel"))
        .remove(QStringLiteral("security/profileKey"));
}

void TstConnectionManager::firstSaveCreatesPrivateFile()
{
    ConnectionManager manager;
    // Loading with no file gives an empty list, yet the data folder exists afterwards.
    QVERIFY(manager.loadConnections().isEmpty());
    QVERIFY(QFileInfo(appDataFolder()).isDir());

    QVERIFY(manager.saveConnection(profile(QStringLiteral("one"))));
    QVERIFY(manager.lastError().isEmpty());
    QVERIFY(manager.setAsideFilePath().isEmpty());
    QCOMPARE(describe(manager.loadConnections()), describe({profile(QStringLiteral("one"))}));
    // Only the owner may reach the file (0600) and the folder (0700).
    QCOMPARE(modeOf(profileFilePath()), mode_t(0600));
    QCOMPARE(modeOf(appDataFolder()), mode_t(0700));

    // A file and folder left open to others by an older install are closed on the next save.
    QVERIFY(QFile::setPermissions(profileFilePath(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ::chmod(QFile::encodeName(appDataFolder()).constData(), 0755);
    // saveAllConnections replaces the whole list and resets the loosened modes 0644 and 0755.
    QVERIFY(manager.saveAllConnections({profile(QStringLiteral("two"))}));
    QCOMPARE(modeOf(profileFilePath()), mode_t(0600));
    QCOMPARE(modeOf(appDataFolder()), mode_t(0700));
}

void TstConnectionManager::writesDocumentedFormat_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("built_in_key") << QString();
    QTest::newRow("export_password") << QStringLiteral("s3cret pässword");
}

void TstConnectionManager::writesDocumentedFormat()
{
    QFETCH(QString, password);
    const QString path = appDataFolder() + QStringLiteral("/export.vadrel");
    QDir().mkpath(appDataFolder());
    ConnectionManager manager;
    QVERIFY(manager.saveToFile(knownProfiles(), path, password));

    // An empty password means the built-in key; otherwise the password's UTF-8 bytes are the key.
    const QByteArray key = password.isEmpty() ? kDefaultKey : password.toUtf8();
    const QByteArray stored = readBytes(path);
    // The decrypted text is compared as strings first, so a mismatch prints readable JSON. The
    // stored bytes must then equal a fresh encipher, with no line breaks and no trailing newline.
    QCOMPARE(QString::fromUtf8(decipher(stored, key)), QString::fromUtf8(kKnownProfilesJson));
    QCOMPARE(stored, encipher(QByteArray(kKnownProfilesJson), key));
    QCOMPARE(modeOf(path), mode_t(0600));
}

void TstConnectionManager::readsFileFromAnotherInstall()
{
    // Written at the main profile path, so loadConnections reads it with the built-in key.
    QVERIFY(writeBytes(profileFilePath(), kFileFromAnotherInstall));
    const QList<ConnectionInfo> loaded = ConnectionManager().loadConnections();
    QCOMPARE(loaded.size(), 1);
    const ConnectionInfo &c = loaded.first();
    QCOMPARE(c.displayName, QStringLiteral("Büro DB"));
    QCOMPARE(c.host, QStringLiteral("db.example.org"));
    QCOMPARE(c.port, 3307);
    QCOMPARE(c.username, QStringLiteral("admin"));
    QCOMPARE(c.password, QStringLiteral("p@ss \"q\""));
    QCOMPARE(c.database, QStringLiteral("shop"));
    QCOMPARE(c.group, QStringLiteral("Work"));
    QVERIFY(c.useSsh);
    QCOMPARE(c.sshHost, QStringLiteral("bastion"));
    QCOMPARE(c.sshPort, 2222);
    QCOMPARE(c.sshUser, QStringLiteral("ops"));
    QCOMPARE(c.sshKeyPath, QStringLiteral("/home/u/.ssh/id_ed25519"));
    QCOMPARE(c.sshAuthMethod, QStringLiteral("Public Key"));
    QCOMPARE(c.sshPassphrase, QStringLiteral("kp"));
    QVERIFY(!c.useHttp);
    QVERIFY(c.savePassword);
}

void TstConnectionManager::roundTripKeepsEveryField()
{
    QList<ConnectionInfo> list = knownProfiles();
    // With a passphrase set, every secret of the first profile is non-empty and must survive.
    list.first().sshPassphrase = QStringLiteral("ph");
    // A third profile reuses the name Prod: names need not be unique.
    list.append(profile(QStringLiteral("Prod"), QStringLiteral("second with the same name")));
    ConnectionManager manager;

    const QString path = appDataFolder() + QStringLiteral("/roundtrip.vadrel");
    QDir().mkpath(appDataFolder());
    QVERIFY(manager.saveToFile(list, path, QStringLiteral("pw")));
    QList<ConnectionInfo> expected = list;
    // Secrets the user chose not to keep do not come back.
    expected[1].password.clear();
    expected[1].sshPassword.clear();
    expected[1].sshPassphrase.clear();
    QCOMPARE(describe(manager.loadFromFile(path, QStringLiteral("pw"))), describe(expected));

    // The main file, saved with the built-in key, gives back the same list.
    QVERIFY(manager.saveAllConnections(list));
    QCOMPARE(describe(manager.loadConnections()), describe(expected));
}

void TstConnectionManager::readingRules_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("password");
    // Each profile becomes name:port:sshPort, and profiles are joined by spaces; an empty string
    // means nothing was loaded.
    QTest::addColumn<QString>("expected"); // name:port:sshPort per profile

    const QByteArray plain = R"([{"displayName": "a", "port": 3307}])";
    // Plain JSON with no password loads, and the missing sshPort comes back as 22.
    QTest::newRow("plain_array") << plain << QString() << "a:3307:22";
    // Giving a password makes the same plain JSON load nothing.
    QTest::newRow("plain_with_password") << plain << "pw"
                                         << "";
    // A leading space or UTF-8 byte-order mark makes plain JSON unreadable.
    QTest::newRow("leading_blank") << " " + plain << QString() << "";
    QTest::newRow("leading_bom") << "\xEF\xBB\xBF" + plain << QString() << "";
    QTest::newRow("object_root") << QByteArray(R"({"displayName": "a"})") << QString() << "";
    // Each element that is not an object becomes a nameless default profile: two elements give two
    // ":3306:22" entries.
    QTest::newRow("element_not_object")
        << QByteArray("[1, \"x\"]") << QString() << ":3306:22 :3306:22";
    // The string "3307" and 3307.5 fall back to port 3306, and 2222.0 is kept as 2222. 1e10 and
    // null fall back to sshPort 22, while -1 is kept.
    QTest::newRow("ports_checked")
        << QByteArray(R"([{"port": "3307", "sshPort": 2222.0}, {"port": 3307.5, "sshPort": 1e10},)"
                      R"( {"port": -1, "sshPort": null}])")
        << QString() << ":3306:2222 :3306:22 :-1:22";
    QTest::newRow("same_name_twice")
        << QByteArray(R"([{"displayName": "a"}, {"displayName": "a"}])") << QString()
        << "a:3306:22 a:3306:22";
    QTest::newRow("enciphered_default_key")
        << encipher(plain, kDefaultKey) << QString() << "a:3307:22";
    // Line breaks inside and after the Base64 are ignored.
    QTest::newRow("enciphered_line_breaks")
        << encipher(plain, kDefaultKey).insert(8, "\r\n").append('\n') << QString() << "a:3307:22";
    QTest::newRow("enciphered_password") << encipher(plain, "pw") << "pw"
                                         << "a:3307:22";
    // The wrong password loads nothing, as opposed to scrambled profiles.
    QTest::newRow("wrong_password") << encipher(plain, "pw") << "other"
                                    << "";
    QTest::newRow("empty_file") << QByteArray() << QString() << "";
    QTest::newRow("garbage") << QByteArray("not a profile file!") << QString() << "";
}

void TstConnectionManager::readingRules()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    const QString path = appDataFolder() + QStringLiteral("/in.vadrel");
    QVERIFY(writeBytes(path, bytes));

    QStringList loaded;
    for (const ConnectionInfo &c : ConnectionManager().loadFromFile(path, password))
        loaded << QStringLiteral("%1:%2:%3").arg(c.displayName).arg(c.port).arg(c.sshPort);
    QCOMPARE(loaded.join(u' '), expected);
}

// Each element comes as the file holds it, members the store does not read included, beside the
// profile the store reads from it; a file that cannot be read holds no entry.
void TstConnectionManager::entriesKeepWhatTheFileHolds()
{
    const QString path = appDataFolder() + QStringLiteral("/rows.vadrel");
    // One profile with an extra id member and one bare number, enciphered with "pw".
    QVERIFY(
        writeBytes(path, encipher(R"([{"displayName": "a", "port": 3307, "id": 1}, 5])", "pw")));
    ConnectionManager manager;

    const QList<ProfileFileEntry> entries = manager.loadEntriesFromFile(path, QStringLiteral("pw"));
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].json.toObject().value(QStringLiteral("id")), QJsonValue(1));
    QCOMPARE(entries[1].json, QJsonValue(5));
    // Each entry's profile matches what loadFromFile gives at the same position, so the number 5
    // maps to a default profile.
    QCOMPARE(describe({entries[0].profile, entries[1].profile}),
             describe(manager.loadFromFile(path, QStringLiteral("pw"))));
    // Entries follow the same rule: the wrong password gives none.
    QVERIFY(manager.loadEntriesFromFile(path, QStringLiteral("other")).isEmpty());
}

// Every member the store writes is one a profile has, "savePassword" too; names of the record's
// other fields, or written in another case, are not.
void TstConnectionManager::profileMembersAreTheWrittenOnes()
{
    const QString path = appDataFolder() + QStringLiteral("/export.vadrel");
    QDir().mkpath(appDataFolder());
    ConnectionManager manager;
    QVERIFY(manager.saveToFile(knownProfiles(), path, QString()));

    QSet<QString> written;
    for (const ProfileFileEntry &entry : manager.loadEntriesFromFile(path, QString())) {
        const QStringList keys = entry.json.toObject().keys();
        written.unite(QSet<QString>(keys.begin(), keys.end()));
    }
    // 19 members: the 18 that the first profile writes, plus savePassword from the second.
    QCOMPARE(written.size(), 19);
    for (const QString &key : std::as_const(written))
        QVERIFY2(ConnectionManager::isProfileMember(key), qPrintable(key));
    // "database" is a field name but not a member (defaultDatabase is), case counts, and the empty
    // name is not a member.
    for (const char *other : {"database", "DisplayName", "savepassword", "id", ""})
        QVERIFY2(!ConnectionManager::isProfileMember(QString::fromLatin1(other)), other);
}

void TstConnectionManager::plainJsonIsRewrittenEnciphered()
{
    QVERIFY(writeBytes(profileFilePath(), R"([{"displayName": "plain", "host": "h"}])"));
    ConnectionManager manager;
    const QList<ConnectionInfo> loaded = manager.loadConnections();
    QCOMPARE(loaded.size(), 1);

    // A list read from plain JSON is saved back enciphered in place, without setting the old file
    // aside.
    QVERIFY(manager.saveAllConnections(loaded));
    QVERIFY(manager.setAsideFilePath().isEmpty());
    const QByteArray stored = readBytes(profileFilePath());
    // Base64 output never starts with '[', so this shows the file is no longer plain JSON.
    QVERIFY(!stored.startsWith('['));
    QVERIFY(decipher(stored, kDefaultKey).contains("\"displayName\": \"plain\""));
    QCOMPARE(describe(manager.loadConnections()), describe(loaded));
}

void TstConnectionManager::exportNeedsItsPassword()
{
    const QString path = appDataFolder() + QStringLiteral("/export.vadrel");
    QDir().mkpath(appDataFolder());
    ConnectionManager manager;
    QVERIFY(manager.saveToFile({profile(QStringLiteral("x"))}, path, QStringLiteral("pw1")));
    QCOMPARE(manager.loadFromFile(path, QStringLiteral("pw1")).size(), 1);
    QVERIFY(manager.loadFromFile(path, QStringLiteral("pw2")).isEmpty());
    QVERIFY(manager.loadFromFile(path, QString()).isEmpty());
}

void TstConnectionManager::keyComesFromSetting()
{
    // The profileKey setting replaces the built-in key for the main file.
    QSettings(QStringLiteral("Vadrel"), QStringLiteral("Vadrel"))
        .setValue(QStringLiteral("security/profileKey"), QStringLiteral("site key"));
    ConnectionManager manager;
    QVERIFY(manager.saveAllConnections({profile(QStringLiteral("keyed"))}));

    const QByteArray stored = readBytes(profileFilePath());
    QVERIFY(decipher(stored, "site key").contains("\"keyed\""));
    QVERIFY(!decipher(stored, kDefaultKey).contains("\"keyed\""));
    QCOMPARE(manager.loadConnections().size(), 1);
}

void TstConnectionManager::saveConnectionReplacesFirstMatch()
{
    ConnectionManager manager;
    QVERIFY(manager.saveAllConnections({profile(QStringLiteral("a"), QStringLiteral("h1")),
                                        profile(QStringLiteral("b")),
                                        profile(QStringLiteral("a"), QStringLiteral("h2"))}));
    // saveConnection replaces the first profile with an equal display name, compared by case: a@h3
    // replaces a@h1, a@h2 stays, and A@h4 is appended.
    QVERIFY(manager.saveConnection(profile(QStringLiteral("a"), QStringLiteral("h3"))));
    QVERIFY(manager.saveConnection(profile(QStringLiteral("A"), QStringLiteral("h4"))));

    QStringList stored;
    for (const ConnectionInfo &c : manager.loadConnections())
        stored << c.displayName + u'@' + c.host;
    QCOMPARE(stored, (QStringList{"a@h3", "b@localhost", "a@h2", "A@h4"}));
}

void TstConnectionManager::secretsStayOffDiskWhenNotSaved()
{
    ConnectionManager manager;
    QVERIFY(manager.saveAllConnections(knownProfiles()));
    const QByteArray plain = decipher(readBytes(profileFilePath()), kDefaultKey);
    for (const char *secret : {"secret-db-pw", "secret-ssh-pw", "secret-phrase"})
        QVERIFY2(!plain.contains(secret), secret);
    // Only the profile that keeps its secrets off disk writes savePassword.
    QCOMPARE(plain.count("\"savePassword\""), 1);
    // The saved profile's password is still present, with its quote escaped.
    QVERIFY(plain.contains("\"password\": \"pa\\\"ss\""));

    const QList<ConnectionInfo> loaded = manager.loadConnections();
    QCOMPARE(loaded.size(), 2);
    QVERIFY(loaded[0].savePassword);
    QVERIFY(!loaded[1].savePassword);
    QVERIFY(loaded[1].password.isEmpty());
}

void TstConnectionManager::unreadableFileIsSetAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("garbage") << QByteArray("corrupt \x01\x02 bytes");
    // Enciphered with a key the manager does not use.
    QTest::newRow("other_key") << encipher(R"([{"displayName": "kept"}])", "some other key");
    QTest::newRow("object_root") << QByteArray(R"({"displayName": "kept"})");
    // Lists of something else, plain or enciphered: not nameless profiles to write over.
    const QByteArray otherList =
        R"([{"name": "prod", "hostname": "db1.example", "port": 3307, "user": "admin"}])";
    QTest::newRow("list_of_other_objects") << otherList;
    QTest::newRow("list_of_other_objects_enciphered") << encipher(otherList, kDefaultKey);
    QTest::newRow("list_of_values") << QByteArray(R"([1, "x", null])");
    // loadFromFile turns non-objects into nameless profiles (see readingRules), but a main file
    // holding even one is set aside.
    QTest::newRow("profiles_and_a_value") << QByteArray(R"([{"displayName": "kept"}, 2])");
    // A displayName that is not text also makes the file unreadable.
    QTest::newRow("name_not_text") << QByteArray(R"([{"displayName": 7, "host": "h"}])");
}

void TstConnectionManager::unreadableFileIsSetAside()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(writeBytes(profileFilePath(), bytes));
    ConnectionManager manager;
    // An unreadable file loads as empty; the save that follows moves it aside instead of writing
    // over it.
    QVERIFY(manager.loadConnections().isEmpty());

    QVERIFY(manager.saveConnection(profile(QStringLiteral("new"))));
    const QString aside = manager.setAsideFilePath();
    // The copy is named after the profile file plus ".unreadable-", an 8-digit group and a 6-digit
    // group. It sits in the same folder, with the original bytes and mode 0600.
    QVERIFY(QRegularExpression(QStringLiteral("/connections\\.json\\.unreadable-\\d{8}-\\d{6}$"))
                .match(aside)
                .hasMatch());
    QCOMPARE(QFileInfo(aside).absolutePath(), QFileInfo(profileFilePath()).absolutePath());
    QCOMPARE(readBytes(aside), bytes);
    QCOMPARE(modeOf(aside), mode_t(0600));
    QCOMPARE(manager.loadConnections().size(), 1);

    // Told once: the next save finds a readable file and sets nothing aside.
    QVERIFY(manager.saveConnection(profile(QStringLiteral("newer"))));
    QVERIFY(manager.setAsideFilePath().isEmpty());
    QCOMPARE(QDir(appDataFolder()).entryList({QStringLiteral("*.unreadable-*")}).size(), 1);
}

void TstConnectionManager::failedWriteKeepsOldFile_data()
{
    QTest::addColumn<QString>("failure");
    // The system refuses every write past a few bytes, as a full disk does.
    QTest::newRow("file_size_limit") << "file_size_limit";
    // The disk is full to its last block; the new file is smaller than the save file's buffer,
    // so all of it waits there until the file is put in place.
    QTest::newRow("full_filesystem") << "full_filesystem";
    // The disk has room for the first block of the new file, which is smaller than a save
    // file's buffer: the system takes part of it, then none.
    QTest::newRow("room_for_part") << "room_for_part";
    // The folder is made non-writable while the save runs.
    QTest::newRow("read_only_folder") << "read_only_folder";
    // A folder where the file was: it can neither be read nor copied aside.
    QTest::newRow("folder_in_place") << "folder_in_place";
}

void TstConnectionManager::failedWriteKeepsOldFile()
{
    QFETCH(QString, failure);
    // The root user ignores folder permissions, so this row cannot fail there.
    if (failure == "read_only_folder" && ::geteuid() == 0)
        QSKIP("Folder permissions do not stop root");
    QDir().mkpath(appDataFolder());
    std::optional<SmallFilesystem> disk;
    if (failure == "full_filesystem" || failure == "room_for_part") {
        // A 64 KiB filesystem is mounted over the data folder; without root the row is skipped.
        disk.emplace(64 * 1024, appDataFolder());
        if (!disk->isValid())
            QSKIP("cannot mount a small filesystem here (needs root)");
    }

    ConnectionManager manager;
    QList<ConnectionInfo> old;
    // Six profiles are saved while there is still room.
    for (int i = 1; i <= 6; ++i)
        old << profile(QStringLiteral("old %1").arg(i), QStringLiteral("host-%1.example").arg(i));
    QVERIFY(manager.saveAllConnections(old));
    // One more profile makes the new file differ from the old one.
    QList<ConnectionInfo> bigger = old + QList{profile(QStringLiteral("New-Full"))};
    if (failure == "room_for_part") {
        for (int i = 1; i <= 10; ++i)
            bigger << profile(QStringLiteral("more %1").arg(i));
        // Ten more profiles take room_for_part's file past 8192 bytes, and every variant stays
        // under 16384.
        QVERIFY(cipherSize(bigger) > 8192);
    }
    QVERIFY(cipherSize(bigger) < 16384);
    if (failure == "folder_in_place") {
        // A folder takes the file's place under the same name.
        QVERIFY(QFile::remove(profileFilePath()));
        QVERIFY(QDir().mkdir(profileFilePath()));
    }
    if (disk)
        QVERIFY(disk->fill(failure == "room_for_part" ? 4096 : 0));
    // The old bytes and the folder listing are kept to show, after the failure, that nothing
    // changed and no stray file was left.
    const QByteArray before = readBytes(profileFilePath());
    const QStringList filesBefore =
        QDir(appDataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    bool saved = true;
    if (failure == "read_only_folder") {
        ::chmod(QFile::encodeName(appDataFolder()).constData(), 0500);
        saved = manager.saveAllConnections(bigger);
        ::chmod(QFile::encodeName(appDataFolder()).constData(), 0700);
    } else if (failure == "file_size_limit") {
        struct rlimit previous = {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
        // SIGXFSZ is ignored while the 16-byte RLIMIT_FSIZE is in force, so an oversized write
        // fails with an error instead of ending the test process. The limit and the handler are
        // restored right after the save.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit tiny = previous;
        tiny.rlim_cur = 16;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        saved = manager.saveAllConnections(bigger);
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    } else {
        saved = manager.saveAllConnections(bigger);
    }
    QVERIFY(!saved);
    QVERIFY(!manager.lastError().isEmpty());
    if (disk)
        QVERIFY2(manager.lastError().contains("No space left on device"),
                 qPrintable(manager.lastError()));
    QCOMPARE(readBytes(profileFilePath()), before);
    QCOMPARE(QDir(appDataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
    // A folder in place cannot be loaded, so there is no old list to compare.
    if (failure != "folder_in_place")
        QCOMPARE(describe(manager.loadConnections()), describe(old));
}

void TstConnectionManager::saveIntoMissingFolderFails()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString path = scratch.filePath(QStringLiteral("missing/export.vadrel"));
    ConnectionManager manager;
    // saveToFile does not create a missing parent folder; it fails, reports why, and leaves the
    // scratch folder empty.
    QVERIFY(!manager.saveToFile({profile(QStringLiteral("x"))}, path, QString()));
    QVERIFY(!manager.lastError().isEmpty());
    QVERIFY(QDir(scratch.path()).isEmpty());
}

void TstConnectionManager::lockThatCannotBeMadeSaysWhy_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("reason"); // what the system says
    QTest::newRow("read_only_filesystem") << "read_only"
                                          << "Read-only file system";
    QTest::newRow("immutable_folder") << "immutable"
                                      << "Operation not permitted";
}

// A save cannot make its lock beside the profile file in a folder that refuses new files: it
// writes nothing and names the system's reason, as every failed write does, never a guess.
void TstConnectionManager::lockThatCannotBeMadeSaysWhy()
{
    QFETCH(QString, refusal);
    QFETCH(QString, reason);
    QDir().mkpath(appDataFolder());
    SmallFilesystem disk(64 * 1024, appDataFolder());
    if (!disk.isValid())
        QSKIP("cannot mount a small filesystem here (needs root)");
    ConnectionManager manager;
    QVERIFY(manager.saveAllConnections({profile(QStringLiteral("old"))}));
    const QByteArray before = readBytes(profileFilePath());
    // chattr +i marks the folder immutable, and the system then refuses the lock file with
    // "Operation not permitted".
    if (refusal == "immutable")
        QCOMPARE(QProcess::execute("chattr", {"+i", appDataFolder()}), 0);
    else
        QVERIFY(disk.setReadOnly(true));

    // saveChanges gets the profiles as last read and one change with no first part and the new
    // profile as its second, asking to add "new".
    const ProfileChangesSave saved =
        manager.saveChanges({StoredProfiles::State::Read, {profile(QStringLiteral("old"))}},
                            {{std::nullopt, profile(QStringLiteral("new"))}}, {});
    // The flag and the read-only mount are undone before any check, so a failed compare cannot
    // leave the folder locked.
    QProcess::execute("chattr", {"-i", appDataFolder()});
    QVERIFY(disk.setReadOnly(false));
    // The error names the lock file beside the profile file and the system's exact reason.
    QCOMPARE(saved.error, QStringLiteral("The lock file %1.lock could not be made: %2")
                              .arg(profileFilePath(), reason));
    QCOMPARE(readBytes(profileFilePath()), before);
}

// The settings' folder refuses writes: the group list that could not be written is not read
// back as stored, and no later write of any setting writes it.
void TstConnectionManager::refusedGroupListIsNeitherReadBackNorWrittenLater()
{
    // Uses the same file that the rest of the program's QSettings objects write.
    const QString settingsFile = QSettings("Vadrel", "Vadrel").fileName();
    QVERIFY(QDir().mkpath(QFileInfo(settingsFile).path()));
    // The settings folder is mounted on a small filesystem, so it can be made read-only.
    SmallFilesystem disk(64 * 1024, QFileInfo(settingsFile).path());
    if (!disk.isValid())
        QSKIP("cannot mount a small filesystem here (needs root)");
    const QStringList groups{"Web", "Empty"};
    // First written while there is room, to give a known stored list.
    QVERIFY(writeStoredGroupNames(groups).ok());
    const QByteArray before = readBytes(settingsFile);
    QVERIFY(before.contains("groups=Web, Empty"));

    QVERIFY(disk.setReadOnly(true));
    const ResultError refused = writeStoredGroupNames({"Web", "Ghost"});
    // After the refused write, reading gives the old list, not the one that could not be stored.
    QCOMPARE(loadStoredGroupNames().names, groups);
    QVERIFY(disk.setReadOnly(false));
    QCOMPARE(readBytes(settingsFile), before);
    // The error names the settings file and the system's reason.
    QCOMPARE(refused.error, "The list of connection groups could not be written to " +
                                settingsFile + ": Read-only file system");

    // Another setting, written later as the rest of the program writes its settings.
    QSettings other("Vadrel", "Vadrel");
    // A later sync by a separate QSettings object on the same file must succeed without carrying
    // the refused list.
    other.setValue("lastDumpFolder", "/tmp");
    other.sync();
    QCOMPARE(other.status(), QSettings::NoError);
    QCOMPARE(loadStoredGroupNames().names, groups);
    QVERIFY(readBytes(settingsFile).contains("groups=Web, Empty"));
}

QTEST_GUILESS_MAIN(TstConnectionManager)
#include "tst_ConnectionManager.moc"
