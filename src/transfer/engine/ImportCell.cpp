/*
 * Turns one JSON-source value into the matching ImportTuple call. Null and the two booleans carry
 * no text, while a number and a string pass their bytes to appendNumber or appendText.
 */
#include "ImportCell.h"

#include "ImportTuple.h"

void ImportCell::appendTo(ImportTuple &tuple) const
{
    switch (kind) {
    case Kind::Null:
        tuple.appendNull();
        break;
    case Kind::False:
        tuple.appendBool(false);
        break;
    case Kind::True:
        tuple.appendBool(true);
        break;
    case Kind::Number:
        tuple.appendNumber(text);
        break;
    case Kind::Text:
        tuple.appendText(text);
        break;
    }
}
