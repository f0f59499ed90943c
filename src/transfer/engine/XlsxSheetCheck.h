#pragma once

#include <QByteArray>
#include <QString>

// Whether a worksheet inside a written workbook is whole. The XLSX library copies each sheet
// through a temporary file while it puts the workbook together and does not look at how those
// writes went: a full disk or a limit on file sizes leaves a sheet cut short inside a package
// that is otherwise sound. The sheet is unpacked and must end as a worksheet's XML does.
struct [[nodiscard]] XlsxSheetCheck
{
    QString error; // why the sheet is not whole; empty when it is

    bool ok() const { return error.isEmpty(); }
};

// Checks the member `member` ("xl/worksheets/sheet1.xml") of the workbook at `path`.
XlsxSheetCheck checkXlsxSheetIsWhole(const QString &path, const QByteArray &member);
