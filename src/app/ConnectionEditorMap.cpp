/*
 * Converts a connection profile to and from the key-value map of the QML connection window.
 * connectionEditorMap writes all fourteen fields. profileFromEditorMap starts from a base profile
 * and overwrites only the keys present in the returned map, so a partial map leaves the rest of
 * the base as it was.
 */
#include "ConnectionEditorMap.h"

namespace {

// A missing key leaves the field unchanged. A present key is converted with toString, whatever
// type the value came in as.
void readText(const QVariantMap &map, const char *key, QString &field)
{
    const auto it = map.constFind(QLatin1String(key));
    if (it != map.constEnd())
        field = it->toString();
}

void readFlag(const QVariantMap &map, const char *key, bool &field)
{
    const auto it = map.constFind(QLatin1String(key));
    if (it != map.constEnd())
        field = it->toBool();
}

// Unlike the text and flag readers, this one ignores a value that does not convert to an int. For
// example, "abc" keeps the base's port, while "5432" or 5432 replaces it.
void readNumber(const QVariantMap &map, const char *key, int &field)
{
    const auto it = map.constFind(QLatin1String(key));
    if (it == map.constEnd())
        return;
    bool ok = false;
    const int value = it->toInt(&ok);
    if (ok)
        field = value;
}

} // namespace

QVariantMap connectionEditorMap(const ConnectionInfo &info)
{
    return {
        {QStringLiteral("displayName"), info.displayName},
        {QStringLiteral("group"), info.group},
        {QStringLiteral("host"), info.host},
        {QStringLiteral("port"), info.port},
        {QStringLiteral("username"), info.username},
        {QStringLiteral("password"), info.password},
        {QStringLiteral("database"), info.database},
        {QStringLiteral("useSsh"), info.useSsh},
        {QStringLiteral("sshHost"), info.sshHost},
        {QStringLiteral("sshPort"), info.sshPort},
        {QStringLiteral("sshUser"), info.sshUser},
        {QStringLiteral("sshPassword"), info.sshPassword},
        {QStringLiteral("useHttp"), info.useHttp},
        {QStringLiteral("httpUrl"), info.httpUrl},
    };
}

ConnectionInfo profileFromEditorMap(const QVariantMap &map, const ConnectionInfo &base)
{
    ConnectionInfo info = base;
    readText(map, "displayName", info.displayName);
    readText(map, "group", info.group);
    readText(map, "host", info.host);
    readNumber(map, "port", info.port);
    readText(map, "username", info.username);
    readText(map, "password", info.password);
    readText(map, "database", info.database);
    readFlag(map, "useSsh", info.useSsh);
    readText(map, "sshHost", info.sshHost);
    readNumber(map, "sshPort", info.sshPort);
    readText(map, "sshUser", info.sshUser);
    readText(map, "sshPassword", info.sshPassword);
    readFlag(map, "useHttp", info.useHttp);
    readText(map, "httpUrl", info.httpUrl);
    // Only an empty method is filled in. A base that already names one keeps it, because the
    // window map has no key for it.
    if (info.sshAuthMethod.isEmpty())
        info.sshAuthMethod = QStringLiteral("Password");
    return info;
}
