#pragma once

#include <QFuture>
#include <QList>
#include <QString>

class DatabaseBridge;

// Names read from the server, or why they could not be read: a failed listing is never taken
// for an empty one.
struct NameListing
{
    QList<QString> names; // in the order the server sent them
    QString error;        // empty on success
};

// SHOW DATABASES and SHOW TABLES FROM `db`, run on the thread pool. The bridge stays alive while
// the statement runs (the bridge waits for its pool work before it goes).
QFuture<NameListing> listDatabasesAsync(DatabaseBridge *bridge);
QFuture<NameListing> listTablesAsync(DatabaseBridge *bridge, const QString &db);
