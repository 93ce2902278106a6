// Bit-level comparisons for the math tests: pinned results are compared as
// bit patterns (so -0 and 0, and NaN payloads, are told apart), the rest in
// units in the last place.
#pragma once

#include "talomath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

inline std::uint32_t bitsOf(float value)
{
    // Copying the bytes avoids the undefined behaviour of reading a float through an integer
    // pointer.
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline float floatFromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Distance in representable floats; -0 and 0 are the same point.
inline std::int64_t ulpDistance(float a, float b)
{
    // Negative floats have bit patterns that grow with magnitude, so subtracting them from
    // 0x80000000 puts all floats on one rising integer line. Thus -0 maps to 0, and the smallest
    // floats either side of zero, 0x80000001 and 0x00000001, map to -1 and 1, a distance of 2. The
    // 64-bit type keeps both steps from overflowing.
    const auto ordered = [](float value) {
        const std::int64_t bits = bitsOf(value);
        return bits & 0x80000000 ? 0x80000000 - bits : bits;
    };
    return std::llabs(ordered(a) - ordered(b));
}

inline ::testing::AssertionResult sameBits(float actual, float expected)
{
    // Comparing integers lets a NaN match an identical NaN, which == on floats would refuse.
    if (bitsOf(actual) == bitsOf(expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hexfloat << actual << " (bits " << std::hex << bitsOf(actual)
                                         << ") instead of " << std::hexfloat << expected << " (bits " << std::hex
                                         << bitsOf(expected) << ")";
}

inline ::testing::AssertionResult withinUlps(float actual, float expected, std::int64_t ulps)
{
    // The bound is inclusive. Even at 0 ulps, -0 still matches 0 here, unlike in sameBits.
    if (ulpDistance(actual, expected) <= ulps) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << std::hexfloat << actual << " is " << std::dec
                                         << ulpDistance(actual, expected) << " ulps from " << std::hexfloat << expected
                                         << ", more than " << std::dec << ulps;
}

// Elements in storage order: column 0 rows 0 to 3, then column 1, and so on.
struct MatrixElements {
    // As an aggregate it takes a plain brace list, and values left out become 0.
    float values[16];
};

inline MatrixElements elementsOf(const Matrix4& m)
{
    MatrixElements elements;
    for (std::uint32_t c = 0; c < 4; ++c) {
        for (std::uint32_t r = 0; r < 4; ++r) {
            // Column 1 row 2 lands at index 6, which the comparison below turns back with 6 / 4
            // and 6 % 4.
            elements.values[4 * c + r] = m[c][r];
        }
    }
    return elements;
}

inline ::testing::AssertionResult sameBits(const Matrix4& actual, const MatrixElements& expected)
{
    for (std::uint32_t i = 0; i < 16; ++i) {
        // Calls the float overload; the first mismatch ends the loop, so later ones go unreported.
        const ::testing::AssertionResult element = sameBits(actual[i / 4][i % 4], expected.values[i]);
        if (!element) {
            return ::testing::AssertionFailure() << "column " << i / 4 << " row " << i % 4 << ": " << element.message();
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult sameBits(const Matrix4& actual, const Matrix4& expected)
{
    // Unpacking the expected matrix selects the overload above, which does the comparing.
    return sameBits(actual, elementsOf(expected));
}

inline ::testing::AssertionResult sameBits(const Vector3& actual, const Vector3& expected)
{
    // Arrays let the failure message number the component, 0 to 2 for x to z.
    const float actualComponents[3] = {actual.x, actual.y, actual.z};
    const float expectedComponents[3] = {expected.x, expected.y, expected.z};
    for (int i = 0; i < 3; ++i) {
        const ::testing::AssertionResult component = sameBits(actualComponents[i], expectedComponents[i]);
        if (!component) {
            return ::testing::AssertionFailure() << "component " << i << ": " << component.message();
        }
    }
    return ::testing::AssertionSuccess();
}
