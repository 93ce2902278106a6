#include "float_bits.h"

#include "talomath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(Vector4, DefaultIsZeroAndLengthCountsComponents)
{
    const Vector4 zero;
    EXPECT_TRUE(sameBits(zero.x, 0.0f));
    EXPECT_TRUE(sameBits(zero.y, 0.0f));
    EXPECT_TRUE(sameBits(zero.z, 0.0f));
    EXPECT_TRUE(sameBits(zero.w, 0.0f));
    EXPECT_EQ(Vector4(3.0f, 4.0f, 0.0f, 0.0f).length(), 4u);
}

TEST(Vector4, ComponentsAreContiguousFloatsInOrder)
{
    const Vector4 v(1.0f, 2.0f, 3.0f, 4.0f);
    float stored[4];
    std::memcpy(stored, &v, sizeof stored);
    for (std::uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stored[i], static_cast<float>(i + 1));
        EXPECT_EQ(v[i], static_cast<float>(i + 1));
    }
}

TEST(Vector4, WritableIndexChangesOneComponent)
{
    Vector4 v(1.0f, 2.0f, 3.0f, 4.0f);
    v[3] = 9.0f;
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.w, 9.0f);
}

TEST(Vector4, ScalingAndSumRoundEachComponent)
{
    // 1 + 2^-24 is not a float: the sum rounds to even, back to 1.
    const Vector4 sum = Vector4(1.0f, 0.5f, -2.0f, 0.0f) + Vector4(0x1p-24f, 0x1p-24f, 3.0f, -0.0f);
    EXPECT_TRUE(sameBits(sum.x, 1.0f));
    EXPECT_TRUE(sameBits(sum.y, 0x1.000002p-1f));
    EXPECT_TRUE(sameBits(sum.z, 1.0f));
    EXPECT_TRUE(sameBits(sum.w, 0.0f));

    const Vector4 scaled = Vector4(0.1f, -1.5f, 0.0f, 1.0f) * 3.0f;
    EXPECT_TRUE(sameBits(scaled.x, 0x1.333334p-2f));
    EXPECT_TRUE(sameBits(scaled.y, -4.5f));
    EXPECT_TRUE(sameBits(scaled.z, 0.0f));
    EXPECT_TRUE(sameBits(scaled.w, 3.0f));
}

TEST(Vector3, DefaultAndIntegerZeroAreTheSame)
{
    EXPECT_TRUE(sameBits(Vector3(), Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(sameBits(Vector3(0, 0, 0), Vector3()));
    EXPECT_TRUE(sameBits(Vector3(-3, 16777217, 7), Vector3(-3.0f, 16777216.0f, 7.0f)));
}

TEST(Vector3, AddInPlaceReturnsTheVectorItself)
{
    Vector3 sum(0, 0, 0);
    Vector3& result = (sum += Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(&result, &sum);
    result += Vector3(0.5f, -2.0f, 0x1p-24f);
    EXPECT_TRUE(sameBits(sum, Vector3(1.5f, 0.0f, 3.0f)));
}

TEST(Vector3, ScalingRoundsEachComponent)
{
    EXPECT_TRUE(sameBits(Vector3(0.1f, -2.0f, 0.0f) * 3.0f, Vector3(0x1.333334p-2f, -6.0f, 0.0f)));
}

TEST(InverseSqrt, RoundsTheRootBeforeDividing)
{
    struct Case {
        float x;
        float expected;
    };
    const Case cases[] = {
        {4.0f, 0.5f},
        {0.0f, std::numeric_limits<float>::infinity()},
        // Rounding 1/sqrt(6) once would give 0x1.a20bd8p-2.
        {6.0f, 0x1.a20bd6p-2f},
        {0.25f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_TRUE(sameBits(inverseSqrt(c.x), c.expected));
    }
    EXPECT_TRUE(std::isnan(inverseSqrt(-1.0f)));
}

TEST(Normalize, ScalesToUnitLengthWithNearestFloats)
{
    struct Case {
        Vector3 v;
        Vector3 expected;
    };
    const Case cases[] = {
        {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}},
        {{1.0f, 2.0f, 2.0f}, {1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f}},
        {{0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f}},
        // Summing the squares in float would end one ulp lower in every component.
        {{0x1.24924ap-3f, 3.0f, 0x1.45d174p-1f}, {0x1.7d30eep-5f, 0x1.f45038p-1f, 0x1.a88220p-3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.v.x << ", " << c.v.y << ", " << c.v.z);
        EXPECT_TRUE(sameBits(normalize(c.v), c.expected));
    }
}

TEST(Normalize, ZeroVectorGivesNaNs)
{
    const Vector3 n = normalize(Vector3());
    EXPECT_TRUE(std::isnan(n.x));
    EXPECT_TRUE(std::isnan(n.y));
    EXPECT_TRUE(std::isnan(n.z));
}

}  // namespace
