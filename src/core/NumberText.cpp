#include "NumberText.h"

#include <charconv>

QString shortestFloatText(float value)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return QString::number(value);
    return QString::fromLatin1(buffer, end - buffer);
}
