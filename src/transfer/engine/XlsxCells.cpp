#include "XlsxCells.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

namespace {

const char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

bool isCellDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number of the `count` digits at `text`, or -1 when one of them is no digit.
int digitsAt(const char *text, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (!isCellDigit(text[i]))
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Whether the text after whole seconds is nothing or a fraction of a second (".123...").
bool isFractionOrNothing(const char *text, quint64 length)
{
    if (length == 0)
        return true;
    if (text[0] != '.' || length == 1)
        return false;
    return std::all_of(text + 1, text + length, isCellDigit);
}

// "hh:mm:ss" at `text` (exactly eight characters), seconds without their fraction.
bool readClock(const char *text, int &hour, int &minute, int &second)
{
    if (text[2] != ':' || text[5] != ':')
        return false;
    hour = digitsAt(text, 2);
    minute = digitsAt(text + 3, 2);
    second = digitsAt(text + 6, 2);
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// The length of the UTF-8 sequence a lead byte announces (1 for a byte that leads none).
quint64 sequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

bool isControlByte(unsigned char byte)
{
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// A control character that a cell's text holds as its escape "_xHHHH_": XML cannot hold it, or,
// a carriage return, would read it back as a line feed.
bool isEscapedControl(unsigned char byte)
{
    return byte < 0x20 && byte != '\t' && byte != '\n';
}

bool isHexDigit(char c)
{
    return isCellDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// U+FFFE or U+FFFF at `pos` (their code, else 0): characters, but none that XML holds.
uint nonCharacterAt(const unsigned char *data, quint64 length, quint64 pos)
{
    if (data[pos] != 0xEF || pos + 2 >= length || data[pos + 1] != 0xBF || data[pos + 2] < 0xBE)
        return 0;
    return 0xFFC0 | (data[pos + 2] & 0x3F);
}

// Whether the character at `pos` is written as its escape.
bool isEscapedCharacter(const unsigned char *data, quint64 length, quint64 pos)
{
    return isEscapedControl(data[pos]) || nonCharacterAt(data, length, pos) != 0;
}

// Whether "_xHHHH" stands at `pos` before a "_" or before a character written as its escape
// (which begins with one): a reader would take it for an escape, so its "_" is escaped itself.
bool startsLiteralEscape(const unsigned char *data, quint64 length, quint64 pos)
{
    constexpr quint64 kSize = 7; // "_xHHHH_"
    if (data[pos] != '_' || pos + kSize > length || data[pos + 1] != 'x')
        return false;
    for (quint64 i = 2; i < kSize - 1; ++i) {
        if (!isHexDigit(char(data[pos + i])))
            return false;
    }
    const quint64 next = pos + kSize - 1;
    return data[next] == '_' || isEscapedCharacter(data, length, next);
}

// The escape "_xHHHH_" of `code`, which XML cannot hold as it is.
void appendEscape(QByteArray &out, uint code)
{
    out.append("_x");
    out.append(QByteArray::number(code, 16).toUpper().rightJustified(4, '0'));
    out.append('_');
}

// Whether the bytes at `pos` are written otherwise than they stand.
bool needsRewriting(const unsigned char *data, quint64 length, quint64 pos)
{
    quint64 skip = 0;
    return isEscapedCharacter(data, length, pos) || startsLiteralEscape(data, length, pos) ||
           isIllegalXml(reinterpret_cast<const char *>(data), length, pos, skip);
}

// Appends the character at `pos` as a cell's text holds it; returns the position after it.
quint64 appendCellCharacter(QByteArray &out, const unsigned char *data, quint64 length, quint64 pos)
{
    if (isEscapedControl(data[pos])) {
        appendEscape(out, data[pos]);
        return pos + 1;
    }
    if (const uint code = nonCharacterAt(data, length, pos)) {
        appendEscape(out, code);
        return pos + 3;
    }
    if (startsLiteralEscape(data, length, pos)) {
        appendEscape(out, '_');
        return pos + 1;
    }
    // Bytes that are no character at all: U+FFFD stands for them.
    quint64 skip = 0;
    if (isIllegalXml(reinterpret_cast<const char *>(data), length, pos, skip)) {
        out.append(kReplacement, 3);
        return pos + skip;
    }
    const quint64 size = sequenceLength(data[pos]);
    out.append(reinterpret_cast<const char *>(data + pos), static_cast<qsizetype>(size));
    return pos + size;
}

// The length of the escape "_xHHHH_" at `pos`, else 0.
quint64 escapeLengthAt(const char *data, quint64 length, quint64 pos)
{
    constexpr quint64 kSize = 7;
    if (data[pos] != '_' || pos + kSize > length || data[pos + 1] != 'x' ||
        data[pos + kSize - 1] != '_')
        return 0;
    return std::all_of(data + pos + 2, data + pos + kSize - 1, isHexDigit) ? kSize : 0;
}

// How many bytes of a sequence starting at `pos` are not valid UTF-8 for XML (0 when the
// sequence is valid): the lead byte alone when it leads nothing or its follower is wrong, else
// the bytes read before the sequence turned out wrong.
quint64 invalidSequenceLength(const unsigned char *data, quint64 length, quint64 pos)
{
    const unsigned char lead = data[pos];
    if (lead < 0x80)
        return 0;
    // A UTF-16 surrogate encoded on its own counts as one character, replaced as a whole.
    if (lead == 0xED && pos + 2 < length && data[pos + 1] >= 0xA0 && data[pos + 1] <= 0xBF &&
        data[pos + 2] >= 0x80 && data[pos + 2] <= 0xBF)
        return 3;
    const quint64 size = sequenceLength(lead);
    // C0 and C1 lead only overlong forms, F5 and above code points beyond U+10FFFF.
    if (size == 1 || lead == 0xC0 || lead == 0xC1 || lead > 0xF4)
        return 1;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0; // overlong
    else if (lead == 0xED)
        high = 0x9F; // UTF-16 surrogates
    else if (lead == 0xF0)
        low = 0x90; // overlong
    else if (lead == 0xF4)
        high = 0x8F; // beyond U+10FFFF
    for (quint64 i = 1; i < size; ++i) {
        if (pos + i >= length)
            return i;
        const unsigned char next = data[pos + i];
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF))
            return i;
    }
    // U+FFFE and U+FFFF are no XML characters.
    if (lead == 0xEF && data[pos + 1] == 0xBF && data[pos + 2] >= 0xBE)
        return 3;
    return 0;
}

QByteArray hexText(const char *data, unsigned long length)
{
    return QByteArray::fromRawData(data, static_cast<qsizetype>(length)).toHex().toUpper();
}

// The number that the big-endian bytes of a BIT value hold, as decimal digits.
QByteArray bitValueText(const char *data, unsigned long length)
{
    quint64 value = 0;
    for (unsigned long i = 0; i < length; ++i)
        value = (value << 8) | static_cast<unsigned char>(data[i]);
    return QByteArray::number(value);
}

bool parseNumber(const char *data, unsigned long length, double &value)
{
    // std::from_chars reads the C notation whatever the locale, which strtod does not.
    const char *end = data + length;
    const auto [stop, error] = std::from_chars(data, end, value);
    return error == std::errc() && stop == end;
}

// `data` is followed by a NUL byte, as the client library's cell buffers are. `binaryHex`: the
// text is the hexadecimal of a binary value.
lxw_error writeText(lxw_worksheet *sheet, int row, int column, const char *data,
                    unsigned long length, XlsxCellCuts *cuts, bool binaryHex = false)
{
    QByteArray copy = sanitizeXmlUtf8(data, length);
    const bool cleaned = !copy.isEmpty();
    const char *text = cleaned ? copy.constData() : data;
    const quint64 size = cleaned ? quint64(copy.size()) : length;
    // A text of no more bytes than the limit has no more characters either.
    const quint64 cut = size > quint64(kXlsxMaxCellChars)
                            ? utf8TruncateAtChars(text, size, quint64(kXlsxMaxCellChars))
                            : size;
    if (cut < size) {
        copy = QByteArray(text, static_cast<qsizetype>(cut));
        text = copy.constData();
        if (cuts) {
            cuts->cells.fetch_add(1);
            if (binaryHex)
                cuts->binaryCells.fetch_add(1);
        }
    }
    if (cut == 0)
        return LXW_NO_ERROR;
    return worksheet_write_string(sheet, row, column, text, nullptr);
}

// Whether a spreadsheet holds the number: it has no infinities and no numbers beyond
// 9.99999999999999E+307 or, but for zero, closer to zero than the smallest normal double.
bool fitsASpreadsheet(double value)
{
    constexpr double kLargest = 9.99999999999999e307;
    const double magnitude = std::fabs(value);
    return value == 0 || (magnitude <= kLargest && magnitude >= DBL_MIN);
}

// Which numbers of a column a spreadsheet would change, and so are written as text.
enum class Digits {
    AnyKept,   // INT and smaller, FLOAT and DOUBLE: every number is a number cell
    OfTheText, // BIGINT and DECIMAL: more than 15 significant digits in the server's text
};

// A number cell, or a text cell when the text is no number a spreadsheet holds or, for BIGINT
// and DECIMAL, has more digits than a spreadsheet keeps. A FLOAT or DOUBLE stays a number, so
// that a column of them adds up; the library writes 16 significant digits of it, and a value
// that needs 17 may differ in its last one.
lxw_error writeNumberOrText(lxw_worksheet *sheet, int row, int column, const char *data,
                            unsigned long length, Digits digits, XlsxCellCuts *cuts)
{
    double value = 0;
    const QByteArrayView text(data, static_cast<qsizetype>(length));
    const bool number = (digits != Digits::OfTheText || excelNumberTextIsExact(text)) &&
                        parseNumber(data, length, value) && fitsASpreadsheet(value);
    if (number)
        return worksheet_write_number(sheet, row, column, value, nullptr);
    return writeText(sheet, row, column, data, length, cuts);
}

} // namespace

QString excelSheetNameFromTable(const QString &table)
{
    static const QRegularExpression forbidden(QStringLiteral("[\\\\/?*\\[\\]:\\x00-\\x1f]"));
    QString name = table.trimmed();
    name.replace(forbidden, QStringLiteral("_"));
    constexpr qsizetype kMaxLength = 31;
    if (name.size() > kMaxLength)
        name.truncate(name.at(kMaxLength - 1).isHighSurrogate() ? kMaxLength - 1 : kMaxLength);
    // A spreadsheet refuses a sheet name that begins or ends with an apostrophe.
    if (name.startsWith(QLatin1Char('\'')))
        name[0] = QLatin1Char('_');
    if (name.endsWith(QLatin1Char('\'')))
        name[name.size() - 1] = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("Sheet1") : name;
}

bool rawCStrToLxwDatetime(const char *text, quint64 length, lxw_datetime &out)
{
    if (!text || length < 10 || text[4] != '-' || text[7] != '-')
        return false;
    const int year = digitsAt(text, 4);
    const int month = digitsAt(text + 5, 2);
    const int day = digitsAt(text + 8, 2);
    if (year < 1900 || !QDate::isValid(year, month, day))
        return false;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (length > 10 &&
        (length < 19 || text[10] != ' ' || !readClock(text + 11, hour, minute, second) ||
         !isFractionOrNothing(text + 19, length - 19)))
        return false;
    out = {year, month, day, hour, minute, double(second)};
    return true;
}

bool rawCStrToLxwTime(const char *text, quint64 length, lxw_datetime &out)
{
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!text || length < 8 || !readClock(text, hour, minute, second) ||
        !isFractionOrNothing(text + 8, length - 8))
        return false;
    // Year, month and day 0: a time of day without a date.
    out = {0, 0, 0, hour, minute, double(second)};
    return true;
}

bool isIllegalXml(const char *data, quint64 length, quint64 pos, quint64 &skip)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    if (isControlByte(bytes[pos])) {
        skip = 1;
        return true;
    }
    skip = invalidSequenceLength(bytes, length, pos);
    return skip > 0;
}

