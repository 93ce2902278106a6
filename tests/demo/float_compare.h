// Comparisons of floats in units in the last place.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "talomath.h"

// Floats mapped to integers in the order of their values, so that
// neighbouring floats differ by one (and +0 and -0 are equal).
inline std::int64_t orderedBits(float value)
{
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits < 0 ? -static_cast<std::int64_t>(bits & 0x7fffffff) : bits;
}

inline std::int64_t ulpDistance(float a, float b)
{
    return std::abs(orderedBits(a) - orderedBits(b));
}

// The largest distance in ulps between the elements of m and the nearest
// floats to the sixteen doubles given column by column.
inline std::int64_t maxUlpDistance(const Matrix4& m, const double (&columns)[16])
{
    std::int64_t worst = 0;
    for (std::uint32_t c = 0; c < 4; ++c) {
        for (std::uint32_t r = 0; r < 4; ++r) {
            worst = std::max(worst, ulpDistance(m[c][r], static_cast<float>(columns[4 * c + r])));
        }
    }
    return worst;
}

// The largest absolute difference between the elements of m and the doubles.
inline double maxAbsDifference(const Matrix4& m, const double (&columns)[16])
{
    double worst = 0;
    for (std::uint32_t c = 0; c < 4; ++c) {
        for (std::uint32_t r = 0; r < 4; ++r) {
            worst = std::max(worst, std::fabs(static_cast<double>(m[c][r]) - columns[4 * c + r]));
        }
    }
    return worst;
}
