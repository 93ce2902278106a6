#include "float_bits.h"

#include "talomath.h"

#include <gtest/gtest.h>

namespace {

// Each single-precision form rounds the double-precision result; at the sine,
// cosine, tangent and arc cosine arguments here the C runtime's float
// functions (sinf and friends) come out one ulp higher.
TEST(SingleForms, RoundTheDoubleResult)
{
    struct Case {
        const char* name;
        float (*function)(float);
        float x;
        float expected;
    };
    const Case cases[] = {
        {"sin", singleSin, 0x1.002ab6p-7f, 0x1.002a0ap-7f},
        {"cos", singleCos, 0x1.16657p-7f, 0x1.fffb44p-1f},
        {"tan", singleTan, 0x1.045724p-7f, 0x1.04588ap-7f},
        {"acos", singleAcos, 0x1.000078p-7f, 0x1.901fb2p+0f},
        {"sqrt", singleSqrt, 2.0f, 0x1.6a09e6p+0f},
        {"abs", singleAbs, -0x1.fffffep+127f, 0x1.fffffep+127f},
        {"abs of -0", singleAbs, -0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(sameBits(c.function(c.x), c.expected));
    }
}

TEST(SingleForms, DegreesToRadiansUsesTheFloatFactor)
{
    // 27 * 0.017453292 (the float nearest pi/180) rounds one ulp below 27 * pi/180.
    EXPECT_TRUE(sameBits(degreesToRadians(27), 0x1.e28c72p-2f));
    EXPECT_TRUE(sameBits(degreesToRadians(45.0f), 0x1.921fb6p-1f));
}

}  // namespace