QByteArray sanitizeXmlUtf8(const char *data, quint64 length)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    quint64 pos = 0;
    while (pos < length) {
        const unsigned char byte = bytes[pos];
        if (byte >= 0x20 && byte < 0x80 && byte != '_') {
            ++pos;
            continue;
        }
        if (needsRewriting(bytes, length, pos))
            break;
        pos += sequenceLength(byte);
    }
    if (pos >= length)
        return QByteArray();

    QByteArray clean;
    clean.reserve(static_cast<qsizetype>(length + 16));
    clean.append(data, static_cast<qsizetype>(pos));
    while (pos < length)
        pos = appendCellCharacter(clean, bytes, length, pos);
    return clean;
}

quint64 utf8TruncateAtChars(const char *data, quint64 length, quint64 maxChars)
{
    // The library counts each of an escape's seven characters; a reader counts the one it stands
    // for, so the library's count is the tighter one.
    quint64 pos = 0;
    quint64 written = 0;
    while (pos < length) {
        const quint64 escape = escapeLengthAt(data, length, pos);
        const quint64 size =
            escape > 0 ? escape : sequenceLength(static_cast<unsigned char>(data[pos]));
        const quint64 chars = escape > 0 ? escape : 1;
        if (written + chars > maxChars)
            break;
        written += chars;
        pos += size;
    }
    return std::min(pos, length);
}

