#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The program reads Excel workbooks through a converter script, "excel_to_json.py", run by a
// Python interpreter. It answers three command lines (after the script's path):
//     --list-sheets <file>                      a JSON array of sheet names, or {"error": "..."}
//     --headers <file> <sheet>                  a JSON array of the first row's column names
//     <file> <sheet> --sql <table> <columns> <positions>
//                                               the rows of the named columns (a JSON array of
//                                               names), as "TOTAL_ROWS:<n>" and
//                                               "@@BATCH@@<JSON array of rows>" lines
// The positions (a JSON array of column numbers from 0, one per name) say which sheet column
// each name stands for, since two columns may bear one name; the script checks that the name is
// still the one there. Without them, as older callers run it, a name stands for its first column.
// Answers come on standard output; diagnostics on standard error, which is read apart. Texts come
// as spreadsheet programs show them: the script decodes a workbook's "_xHHHH_" escapes, and the
// program takes its strings as they are.
struct ExcelConverter
{
    static inline const QString kScriptName = QStringLiteral("excel_to_json.py");

    QString scriptPath;
    // Tried in order by the sheet listing; the first that answers is used for the rest.
    QList<QString> interpreters;

    // The script installed beside the program, and only there: one in the working directory
    // or elsewhere is never run. The interpreters: a runtime folder beside the program
    // ("python-runtime/bin/python3") when there is one, the system's /usr/bin/python3, then
    // "python3" from the search path.
    static ExcelConverter installed();
};

// The JSON in an answer that may have text around it: from the first "[" to the last "]" when
// there is such a span, else from the first "{" to the last "}", else the bytes as they are.
QByteArray extractJsonPayload(const QByteArray &bytes);

// The columns argument of the data conversion: the names as a compact JSON array of strings.
QString excelColumnsArgument(const QList<QString> &names);
// The positions argument of the data conversion: the sheet columns (from 0) of those names, as
// a compact JSON array of numbers.
QString excelPositionsArgument(const QList<int> &positions);

// The sheet name passed to the converter: "0" (the first sheet) when none is chosen.
QString excelSheetArgument(const QString &sheet);
