#pragma once

#include "ConnectionInfo.h"

#include <QString>

#include <optional>

// Where a backup was made: the server and the database that its header names, each in a comment
// line of its own,
//     -- Server: <profile name> (<host>:<port>)
//     -- Server: <profile name> (<host>:<port> via SSH <SSH host>:<SSH port>)
//     -- Database: <database name, as oneLineName writes it>
// The server is named with the host and port the profile names: the server as the connection
// reaches it. Through an SSH tunnel that is the server's address as the SSH host sees it, beside
// the SSH host itself, never the tunnel's local port, which changes with every connect. The lines
// hold no line break (the server's through sqlCommentText, the database's through oneLineName),
// so each comment ends where it should, and a restore or the mariadb client reads the file as
// before.
//
// Two backups come from the same server when their texts are equal: the same address, the SSH
// host's included, and the same profile name. The name counts too, since one address may reach
// several servers: a port forward of the user's own, 127.0.0.1:3307, goes to staging one day and
// to production the next, each under a profile of its own. A profile renamed, or edited to reach
// another address, is asked about again: that costs a click, a restore into the wrong server
// costs the data.
//
// The database counts as well: databases whose names differ only in characters a file name
// cannot hold ("a/b", "a_b", "a<TAB>b") share one backup folder, so the folder alone does not say
// whose backup a file is. The header names it exactly, a control character included. A header
// written before that gave such a character as a blank: it names the database "a b", so its
// restore into "a<TAB>b" is asked about.
struct BackupOrigin
{
    std::optional<QString> server;   // "<profile name> (<address>)"; nothing: the header names none
    std::optional<QString> database; // exactly; nothing: the header names none

    // "<profile name> (<address>)", on one line, as a backup made through `profile` names it.
    static QString describeServer(const ConnectionInfo &profile);
    // What a backup of `database` made through `profile` names.
    static BackupOrigin of(const ConnectionInfo &profile, const QString &database);
    // What the header of the backup at `path` names; nothing of either for a file made before
    // backups named their server, one not made by the program, or one that cannot be read.
    static BackupOrigin readFrom(const QString &path);
};
