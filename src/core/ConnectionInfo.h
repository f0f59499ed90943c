#pragma once

#include <QString>

// One connection profile. A plain value: copied into lists, maps and asynchronous tasks.
struct ConnectionInfo
{
    QString displayName; // identity of the profile in the store (exact, case-sensitive)
    QString host;
    int port = 3306;
    QString username;
    QString password;
    // Schema named to the server when connecting; empty names none. The profile file carries it
    // under the key "defaultDatabase", so what the editor sets is what later connects use.
    QString database;
    bool useSsh = false;
    QString sshHost;
    int sshPort = 22;
    QString sshUser;
    QString sshPassword;
    QString sshAuthMethod; // "Password", "Public Key" or "Password and Public Key"
    QString sshKeyPath;
    QString sshPassphrase; // stored and edited only
    bool useHttp = false;  // the HTTP tunnel fields are stored and edited only
    QString httpUrl;
    bool httpUseBase64 = false;
    QString group; // empty: top level of the tree
    // False when the user chose not to keep the secrets on disk: the store then writes no
    // password, and connecting asks for it.
    bool savePassword = true;
};
