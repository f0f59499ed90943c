/*
 * Chooses how the XLSX export writes a column, either from a server type name or from a single
 * value, and gives the plain text of a cell for the exports. Big integers and decimals count as
 * numbers only when their text has at most 15 significant digits. excelNumberTextIsExact decides
 * this by walking the digits once.
 */
#include "ExportCellHelpers.h"

#include <QDateTime>
#include <QVariant>

namespace {

constexpr qsizetype kExactSignificantDigits = 15;

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

ExcelExportColumnKind integerKindFor(const QByteArray &digits)
{
    return excelNumberTextIsExact(digits) ? ExcelExportColumnKind::Integer
                                          : ExcelExportColumnKind::Text;
}

} // namespace

ExcelExportColumnKind excelExportKindFromMysqlDataType(const QString &dataType)
{
    const QString type = dataType.toLower();
    if (type == u"tinyint" || type == u"smallint" || type == u"mediumint" || type == u"int" ||
        type == u"year")
        return ExcelExportColumnKind::Integer;
    if (type == u"bigint")
        return ExcelExportColumnKind::BigInteger;
    if (type == u"bit")
        return ExcelExportColumnKind::Bit;
    if (type == u"float" || type == u"double")
        return ExcelExportColumnKind::Real;
    if (type.contains(u"decimal"))
        return ExcelExportColumnKind::Decimal;
    if (type == u"datetime" || type == u"timestamp")
        return ExcelExportColumnKind::DateTime;
    if (type == u"date")
        return ExcelExportColumnKind::Date;
    if (type == u"time")
        return ExcelExportColumnKind::Time;
    return ExcelExportColumnKind::Text;
}

ExcelExportColumnKind excelExportKindFromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        return ExcelExportColumnKind::Integer;
    case QMetaType::LongLong:
        // A 64-bit value is Integer only when its decimal text has at most 15 significant digits,
        // and Text otherwise. For example, 123456789012345678 has 18 digits, so it becomes Text.
        return integerKindFor(QByteArray::number(value.toLongLong()));
    case QMetaType::ULongLong:
        return integerKindFor(QByteArray::number(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return ExcelExportColumnKind::Real;
    case QMetaType::QDateTime:
        return ExcelExportColumnKind::DateTime;
    case QMetaType::QDate:
        return ExcelExportColumnKind::Date;
    case QMetaType::QTime:
        return ExcelExportColumnKind::Time;
    default:
        return ExcelExportColumnKind::Text;
    }
}

bool excelNumberTextIsExact(QByteArrayView text)
{
    // Only one leading sign is dropped. A second sign, or any other character, fails the digit
    // check.
    if (text.startsWith('-') || text.startsWith('+'))
        text = text.sliced(1);
    qsizetype digitCount = 0;
    // The indices count digits only. For "0.0012300", firstNonZero is 3 and lastNonZero is 5,
    // which gives three significant digits.
    qsizetype firstNonZero = -1;
    qsizetype lastNonZero = -1;
    bool seenPoint = false;
    for (const char c : text) {
        if (c == '.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!isAsciiDigit(c))
            return false;
        if (c != '0') {
            if (firstNonZero < 0)
                firstNonZero = digitCount;
            lastNonZero = digitCount;
        }
        ++digitCount;
    }
    // A lone sign or point has no digits, so it is refused.
    if (digitCount == 0)
        return false;
    // Zeros before the first and after the last other digit only place the point.
    return firstNonZero < 0 || lastNonZero - firstNonZero + 1 <= kExactSignificantDigits;
}

QString exportCellText(const QVariant &value)
{
    // NULL is tested before the type switch, so a null value of any type gives an empty text.
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toHex().toUpper());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDateTime:
        // Date-times use a space instead of the ISO "T", and drop milliseconds.
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODate);
    default:
        return value.toString();
    }
}
