#pragma once

#include <algorithm>

// Zoom limits and steps of the ER diagram.
namespace DiagramZoom {

inline constexpr double kMinScale = 0.15;
inline constexpr double kMaxScale = 4.0;
inline constexpr double kButtonStep = 1.2;
inline constexpr double kWheelStep = 1.15;
// A fit never enlarges beyond 100 % and never shrinks below 55 %.
inline constexpr double kMinFitScale = 0.55;
inline constexpr double kMaxFitScale = 1.0;

inline double bounded(double scale)
{
    return std::clamp(scale, kMinScale, kMaxScale);
}

} // namespace DiagramZoom
