#pragma once

#include <QString>

// A file name made from a name the server gave (a table, a database), which may be anything
// ("a/b", "../x", "CON"): path separators, control characters and the characters file systems
// refuse are replaced by "_", and so are leading dots; "_" for an empty name. Without an
// extension. A file so named stays inside the folder it is put in.
QString safeFileBaseName(const QString &name);
