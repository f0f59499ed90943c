/*
 * Converts cell values between what is stored and the text the grid shows and edits. cellEditText
 * is the base the other functions build on: NULL gives empty text, bytes give "0x" and uppercase
 * hexadecimal, floats go through serverFloatText, and anything else goes through
 * QVariant::toString. cellValueFromEditText reverses this for binary columns. readBitText parses a
 * BIT column's text into its bytes, most significant byte first, or into a problem.
 */
#include "CellValueText.h"

#include "NullCellLook.h"
#include "NumberText.h"

#include <QByteArray>

#include <algorithm>
#include <limits>

namespace {

const QLatin1String kHexPrefix("0x");

// An empty digit run passes, so "0x" alone becomes empty bytes. An odd count fails: "0xABC" is
// stored as the UTF-8 bytes of the whole text.
bool isHexDigits(QStringView text)
{
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return text.size() % 2 == 0;
}

// The value of a digit of `base` (2, 10 or 16); -1 for any other character.
int digitValue(QChar c, int base)
{
    int value = -1;
    if (c >= u'0' && c <= u'9')
        value = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        value = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        value = c.unicode() - u'A' + 10;
    // Digits beyond the base are refused: 'a' in base 10 gives 10, which is not below 10, so the
    // result is -1; '2' in base 2 gives -1 too.
    return value < base ? value : -1;
}

} // namespace

bool isBinaryCellValue(const QVariant &value)
{
    return value.typeId() == QMetaType::QByteArray;
}

QString cellEditText(const QVariant &value)
{
    if (!value.isValid())
        return QString();
    if (isBinaryCellValue(value))
        return kHexPrefix + QString::fromLatin1(value.toByteArray().toHex().toUpper());
    if (value.typeId() == QMetaType::Float)
        return serverFloatText(value.toFloat());
    return value.toString();
}

qsizetype cellEditTextLength(const QVariant &value)
{
    // Always 2 + 2n, so 3 bytes give 8, the length of "0x" plus six hex digits.
    if (isBinaryCellValue(value))
        return kHexPrefix.size() + 2 * value.toByteArray().size();
    return cellEditText(value).size();
}

bool isSameCellValue(const QVariant &a, const QVariant &b)
{
    // NULL equals only NULL; an empty string is a valid value and is not NULL.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    // Bytes are compared byte for byte and never equal a non-binary value, even one with the same
    // text.
    if (isBinaryCellValue(a) || isBinaryCellValue(b))
        return isBinaryCellValue(a) && isBinaryCellValue(b) && a.toByteArray() == b.toByteArray();
    return cellEditText(a) == cellEditText(b);
}

QString cellDisplayText(const QVariant &value)
{
    if (!value.isValid())
        return NullCellLook::text();
    const QString text = cellEditText(value);
    // A 300-character text shows as its first 256 characters plus "...", 259 in all.
    if (text.size() > kCellDisplayLimit)
        return text.left(kCellDisplayLimit) + QStringLiteral("...");
    return text;
}

QVariant cellValueFromEditText(const QString &text, bool binaryColumn)
{
    if (!binaryColumn)
        return text;
    // The prefix is matched in either case, so "0X" works too; QByteArray::fromHex reads digits of
    // both cases.
    if (text.startsWith(kHexPrefix, Qt::CaseInsensitive) &&
        isHexDigits(QStringView(text).mid(kHexPrefix.size())))
        return QByteArray::fromHex(text.mid(kHexPrefix.size()).toLatin1());
    return text.toUtf8();
}

BitText readBitText(const QString &text, int width)
{
    const QString typed = text.trimmed();
    QStringView digits(typed);
    int base = 10;
    if (typed.startsWith(kHexPrefix, Qt::CaseInsensitive)) {
        digits = digits.mid(kHexPrefix.size());
        base = 16;
    } else if (typed.size() >= 3 && (typed.front() == u'b' || typed.front() == u'B') &&
               typed[1] == u'\'' && typed.back() == u'\'') {
        // "b'101'" keeps "101": it skips "b'" and drops the closing quote. "b''" leaves no digits
        // and so is NotANumber.
        digits = digits.mid(2, typed.size() - 3);
        base = 2;
    }
    BitText bit;
    bit.problem = digits.isEmpty() ? BitText::Problem::NotANumber : BitText::Problem::None;
    const int bits = std::clamp(width, 1, 64);
    quint64 number = 0;
    for (const QChar c : digits) {
        const int digit = digitValue(c, base);
        // A bad digit returns at once with no bytes. Since the loop goes on after an overflow,
        // NotANumber wins over TooLarge.
        if (digit < 0)
            return {{}, BitText::Problem::NotANumber};
        // Tests before multiplying whether number * base + digit would pass the 64-bit maximum, so
        // the check itself never wraps.
        if (number > (std::numeric_limits<quint64>::max() - quint64(digit)) / quint64(base))
            bit.problem = BitText::Problem::TooLarge;
        number = number * quint64(base) + quint64(digit);
    }
    // The shift is skipped at 64 bits, where shifting by the full width is undefined. For width 3,
    // "8" shifts down to 1, which gives TooLarge.
    if (bits < 64 && number >> bits != 0 && bit.ok())
        bit.problem = BitText::Problem::TooLarge;
    if (!bit.ok())
        return bit;
    // Width 10 needs 2 bytes: 0x1FF becomes 0x01 then 0xFF, most significant first.
    const int bytes = (bits + 7) / 8;
    bit.bytes.resize(bytes);
    for (int i = 0; i < bytes; ++i)
        bit.bytes[bytes - 1 - i] = char((number >> (8 * i)) & 0xff);
    return bit;
}
