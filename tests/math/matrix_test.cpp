#include "float_bits.h"

#include "talomath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <cstring>
#include <limits>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The single-precision cosine and sine of 60 degrees and the cosine of 90:
// 0.5 less one ulp, the float nearest sqrt(3)/2 plus one ulp, and the cosine
// of the float nearest pi/2, which is not 0.
constexpr float cos60 = 0x1.fffffep-2f;
constexpr float sin60 = 0x1.bb67b0p-1f;
constexpr float cos90 = -0x1.777a5cp-25f;

const MatrixElements identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Every element distinct, none zero, row 3 and column 3 included.
Matrix4 sampleMatrix()
{
    // clang-format off
    return Matrix4(1.5f, -2.0f, 0.25f, 3.0f,
                   0.1f, 4.0f, -0.75f, 0.5f,
                   -1.0f, 0.3f, 2.5f, -6.0f,
                   7.0f, -0.2f, 1.25f, 1.0f);
    // clang-format on
}

// rotate((1, 2, 3), 0.7), written out so that these tests do not depend on it.
Matrix4 turnSample()
{
    // clang-format off
    return Matrix4(0x1.903304p-1f, 0x1.19a8f6p-1f, -0x1.2d034ap-2f, 0,
                   -0x1.ee8502p-2f, 0x1.a9ffdcp-1f, 0x1.1781dcp-2f, 0,
                   0x1.9436aap-2f, -0x1.246c78p-4f, 0x1.d4ffeep-1f, 0,
                   0, 0, 0, 1);
    // clang-format on
}

Matrix4 translation(float x, float y, float z)
{
    Matrix4 m;
    m.translate(x, y, z);
    return m;
}

Matrix4 rotationY(std::int32_t degrees)
{
    Matrix4 m;
    m.rotateY(degrees);
    return m;
}

Matrix4 rotationZ(std::int32_t degrees)
{
    Matrix4 m;
    m.rotateZ(degrees);
    return m;
}

TEST(Matrix4, DefaultIsZeroAndLengthCountsColumns)
{
    const Matrix4 zero;
    EXPECT_TRUE(sameBits(zero, MatrixElements{}));
    EXPECT_EQ(zero.length(), 4u);
}

TEST(Matrix4, SixteenValueConstructorFillsColumnByColumn)
{
    // Mixed arithmetic types, each converted to float.
    // clang-format off
    const Matrix4 m(1, 2.0, 3.0f, 4u,
                    5, 6, 7, 8,
                    9, 10, 11, 12,
                    13, 14, 15, 0.1);
    // clang-format on
    for (std::uint32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(m[i / 4][i % 4], static_cast<float>(i + 1));
    }
    EXPECT_TRUE(sameBits(m[3][3], 0.1f));
}

TEST(Matrix4, DataIsColumnMajorInGlLoadMatrixOrder)
{
    const Matrix4 m = translation(0.0f, 3.0f, 0.0f);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 3, 0, 1};
    EXPECT_EQ(std::memcmp(m.data(), expected, sizeof expected), 0);
    EXPECT_EQ(static_cast<const void*>(m.data()), static_cast<const void*>(&m));
}

