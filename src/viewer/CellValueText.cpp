#include "CellValueText.h"

#include "NullCellLook.h"
#include "NumberText.h"

#include <QByteArray>

namespace {

const QLatin1String kHexPrefix("0x");

bool isHexDigits(QStringView text)
{
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return text.size() % 2 == 0;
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
    if (isBinaryCellValue(value))
        return kHexPrefix.size() + 2 * value.toByteArray().size();
    return cellEditText(value).size();
}

QString cellDisplayText(const QVariant &value)
{
    if (!value.isValid())
        return NullCellLook::text();
    const QString text = cellEditText(value);
    if (text.size() > kCellDisplayLimit)
        return text.left(kCellDisplayLimit) + QStringLiteral("...");
    return text;
}

QVariant cellValueFromEditText(const QString &text, bool binaryColumn)
{
    if (!binaryColumn)
        return text;
    if (text.startsWith(kHexPrefix, Qt::CaseInsensitive) &&
        isHexDigits(QStringView(text).mid(kHexPrefix.size())))
        return QByteArray::fromHex(text.mid(kHexPrefix.size()).toLatin1());
    return text.toUtf8();
}
