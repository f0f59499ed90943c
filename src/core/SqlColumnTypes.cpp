#include "SqlColumnTypes.h"

#include <QSet>

using namespace Qt::StringLiterals;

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
    static const QSet<QString> binaryTypes = {u"tinyblob"_s,
                                              u"blob"_s,
                                              u"mediumblob"_s,
                                              u"longblob"_s,
                                              u"binary"_s,
                                              u"varbinary"_s,
                                              u"bit"_s,
                                              u"geometry"_s,
                                              u"point"_s,
                                              u"linestring"_s,
                                              u"polygon"_s,
                                              u"multipoint"_s,
                                              u"multilinestring"_s,
                                              u"multipolygon"_s,
                                              u"geometrycollection"_s};
    return binaryTypes.contains(sqlTypeName(sqlType));
}
