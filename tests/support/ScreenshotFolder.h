#pragma once

#include <QString>

// The one build folder the screenshot tests write their pictures to, for review by eye, made if it
// is missing. ctest names it; a test program run on its own writes beside itself.
QString screenshotFolder();
