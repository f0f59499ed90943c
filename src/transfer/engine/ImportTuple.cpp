/*
 * Builds the parenthesized value list of one INSERT row and chooses, per target column, how each
 * value is written: hex bytes as X'..', whole numbers bare in integer columns, anything else as an
 * escaped string literal. Column kinds come from the DESCRIBE type name, and one tuple buffer is
 * reused for every row.
 */
#include "ImportTuple.h"

#include "SqlColumnTypes.h"
#include "SqlTextHelpers.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isDigits(QByteArrayView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isIntegerText(QByteArrayView text)
{
    // A single leading minus is allowed; "-" alone or "+5" is not integer text and goes as a
    // string literal.
    return isDigits(text.startsWith('-') ? text.sliced(1) : text);
}

bool isHexText(QByteArrayView text)
{
    // An odd count of digits cannot spell whole bytes, so "abc" goes as text. Empty text passes
    // and is written as X''.
    return text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

} // namespace

ImportColumnKind importColumnKindForType(const QString &sqlType)
{
    static const QList<QString> integerTypes = {u"tinyint"_s, u"smallint"_s, u"mediumint"_s,
                                                u"int"_s,     u"integer"_s,  u"bigint"_s,
                                                u"year"_s};
    const QString name = sqlTypeName(sqlType);
    if (name == u"bit")
        return ImportColumnKind::Bit;
    if (isBinarySqlType(name))
        return ImportColumnKind::Binary;
    return integerTypes.contains(name) ? ImportColumnKind::Integer : ImportColumnKind::Text;
}

ImportTuple::ImportTuple(QList<ImportColumnKind> kinds)
    : m_kinds(std::move(kinds))
{}

void ImportTuple::begin()
{
    m_text.clear();
    m_text.append('(');
    m_column = 0;
}

void ImportTuple::separate()
{
    // The first value gets no separator; m_column counts the values written so far, which is also
    // the index of the next value's kind.
    if (m_column++ > 0)
        m_text.append(", ");
}

void ImportTuple::appendNull()
{
    separate();
    m_text.append("NULL");
}

void ImportTuple::appendText(QByteArrayView utf8)
{
    // The kind is read before separate() advances m_column; past the last kind, value() yields the
    // default enumerator, Text.
    const ImportColumnKind kind = m_kinds.value(m_column);
    separate();
    if ((kind == ImportColumnKind::Binary || kind == ImportColumnKind::Bit) && isHexText(utf8)) {
        m_text.append("X'");
        m_text.append(utf8);
        m_text.append('\'');
    } else if (kind == ImportColumnKind::Integer && isIntegerText(utf8)) {
        m_text.append(utf8);
    } else {
        appendSqlTextLiteral(m_text, utf8);
    }
}

void ImportTuple::appendWorkbookText(QByteArrayView utf8)
{
    if (m_kinds.value(m_column) == ImportColumnKind::Bit && isDigits(utf8))
        appendNumber(utf8);
    else
        appendText(utf8);
}

void ImportTuple::appendNumber(QByteArrayView number)
{
    separate();
    m_text.append(number);
}

void ImportTuple::appendBool(bool value)
{
    separate();
    m_text.append(value ? '1' : '0');
}

const QByteArray &ImportTuple::finish()
{
    m_text.append(')');
    return m_text;
}
