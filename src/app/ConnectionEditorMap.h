#pragma once

#include "ConnectionInfo.h"

#include <QVariantMap>

// The profile map of the QML connection window: the fourteen keys "displayName", "group",
// "host", "port", "username", "password", "database", "useSsh", "sshHost", "sshPort", "sshUser",
// "sshPassword", "useHttp" and "httpUrl" (ports as integers, switches as booleans).

// The map that opens the window on a stored profile.
QVariantMap connectionEditorMap(const ConnectionInfo &info);

// `base` with what the window returned written over it. Fields the window does not show (key
// file, passphrase, authentication method, base64 switch, whether secrets are kept) keep the
// values of `base`, so editing a profile changes only what the user could change; for a new
// profile `base` is a fresh one. A profile without an authentication method authenticates to
// SSH with the password the window offers.
ConnectionInfo profileFromEditorMap(const QVariantMap &map,
                                    const ConnectionInfo &base = ConnectionInfo());