TEST(Matrix4, BuildersSetEveryElement)
{
    struct Case {
        const char* name;
        void (*build)(Matrix4&);
        MatrixElements expected;
    };
    const Case cases[] = {
        {"setIdentity", [](Matrix4& m) { m.setIdentity(); }, identity},
        {"translate(0, 3, 0)",
         [](Matrix4& m) { m.translate(0.0f, 3.0f, 0.0f); },
         {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 3, 0, 1}}},
        {"translate(-1.5, 0.1, 7)",
         [](Matrix4& m) { m.translate(-1.5f, 0.1f, 7.0f); },
         {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1.5f, 0.1f, 7.0f, 1}}},
        {"rotateY(60)",
         [](Matrix4& m) { m.rotateY(60); },
         {{cos60, 0, -sin60, 0, 0, 1, 0, 0, sin60, 0, cos60, 0, 0, 0, 0, 1}}},
        {"rotateZ(-60)",
         [](Matrix4& m) { m.rotateZ(-60); },
         {{cos60, -sin60, 0, 0, sin60, cos60, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}},
        // clang-format off
        {"rotateY(90)", [](Matrix4& m) { m.rotateY(90); },
         {{cos90, 0, -1, 0, 0, 1, 0, 0, 1, 0, cos90, 0, 0, 0, 0, 1}}},
        // The factor 0.017453292 rather than pi/180 shows in s.
        // clang-format off
        {"rotateZ(27)", [](Matrix4& m) { m.rotateZ(27); },
         {{0x1.c83202p-1f, 0x1.d0e2e2p-2f, 0, 0, -0x1.d0e2e2p-2f, 0x1.c83202p-1f, 0, 0,
           0, 0, 1, 0, 0, 0, 0, 1}}},
        {"rotateZ(90)", [](Matrix4& m) { m.rotateZ(90); },
         {{cos90, 1, 0, 0, -1, cos90, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}},
        // -s is the exact negation of s = 0: negative zero.
        // clang-format off
        {"rotateY(0)", [](Matrix4& m) { m.rotateY(0); },
         {{1, 0, -0.0f, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 fromZero;
        c.build(fromZero);
        EXPECT_TRUE(sameBits(fromZero, c.expected));

        Matrix4 fromOther = sampleMatrix();
        fromOther[2][3] = nan;
        c.build(fromOther);
        EXPECT_TRUE(sameBits(fromOther, c.expected));
    }
}

TEST(Matrix4, BuildersReturnTheMatrixItself)
{
    Matrix4 m;
    EXPECT_EQ(&m.translate(1.0f, 2.0f, 3.0f), &m);
    EXPECT_EQ(&m.rotateY(10), &m);
    EXPECT_EQ(&m.rotateZ(10), &m);
}

TEST(Matrix4, TransposeSwapsRowsAndColumns)
{
    const Matrix4 m = sampleMatrix();
    const Matrix4 t = m.transpose();
    for (std::uint32_t c = 0; c < 4; ++c) {
        for (std::uint32_t r = 0; r < 4; ++r) {
            EXPECT_TRUE(sameBits(t[c][r], m[r][c])) << "column " << c << " row " << r;
        }
    }
    EXPECT_TRUE(sameBits(translation(4.0f, -5.0f, 6.0f).transpose(),
                         MatrixElements{{1, 0, 0, 4, 0, 1, 0, -5, 0, 0, 1, 6, 0, 0, 0, 1}}));
}

TEST(Matrix4, RotationPartReplacesTranslationAndBottomRow)
{
    EXPECT_TRUE(sameBits(translation(4.0f, -5.0f, 6.0f).rotationPart(), identity));
    // clang-format off
    EXPECT_TRUE(sameBits(sampleMatrix().rotationPart(),
                         MatrixElements{{1.5f, -2.0f, 0.25f, 0,
                                         0.1f, 4.0f, -0.75f, 0,
                                         -1.0f, 0.3f, 2.5f, 0,
                                         0, 0, 0, 1}}));
    // clang-format on
}

TEST(MatrixProduct, ZeroAndIdentity)
{
    const Matrix4 zero;
    const Matrix4 m = sampleMatrix();
    Matrix4 one;
    one.setIdentity();
    for (const Matrix4& product : {zero * m, m * zero}) {
        for (std::uint32_t i = 0; i < 16; ++i) {
            EXPECT_EQ(product[i / 4][i % 4], 0.0f) << "element " << i;
        }
    }
    EXPECT_TRUE(sameBits(one * m, m));
    EXPECT_TRUE(sameBits(m * one, m));
}

TEST(MatrixProduct, TranslationsCancelExactly)
{
    EXPECT_TRUE(sameBits(translation(0.0f, 3.0f, 0.0f) * translation(0.0f, -3.0f, 0.0f), identity));
}

TEST(MatrixProduct, RightFactorActsFirst)
{
    // Rz(90) takes (1, 0, 0) to about (0, 1, 0); the translation then moves it.
    const Vector3 p = Vector3(1.0f, 0.0f, 0.0f) * (translation(10.0f, 0.0f, 0.0f) * rotationZ(90));
    EXPECT_TRUE(sameBits(p, Vector3(10.0f, 1.0f, 0.0f)));
}

TEST(MatrixProduct, RoundsEveryPartialSum)
{
    const Matrix4 product = rotationY(60) * rotationZ(-60);
    const float quarterRoot3 = static_cast<float>(std::sqrt(3.0) / 4.0);
    const float halfRoot3 = static_cast<float>(std::sqrt(3.0) / 2.0);
    const float exact[16] = {
        0.25f, -halfRoot3, -quarterRoot3, 0, quarterRoot3, 0.5f, -0.75f, 0, halfRoot3, 0, 0.5f, 0, 0, 0, 0, 1};
    // Each element within two ulps of the exact product of the exact rotations.
    for (std::uint32_t i = 0; i < 16; ++i) {
        EXPECT_TRUE(withinUlps(product[i / 4][i % 4], exact[i], 2)) << "element " << i;
    }
    // Row 2 of column 1: -s * s with s one ulp above sqrt(3)/2, one ulp beyond -3/4.
    EXPECT_TRUE(sameBits(product[1][2], -0x1.800002p-1f));

    // Rounding once per element, in double, would change seven of these.
    EXPECT_TRUE(
        sameBits(turnSample() * sampleMatrix(),
                 MatrixElements{{0x1.1e5618p+1f, -0x1.b6a5acp-1f, -0x1.840458p-1f, 3.0f, -0x1.13265ap+1f,
                                 0x1.b7e506p+1f, 0x1.806d9cp-2f, 0.5f, 0x1.ee3c20p-5f, -0x1.ea7c34p-2f, 0x1.553ba2p+1f,
                                 -6.0f, 0x1.83ef60p+2f, 0x1.cc2ea8p+1f, -0x1.ef3ef8p-1f, 1.0f}}));
}

TEST(MatrixProduct, OperandsMayBeTheResult)
{
    const Matrix4 a = sampleMatrix();
    const Matrix4 b = rotationY(30) * translation(1.0f, 2.0f, 3.0f);
    const Matrix4 expected = a * b;

    Matrix4 left = a;
    left = left * b;
    EXPECT_TRUE(sameBits(left, expected));

    Matrix4 right = b;
    right = a * right;
    EXPECT_TRUE(sameBits(right, expected));

    Matrix4 both = a;
    both = both * both;
    EXPECT_TRUE(sameBits(both, a * a));
}

TEST(MatrixProduct, InfinityTimesZeroIsNaN)
{
    Matrix4 infinite;
    infinite.setIdentity();
    infinite[3][0] = infinity;
    const Matrix4 product = Matrix4() * infinite;
    EXPECT_TRUE(std::isnan(product[3][0]));
    EXPECT_EQ(product[0][0], 0.0f);
}

TEST(PointTransform, TranslatesAndIgnoresRowThree)
{
    EXPECT_TRUE(sameBits(Vector3(1.0f, 2.0f, 3.0f) * translation(0.0f, 3.0f, 0.0f), Vector3(1.0f, 5.0f, 3.0f)));

    // Each row sums in double and rounds once: in float, row 2 would end
    // one ulp higher. Row 3 holds NaNs to show it is never read.
    Matrix4 m = turnSample();
    m[3] = Vector4(0.1f, -2.5f, 0.001f, nan);
    for (std::uint32_t c = 0; c < 3; ++c) {
        m[c][3] = nan;
    }
    const Vector3 p(1.0f / 3.0f, -5.25f, 2.2f);
    EXPECT_TRUE(sameBits(p * m, Vector3(0x1.e1d64ep+1f, -0x1.b5e0dcp+2f, 0x1.f0df42p-2f)));
}

}  // namespace
