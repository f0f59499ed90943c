#pragma once

#include "SqlQuoting.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// The files the LOAD DATA (or LOAD XML) LOCAL INFILE statements in a text name, in order, as the
// bytes the server will ask the client for: the value of each one's string literal, read under
// `quoting`. The text may hold several statements, and executable comments (whose text the
// server runs). An entry is empty when its statement names the file in any other form (a quoted
// name, a character set introducer, strings one after the other), so that no file can be matched
// with the server's request.
QList<QByteArray> localInfileNames(QByteArrayView statements, SqlQuoting quoting);
