#pragma once

#include <QString>

// A database's default character set and collation.
struct [[nodiscard]] SchemaCharsetInfo
{
    QString charset;
    QString collation;
    bool valid = false; // true when charset is not empty
    QString error;      // why the look-up failed; empty when it ran (found or not)
};
