#include "SqlColumnTypes.h"

#include <QSet>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

bool isSpatialTypeName(const QString &name)
{
    static const QSet<QString> spatialTypes = {
        u"geometry"_s,   u"point"_s,           u"linestring"_s,   u"polygon"_s,
        u"multipoint"_s, u"multilinestring"_s, u"multipolygon"_s, u"geometrycollection"_s};
    return spatialTypes.contains(name);
}

qsizetype skipSpaces(QStringView text, qsizetype at)
{
    while (at < text.size() && text[at].isSpace())
        ++at;
    return at;
}

// Reads the quoted member at `at` of an ENUM or SET type as the server writes it (quotes
// doubled, backslashes escaped) and moves past it: its length, or nothing when no member is
// there.
std::optional<qsizetype> readQuotedMember(QStringView type, qsizetype &at)
{
    if (at >= type.size() || type[at] != u'\'')
        return std::nullopt;
    for (qsizetype length = 0, next = at + 1; next < type.size(); ++length) {
        if (type[next] == u'\\') {
            next += 2;
        } else if (type[next] != u'\'') {
            ++next;
        } else if (next + 1 < type.size() && type[next + 1] == u'\'') {
            next += 2;
        } else {
            at = next + 1;
            return length;
        }
    }
    return std::nullopt;
}

// Whether the members an ENUM type lists ("enum('','it''s')") include the empty text; nothing
// when the type lists none that can be read.
std::optional<bool> listsEmptyMember(QStringView type)
{
    qsizetype at = type.indexOf(u'(');
    if (at < 0)
        return std::nullopt;
    bool empty = false;
    QChar after = u',';
    while (after == u',') {
        at = skipSpaces(type, at + 1);
        const std::optional<qsizetype> length = readQuotedMember(type, at);
        if (!length)
            return std::nullopt;
        empty = empty || *length == 0;
        at = skipSpaces(type, at);
        after = at < type.size() ? type[at] : QChar();
    }
    if (after != u')')
        return std::nullopt;
    return empty;
}

// An ENUM without '' among its members: the server stores '' there as the invalid value (in a
// lax mode) or refuses it. An ENUM whose members are not known counts as having one.
bool isEnumWithoutEmptyMember(const QString &sqlType)
{
    return sqlTypeName(sqlType) == u"enum"_s && listsEmptyMember(sqlType) == false;
}

} // namespace

QString sqlTypeName(const QString &sqlType)
{
    const QString type = sqlType.trimmed().toLower();
    qsizetype end = 0;
    while (end < type.size() && type[end] != u'(' && !type[end].isSpace())
        ++end;
    return type.left(end);
}

bool isBinarySqlType(const QString &sqlType)
{
    static const QSet<QString> byteTypes = {u"tinyblob"_s, u"blob"_s,   u"mediumblob"_s,
                                            u"longblob"_s, u"binary"_s, u"varbinary"_s,
                                            u"bit"_s};
    const QString name = sqlTypeName(sqlType);
    return byteTypes.contains(name) || isSpatialTypeName(name);
}

bool sqlTypeHasNoEmptyValue(const QString &sqlType)
{
    static const QSet<QString> types = {
        u"tinyint"_s, u"smallint"_s, u"mediumint"_s, u"int"_s,    u"integer"_s, u"bigint"_s,
        u"decimal"_s, u"dec"_s,      u"numeric"_s,   u"fixed"_s,  u"float"_s,   u"double"_s,
        u"real"_s,    u"bool"_s,     u"boolean"_s,   u"serial"_s, u"bit"_s,     u"date"_s,
        u"time"_s,    u"datetime"_s, u"timestamp"_s, u"year"_s,   u"inet4"_s,   u"inet6"_s,
        u"uuid"_s,    u"json"_s};
    const QString name = sqlTypeName(sqlType);
    return types.contains(name) || isSpatialTypeName(name) || isEnumWithoutEmptyMember(sqlType);
}

int bitTypeWidth(const QString &sqlType)
{
    const qsizetype open = sqlType.indexOf(u'(');
    const qsizetype close = sqlType.indexOf(u')', open + 1);
    if (open < 0 || close < 0)
        return 1;
    bool ok = false;
    const int width = QStringView(sqlType).mid(open + 1, close - open - 1).trimmed().toInt(&ok);
    return ok && width > 0 ? width : 1;
}

void keepYearsAsWritten(QList<QList<QVariant>> &rows, const QList<QString> &sqlTypes)
{
    for (qsizetype column = 0; column < sqlTypes.size(); ++column) {
        const QString &type = sqlTypes[column];
        if (sqlTypeName(type) != QLatin1String("year"))
            continue;
        const int digits =
            type.simplified().remove(u' ').startsWith(QLatin1String("year(2)"), Qt::CaseInsensitive)
                ? 2
                : 4;
        for (QList<QVariant> &row : rows) {
            if (column < row.size() && row.at(column).typeId() == QMetaType::Int)
                row[column] =
                    QStringLiteral("%1").arg(row.at(column).toInt(), digits, 10, QLatin1Char('0'));
        }
    }
}
