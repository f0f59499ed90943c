#pragma once

#include "ImportSource.h"

#include <QString>

// One data conversion of a workbook sheet by the converter script (ExcelConverter.h).
struct ExcelConversion
{
    QString interpreter;
    QString scriptPath;
    QString path;  // the workbook
    QString sheet; // "" for the first sheet
    QString table; // the target table's name, passed on as the script's --sql argument
};

// The Excel reader of the import, on the job's thread: runs the conversion of the mapped sheet
// columns, each asked for by its name and its position (the source names are the first row's,
// one per sheet column from the first), and turns its "@@BATCH@@" rows into tuples as they
// arrive; each row must hold one cell per mapped column, in the order of the targets (null
// NULL, true and false 1 and 0, numbers as written, strings as workbook text
// (ImportTuple::appendWorkbookText), nested values as compact JSON).
// "TOTAL_ROWS:<n>" sets the progress's maximum (rows); other lines are ignored, except a line of
// raw SQL values "(...)", which is refused: the program builds every literal itself. What the
// script writes to standard error goes to the log. A cancel stops the script. Succeeds when the
// script ran to a clean end or the target stopped it; else the error says what went wrong: the
// script could not be started, its output could not be read, or it failed (a non-zero exit or a
// crash).
StatusResult importExcelStreaming(const ExcelConversion &conversion, const ImportColumns &columns,
                                  const ImportRowTarget &target);
