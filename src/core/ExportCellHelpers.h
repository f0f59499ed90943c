#pragma once

#include <QByteArrayView>
#include <QString>

class QVariant;

// How the XLSX export writes the cells of a column.
enum class ExcelExportColumnKind {
    Text = 0,
    Integer = 1, // a number; every value of the type fits a double exactly
    Real = 2,    // a floating-point number
    DateTime = 3,
    Date = 4,
    Time = 5,
    // Numbers whose values may have more digits than a spreadsheet keeps (BIGINT, DECIMAL): a
    // cell is written as a number only when excelNumberTextIsExact accepts its text, and as
    // text otherwise, so no digit is lost.
    BigInteger = 6,
    Decimal = 7,
    // BIT values, which arrive as big-endian bytes rather than digits: written as the number
    // the bytes hold.
    Bit = 8,
};

// The kind for a column's DATA_TYPE as information_schema.COLUMNS reports it (a bare type name).
ExcelExportColumnKind excelExportKindFromMysqlDataType(const QString &dataType);

// The kind for one value. 64-bit integers with more digits than excelNumberTextIsExact allows
// are Text.
ExcelExportColumnKind excelExportKindFromVariant(const QVariant &value);

// True when the decimal text (optional sign, digits, optional fraction) has at most 15
// significant digits: a spreadsheet keeps numbers as doubles and shows 15 digits, and a double
// gives any such text back unchanged. Anything longer, or not a plain decimal, is false.
bool excelNumberTextIsExact(QByteArrayView text);

// The plain text of a cell for CSV, JSON and XLSX: SQL NULL gives an empty text (callers that
// must keep NULL apart from '' test for it first), bytes give upper-case hex, bool "1"/"0",
// date-times "yyyy-MM-dd HH:mm:ss", dates and times ISO, anything else its toString().
QString exportCellText(const QVariant &value);
