#pragma once

#include <QString>

// The shortest text that reads back as the same float: what a FLOAT cell shows. The server sends
// a FLOAT rounded to 6 significant digits, and the float read from that text, widened to a
// double and printed, would show digits the server never sent (3.14 as 3.140000104904175).
QString shortestFloatText(float value);
