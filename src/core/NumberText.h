#pragma once

#include <QString>

// The shortest text that reads back as the same float. The server sends a FLOAT rounded to 6
// significant digits, and the float read from that text, widened to a double and printed, would
// show digits the server never sent (3.14 as 3.140000104904175).
QString shortestFloatText(float value);
// The shortest text that the server reads back into a FLOAT column as the same value
// (toServerFloatText): what a FLOAT cell of the data grid shows and copies, so that its text
// typed or pasted again stores the float it came from.
QString serverFloatText(float value);
