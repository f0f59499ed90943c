#pragma once

#include <QByteArray>

// What a statement the program is about to send is to the connection: a read leaves the
// session's data alone, and so does a choice of database, which ends with the session; anything
// else may write.
enum class StatementRole { Read, DatabaseChoice, Write };

StatementRole statementRole(const QByteArray &sql);

// Whether sending the statement a second time, in a new session, does what sending it once
// does: it only reads, or it only chooses the session's database.
bool harmlessToRepeat(const QByteArray &sql);
