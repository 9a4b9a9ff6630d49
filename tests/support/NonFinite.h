#pragma once

#include <cmath>
#include <limits>

/** The values hosts, files and other plug-ins hand over that are not numbers. */
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();

/** Equal, where two NaNs count as the same value. */
template <typename FloatType>
bool sameValue (FloatType a, FloatType b)
{
    return (std::isnan (a) && std::isnan (b)) || a == b;
}
