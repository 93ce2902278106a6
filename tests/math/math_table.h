// A table of results of the math header, computed by the same source
// compiled at two optimisation levels.
#pragma once

#include <cstddef>

struct MathTable {
    static constexpr std::size_t capacity = 8192;
    float values[capacity];
    std::size_t count;
};

MathTable mathTableAtO0();
MathTable mathTableAtO2();