lxw_error writeRawXlsxCell(lxw_worksheet *sheet, int row, int column, const char *data,
                           unsigned long length, DatabaseBridge::RawFieldKind rawKind,
                           ExcelExportColumnKind kind, const XlsxCellFormats &formats,
                           XlsxCellCuts *cuts)
{
    if (!data)
        return LXW_NO_ERROR;
    if (rawKind == DatabaseBridge::RawFieldKind::Binary) {
        if (kind == ExcelExportColumnKind::Bit && length <= 8) {
            const QByteArray digits = bitValueText(data, length);
            return writeNumberOrText(sheet, row, column, digits.constData(),
                                     static_cast<unsigned long>(digits.size()), Digits::OfTheText,
                                     cuts);
        }
        const QByteArray hex = hexText(data, length);
        return writeText(sheet, row, column, hex.constData(),
                         static_cast<unsigned long>(hex.size()), cuts, true);
    }

    lxw_datetime when{};
    switch (kind) {
    case ExcelExportColumnKind::DateTime:
    case ExcelExportColumnKind::Date:
        if (rawCStrToLxwDatetime(data, length, when))
            return worksheet_write_datetime(sheet, row, column, &when,
                                            kind == ExcelExportColumnKind::Date ? formats.date
                                                                                : formats.dateTime);
        break;
    case ExcelExportColumnKind::Time:
        if (rawCStrToLxwTime(data, length, when))
            return worksheet_write_datetime(sheet, row, column, &when, formats.time);
        break;
    case ExcelExportColumnKind::Integer:
    case ExcelExportColumnKind::Bit:
    case ExcelExportColumnKind::Real:
        return writeNumberOrText(sheet, row, column, data, length, Digits::AnyKept, cuts);
    case ExcelExportColumnKind::BigInteger:
    case ExcelExportColumnKind::Decimal:
        return writeNumberOrText(sheet, row, column, data, length, Digits::OfTheText, cuts);
    case ExcelExportColumnKind::Text:
        break;
    }
    return writeText(sheet, row, column, data, length, cuts);
}

QList<ExcelExportColumnKind> excelColumnKinds(const QList<QString> &dataTypes, bool customQuery)
{
    QList<ExcelExportColumnKind> kinds;
    kinds.reserve(dataTypes.size());
    for (const QString &type : dataTypes)
        kinds.append(customQuery ? ExcelExportColumnKind::Text
                                 : excelExportKindFromMysqlDataType(type));
    return kinds;
}
