#pragma once

#include "SqlQuoting.h"

#include <QByteArray>
#include <QByteArrayView>

// The file a LOAD DATA (or LOAD XML) LOCAL INFILE statement names, as the bytes the server will
// ask the client for: the value of its one string literal, read under `quoting`. Empty when the
// statement names it in any other form (a quoted name, a character set introducer, strings one
// after the other), so that no file can be matched with the server's request.
QByteArray localInfileName(QByteArrayView statement, SqlQuoting quoting);
