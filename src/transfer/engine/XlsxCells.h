#pragma once

#include "DatabaseBridge.h"
#include "ExportCellHelpers.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <xlsxwriter.h>

#include <atomic>

// Writing one XLSX cell from the bytes the server sent for it, and naming the worksheet. Only
// the export's sources include this header: it brings in libxlsxwriter's.

// The number formats the export's worksheet gives its date and time cells.
struct XlsxCellFormats
{
    lxw_format *dateTime = nullptr; // "dd/mm/yyyy hh:mm:ss AM/PM"
    lxw_format *date = nullptr;     // "dd/mm/yyyy"
    lxw_format *time = nullptr;     // "hh:mm:ss"
};

// The most characters a text cell may hold.
inline constexpr qsizetype kXlsxMaxCellChars = 32767;

// The worksheet name for a table: trimmed, every character a sheet name may not hold ( \ / ? *
// [ ] : and control characters) and an apostrophe at either end replaced by "_", at most 31
// UTF-16 units; "Sheet1" for an empty name.
QString excelSheetNameFromTable(const QString &table);

// Reads "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss" or the same with a fraction of a second, as the
// server writes DATE, DATETIME and TIMESTAMP values; the fraction is left out, so that no value
// rounds up into the next second (or past the last day a spreadsheet holds). False for anything
// else, for a date that is not in the calendar (the zero date among them) and for a date before
// 1900, which a spreadsheet cannot hold.
bool rawCStrToLxwDatetime(const char *text, quint64 length, lxw_datetime &out);
// Reads a TIME value ("hh:mm:ss", with a fraction of a second or not, which is left out) as a
// time of day: false for a negative time and for one of a day or more, which are no time of day.
bool rawCStrToLxwTime(const char *text, quint64 length, lxw_datetime &out);

// Whether the bytes at `pos` may not stand in XML text: a control character other than tab, line
// feed and carriage return (`skip` 1), or a sequence that is not UTF-8 or encodes a UTF-16
// surrogate, U+FFFE or U+FFFF (`skip` its length, at least 1).
bool isIllegalXml(const char *data, quint64 length, quint64 pos, quint64 &skip);
// The text as a cell holds it, every character kept: a character that XML cannot hold as it is
// (a control character other than tab and line feed, NUL and carriage return among them, U+FFFE
// and U+FFFF) is written as its escape "_xHHHH_" (its code in upper-case hexadecimal), which
// spreadsheet programs read back as the character, and the "_" of a literal "_xHHHH" that would
// read as an escape as "_x005F_". Bytes that are no UTF-8 character are replaced by U+FFFD.
// Returns an empty array when nothing is rewritten (the bytes can be used as they are).
QByteArray sanitizeXmlUtf8(const char *data, quint64 length);
// The byte length of the longest start of a cell's text that holds at most `maxChars`
// characters both as the library counts them, which refuses a longer text and counts each of an
// escape's seven characters, and as a reader counts them, for whom an escape is the one
// character it stands for (all of the text when it is shorter). The cut never falls inside an
// escape or a character.
quint64 utf8TruncateAtChars(const char *data, quint64 length, quint64 maxChars);

// Text cells cut at kXlsxMaxCellChars while a sheet is written.
struct XlsxCellCuts
{
    std::atomic<int> cells{0};
    // Those of them that held the hexadecimal of a binary value: cut, it reads back as text.
    std::atomic<int> binaryCells{0};
};

// Writes one data cell from the server's bytes (null: SQL NULL), which must be followed by a NUL
// byte as the client library's cell buffers are. NULL and empty text give no cell. Binary values
// are written as upper-case hex, BIT values as their number; numbers are read without regard to
// the locale and written as number cells (FLOAT and DOUBLE with the library's 16 significant
// digits), but as text when a spreadsheet cannot hold them, or when a BIGINT, DECIMAL or BIT
// value has more digits than a spreadsheet keeps (the import reads a BIT column's digits back
// as their number); dates and times that a spreadsheet cannot hold are written as
// text. Text is written by sanitizeXmlUtf8; one longer than kXlsxMaxCellChars is cut by
// utf8TruncateAtChars and counted in `cuts` (which may be null). Returns the worksheet's answer.
lxw_error writeRawXlsxCell(lxw_worksheet *sheet, int row, int column, const char *data,
                           unsigned long length, DatabaseBridge::RawFieldKind rawKind,
                           ExcelExportColumnKind kind, const XlsxCellFormats &formats,
                           XlsxCellCuts *cuts);

// The kind of each of `columns` from its DATA_TYPE in `dataTypes` (same order); Text for every
// column of a custom query, whose values are written as text.
QList<ExcelExportColumnKind> excelColumnKinds(const QList<QString> &dataTypes, bool customQuery);
