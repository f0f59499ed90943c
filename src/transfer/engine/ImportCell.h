#pragma once

#include <QByteArray>

class ImportTuple;

// One value of a JSON source (a member of a JSON file's row object, or a cell of the Excel
// converter's output), as it goes into a tuple.
struct ImportCell
{
    enum class Kind {
        Null,   // JSON null, or a member the row lacks
        False,  // written 0
        True,   // written 1
        Number, // `text` holds the number exactly as the source wrote it, written bare
        Text,   // `text` holds the string's UTF-8; a nested array or object as compact JSON
    };

    Kind kind = Kind::Null;
    QByteArray text;

    void appendTo(ImportTuple &tuple) const;
};
