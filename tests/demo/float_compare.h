// Matrices against sixteen doubles given column by column, in units in the
// last place or as absolute differences.
#pragma once

#include "float_bits.h"
#include "talomath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The largest distance in ulps between the elements of m and the nearest
// floats to the doubles.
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
