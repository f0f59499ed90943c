#pragma once

#include "ImportSource.h"

#include <QString>

#include <functional>

// The JSON reader of the import: the file is one array whose elements are the rows, each an
// object whose members are matched to the source columns by exact name. A member the row lacks
// gives NULL, an element that is no object a row of NULLs; strings are text, numbers are
// written as the file writes them, true and false 1 and 0, a nested array or object its
// compact JSON text. Read a piece at a time (JsonSourceReader); progress is in percent of the
// file. Succeeds when it read the whole file or the target stopped it; else the error says
// what went wrong (a document that is no array, a parse error with its offset).
StatusResult importJsonNative(const QString &path, const ImportColumns &columns,
                              const ImportRowTarget &target);

// The source column names: every member name of any element, in the order first met, so that
// a member that only later rows hold (an export writes no member for NULL) is a column too.
// Reads the whole file once, keeping the names only; `isCancelled` is asked once per element.
// Fails with the reason when the file cannot be read, is no array, breaks off or holds no
// member at all.
SourceColumnsResult readJsonHeader(const QString &path,
                                   const std::function<bool()> &isCancelled = {});
