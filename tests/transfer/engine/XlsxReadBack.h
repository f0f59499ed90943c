#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// A workbook as a spreadsheet program reads it, through python3's openpyxl (read_xlsx.py
// beside this file): the oracle for what the export's XLSX files hold.
struct XlsxReadBack
{
    QString error; // empty when the workbook was read
    QStringList sheets;
    int rows = 0;          // of the first sheet
    qint64 sheetBytes = 0; // the size of the first sheet's XML in the package
    QJsonObject cells;

    // A cell of the first sheet as "type:value" ("n:12.5", "s:text", "d:2024-03-05T00:00:00",
    // "t:12:34:56.789000"); "" for an empty cell.
    QString cell(const QString &coordinate) const;
    QString numberFormat(const QString &coordinate) const;
};

XlsxReadBack readXlsx(const QString &path);
