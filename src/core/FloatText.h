#pragma once

#include <charconv>

// The shortest text of a FLOAT `value` that the server reads back into a FLOAT column as that
// same value, written into [first, last) without a closing NUL; as std::to_chars, the result
// says where the text ends or that it did not fit. The float's own shortest text is not always
// one: the server reads a text as a double, refuses one beyond the largest FLOAT and rounds the
// rest to a float, so the largest FLOAT's own text, 3.4028235e+38, is out of range for it (it
// gets 3.4028234e+38).
std::to_chars_result toServerFloatText(char *first, char *last, float value);
