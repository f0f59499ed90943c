#pragma once

#include <QString>

// What a column's type, as the server describes it ("varbinary(16)", "int(11) unsigned",
// "point"), says about the values it holds.

// The type's name in lower case: the word before its length or attributes ("varbinary",
// "int", "point").
QString sqlTypeName(const QString &sqlType);
// Whether the column holds bytes: the binary and blob types, BIT and the spatial types (whose
// values are the server's own bytes: a 4-byte SRID followed by the WKB).
bool isBinarySqlType(const QString &sqlType);
// Whether no value of the type is written as an empty text: the numbers, BIT, the dates and
// times, YEAR, the spatial types and the address and UUID types. The server stores '' there
// as 0 or a zero date, or refuses it. False for the character, text and binary types, ENUM
// and SET, which hold '' as a value of their own, and for a type not known.
bool sqlTypeHasNoEmptyValue(const QString &sqlType);
