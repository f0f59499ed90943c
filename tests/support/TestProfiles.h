#pragma once

#include "ConnectionInfo.h"

#include <QList>
#include <QString>
#include <QStringList>

// Connection profiles for tests, and the program's stored profiles and groups (tests that touch
// them run with QStandardPaths' test mode on).
namespace TestProfiles {

// A profile named `name` in `group` that logs into the test server.
ConnectionInfo server(const QString &name, const QString &group = QString());
// One such profile per name, outside any group.
QList<ConnectionInfo> servers(const QStringList &names);
// A profile named `name` in `group` of a host that is never reached: "<name>.example", user
// "admin".
ConnectionInfo offline(const QString &name, const QString &group = QString());

// Stores `profiles` as the program's profile file and `groups` as its stored group list; false
// when the file could not be written.
[[nodiscard]] bool store(const QList<ConnectionInfo> &profiles, const QStringList &groups = {});
QList<ConnectionInfo> stored();
// "name @group" per stored profile, in the file's order.
QStringList storedNamesAndGroups();
QStringList storedGroups();
// Where the program keeps its profile file.
QString filePath();

} // namespace TestProfiles
