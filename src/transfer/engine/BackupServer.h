#pragma once

#include "ConnectionInfo.h"

#include <QString>

#include <optional>

// Which server a backup was made from. Its header names it in a comment line of its own,
//     -- Server: <profile name> (<host>:<port>)
//     -- Server: <profile name> (<host>:<port> via SSH <SSH host>:<SSH port>)
// with the host and port the profile names: the server as the connection reaches it. Through an
// SSH tunnel that is the server's address as the SSH host sees it, beside the SSH host itself,
// never the tunnel's local port, which changes with every connect. The line holds no line break
// (see sqlCommentText), so the comment ends where it should, and a restore or the mariadb client
// reads the file as before.
//
// Two backups come from the same server when their texts are equal: the same address, the SSH
// host's included, and the same profile name. The name counts too, since one address may reach
// several servers: a port forward of the user's own, 127.0.0.1:3307, goes to staging one day and
// to production the next, each under a profile of its own. A profile renamed, or edited to reach
// another address, is asked about again: that costs a click, a restore into the wrong server
// costs the data.
namespace BackupServer {

// "<profile name> (<address>)", on one line.
QString describe(const ConnectionInfo &profile);

// The server that the header of the backup at `path` names; nothing when it names none (a file
// made before backups said so, or not by the program) or cannot be read.
std::optional<QString> readFrom(const QString &path);

} // namespace BackupServer
