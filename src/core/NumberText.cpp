/*
 * Writes a float into a 32-character buffer with std::to_chars or toServerFloatText, and falls
 * back to another text whenever that writer reports an error.
 */
#include "NumberText.h"

#include "FloatText.h"

#include <charconv>

QString shortestFloatText(float value)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return QString::number(value);
    return QString::fromLatin1(buffer, end - buffer);
}

QString serverFloatText(float value)
{
    char buffer[32];
    const auto [end, error] = toServerFloatText(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return shortestFloatText(value);
    return QString::fromLatin1(buffer, end - buffer);
}
