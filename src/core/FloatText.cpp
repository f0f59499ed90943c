#include "FloatText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace {

// Nine significant digits tell every float apart, also rounded towards zero.
constexpr int kMostDigits = 9;

// Whether the server, given `text`, stores `value`: it reads the text as a double, refuses one
// beyond the largest FLOAT and rounds the rest to the nearest float.
bool serverReadsBack(const char *first, const char *last, float value)
{
    double read = 0;
    const auto [stop, error] = std::from_chars(first, last, read);
    return error == std::errc() && stop == last && std::fabs(read) <= double(FLT_MAX) &&
           static_cast<float>(read) == value;
}

// A positive decimal of at most kMostDigits significant digits: digits × 10^exponent.
struct Decimal
{
    std::uint32_t digits = 0;
    int exponent = 0;
};

std::uint32_t powerOfTen(int exponent)
{
    std::uint32_t power = 1;
    while (exponent-- > 0)
        power *= 10;
    return power;
}

// `magnitude` (positive) rounded to `count` significant digits.
Decimal roundedTo(double magnitude, int count)
{
    char text[32];
    // "d.ddde+xx" or "d.ddde-xx"
    const char *end =
        std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, count - 1)
            .ptr;
    Decimal decimal;
    const char *pos = text;
    for (; pos < end && *pos != 'e'; ++pos) {
        if (*pos != '.')
            decimal.digits = decimal.digits * 10 + std::uint32_t(*pos - '0');
    }
    int exponent = 0;
    if (pos + 1 < end)
        std::from_chars(pos + (pos[1] == '+' ? 2 : 1), end, exponent);
    decimal.exponent = exponent - (count - 1);
    return decimal;
}

// The next decimal of `count` significant digits towards zero.
Decimal lowered(Decimal decimal, int count)
{
    --decimal.digits;
    if (decimal.digits < powerOfTen(count - 1)) { // 10…0 became 9…9, a digit short
        decimal.digits = decimal.digits * 10 + 9;
        --decimal.exponent;
    }
    return decimal;
}

// The decimal as "d.ddde+xx", without trailing zeros.
std::to_chars_result writeDecimal(char *first, char *last, bool negative, Decimal decimal)
{
    while (decimal.digits >= 10 && decimal.digits % 10 == 0) {
        decimal.digits /= 10;
        ++decimal.exponent;
    }
    char digits[16];
    char *digitsEnd = std::to_chars(digits, digits + sizeof digits, decimal.digits).ptr;
    const int exponent = decimal.exponent + int(digitsEnd - digits) - 1;
    char text[32];
    char *out = text;
    if (negative)
        *out++ = '-';
    *out++ = digits[0];
    if (digitsEnd - digits > 1) {
        *out++ = '.';
        out = std::copy(digits + 1, digitsEnd, out);
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    if (std::abs(exponent) < 10)
        *out++ = '0';
    out = std::to_chars(out, text + sizeof text, std::abs(exponent)).ptr;
    if (last - first < out - text)
        return {last, std::errc::value_too_large};
    return {std::copy(text, out, first), std::errc()};
}

} // namespace

std::to_chars_result toServerFloatText(char *first, char *last, float value)
{
    const std::to_chars_result shortest = std::to_chars(first, last, value);
    if (shortest.ec != std::errc() || !std::isfinite(value) ||
        serverReadsBack(first, shortest.ptr, value))
        return shortest;
    // The shortest text of each length that reads back: the one nearest to the value, or,
    // where that lies beyond the largest FLOAT or reads back as the float beside, the one just
    // below it.
    const double magnitude = std::fabs(double(value));
    for (int count = 1; count <= kMostDigits; ++count) {
        const Decimal nearest = roundedTo(magnitude, count);
        for (const Decimal &candidate : {nearest, lowered(nearest, count)}) {
            const std::to_chars_result written =
                writeDecimal(first, last, std::signbit(value), candidate);
            if (written.ec == std::errc() && serverReadsBack(first, written.ptr, value))
                return written;
        }
    }
    return std::to_chars(first, last, value);
}
