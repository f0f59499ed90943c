#include "SqlColumnTypes.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {

bool isSpatialTypeName(const QString &name)
{
    static const QSet<QString> spatialTypes = {
        u"geometry"_s,   u"point"_s,           u"linestring"_s,   u"polygon"_s,
        u"multipoint"_s, u"multilinestring"_s, u"multipolygon"_s, u"geometrycollection"_s};
    return spatialTypes.contains(name);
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
        u"tinyint"_s,   u"smallint"_s, u"mediumint"_s, u"int"_s,     u"integer"_s,
        u"bigint"_s,    u"decimal"_s,  u"dec"_s,       u"numeric"_s, u"fixed"_s,
        u"float"_s,     u"double"_s,   u"real"_s,      u"bool"_s,    u"boolean"_s,
        u"serial"_s,    u"bit"_s,      u"date"_s,      u"time"_s,    u"datetime"_s,
        u"timestamp"_s, u"year"_s,     u"inet4"_s,     u"inet6"_s,   u"uuid"_s};
    const QString name = sqlTypeName(sqlType);
    return types.contains(name) || isSpatialTypeName(name);
}
