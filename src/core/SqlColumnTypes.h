#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// What a column's type, as the server describes it ("varbinary(16)", "int(11) unsigned",
// "point"), says about the values it holds.

// The type's name in lower case: the word before its length or attributes ("varbinary",
// "int", "point").
QString sqlTypeName(const QString &sqlType);
// Whether the column holds bytes: the binary and blob types, BIT and the spatial types (whose
// values are the server's own bytes: a 4-byte SRID followed by the WKB).
bool isBinarySqlType(const QString &sqlType);
// Whether no value of the type is written as an empty text: the numbers, BIT, the dates and
// times, YEAR, the spatial types, the address and UUID types, JSON and an ENUM that lists no ''
// member. The server stores '' there as 0, a zero date or an invalid member, or refuses it (as
// a JSON column does: '' is no JSON document).
// False for the character, text and binary types, SET and an ENUM with a '' member, which hold
// '' as a value of their own, and for a type not known (an ENUM whose members are not given).
bool sqlTypeHasNoEmptyValue(const QString &sqlType);
// The bits of a BIT type: "bit(8)" 8, "bit" 1.
int bitTypeWidth(const QString &sqlType);
// A YEAR arrives from the server as a number, which drops the digits the server wrote: the year
// 0000 reads 0, and 0 sent back as the text '0' is the year 2000. In `rows`, read from columns
// of the types `sqlTypes` (one per column; empty where unknown), every YEAR becomes the text
// the server wrote ("0000", "1999"; two digits in a YEAR(2) column), which goes back unchanged.
void keepYearsAsWritten(QList<QList<QVariant>> &rows, const QList<QString> &sqlTypes);
