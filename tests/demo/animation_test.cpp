// Keyframe interpolation and the demo's key poses.
#include "float_compare.h"
#include "kivo10_probe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double sqrt3 = std::sqrt(3.0);
const double sqrt7 = std::sqrt(7.0);
const double pi = 3.14159265358979323846;
const float halfTurn = 3.14159274f;

Matrix4 identity()
{
    Matrix4 m;
    m.setIdentity();
    return m;
}

Matrix4 withTranslation(Matrix4 m, float x, float y, float z)
{
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
    return m;
}

// The demo's second key of the upper bone: Ry(60) * Rz(-60).
Matrix4 upperBoneKey()
{
    Matrix4 y;
    Matrix4 z;
    y.rotateY(60);
    z.rotateZ(-60);
    return y * z;
}

// The rotation by angle about the unit axis (ax, ay, az), worked in double.
void rodrigues(double ax, double ay, double az, double angle, double (&out)[16])
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double k = 1 - c;
    const double m[16] = {k * ax * ax + c,
                          k * ax * ay + az * s,
                          k * ax * az - ay * s,
                          0,
                          k * ax * ay - az * s,
                          k * ay * ay + c,
                          k * ay * az + ax * s,
                          0,
                          k * ax * az + ay * s,
                          k * ay * az - ax * s,
                          k * az * az + c,
                          0,
                          0,
                          0,
                          0,
                          1};
    std::copy(m, m + 16, out);
}

void expectSameBlockAndTranslation(const Matrix4& actual, const Matrix4& expected)
{
    for (std::uint32_t c = 0; c < 4; ++c) {
        for (std::uint32_t r = 0; r < 3; ++r) {
            EXPECT_EQ(actual[c][r], expected[c][r]) << "column " << c << " row " << r;
        }
    }
}

void expectBottomRowAffine(const Matrix4& m)
{
    EXPECT_EQ(m[0][3], 0.0f);
    EXPECT_EQ(m[1][3], 0.0f);
    EXPECT_EQ(m[2][3], 0.0f);
    EXPECT_EQ(m[3][3], 1.0f);
}

TEST(Interpolate, StartsExactlyAtTheFirstKey)
{
    const Matrix4 m1 = withTranslation(rotate(Vector3(1.0f, 2.0f, 3.0f), 0.7f), 1, -2, 3);
    const Matrix4 m2 = withTranslation(rotate(Vector3(-2.0f, 0.5f, 1.0f), 2.1f), 4, 5, -6);
    const Matrix4 out = interpolate(m1, m2, 0);
    expectSameBlockAndTranslation(out, m1);
    expectBottomRowAffine(out);
}

// Rotation keys, reached at t = 1 within rounding.
TEST(Interpolate, ReachesTheSecondKeyAtOne)
{
    {
        SCOPED_TRACE("the demo's upper bone");
        const Matrix4 key = upperBoneKey();
        const double expected[16] = {key[0][0], key[0][1], key[0][2], 0, key[1][0], key[1][1], key[1][2], 0,
                                     key[2][0], key[2][1], key[2][2], 0, 0,         0,         0,         1};
        // About 3e-8, half an ulp of 1: the rounding of the rebuilt rotation.
        // glibc and the Windows C runtime both end there.
        EXPECT_LE(maxAbsDifference(interpolate(identity(), key, 1), expected), 3e-8);
    }
    {
        SCOPED_TRACE("two turned and translated keys");
        const Matrix4 m1 = withTranslation(rotate(Vector3(1.0f, 2.0f, 3.0f), 0.7f), 1, -2, 3);
        const Matrix4 m2 = withTranslation(rotate(Vector3(-2.0f, 0.5f, 1.0f), 2.1f), 4, 5, -6);
        const double expected[16] = {m2[0][0], m2[0][1], m2[0][2], 0, m2[1][0], m2[1][1], m2[1][2], 0,
                                     m2[2][0], m2[2][1], m2[2][2], 0, m2[3][0], m2[3][1], m2[3][2], 1};
        // Three rounded rotations multiplied: a few ulps of 1.
        EXPECT_LE(maxAbsDifference(interpolate(m1, m2, 1), expected), 5e-7);
    }
}

// The closed forms: half the angle has cosine 3/4, twice the angle -31/32.
TEST(Interpolate, HalfAndDoubleAngleOfTheUpperBone)
{
    struct Case {
        float t;
        double columns[16];
    };
    const Case cases[] = {
        {0.5f,
         {11.0 / 14, -2 * sqrt3 / 7, -3 * sqrt3 / 14, 0, 3 * sqrt3 / 14, 6.0 / 7, -5.0 / 14, 0, 2 * sqrt3 / 7, 1.0 / 7,
          6.0 / 7, 0, 0, 0, 0, 1}},
        {2.0f,
         {-11.0 / 16, -3 * sqrt3 / 8, 3 * sqrt3 / 16, 0, -3 * sqrt3 / 16, -1.0 / 8, -15.0 / 16, 0, 3 * sqrt3 / 8,
          -3.0 / 4, -1.0 / 8, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        // Two ulps of 1.
        EXPECT_LE(maxAbsDifference(interpolate(identity(), upperBoneKey(), c.t), c.columns), 1.2e-7);
    }
}

TEST(Interpolate, MovesTheTranslationOnTheLine)
{
    const Matrix4 m1 = withTranslation(identity(), 1, 2, 3);
    const Matrix4 m2 = withTranslation(identity(), 3, 2, -1);
    struct Case {
        float t;
        float x, y, z;
    };
    const Case cases[] = {
        {0, 1, 2, 3}, {0.5f, 2, 2, 1}, {1, 3, 2, -1}, {2, 5, 2, -5}, {-1, -1, 2, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t = " << c.t);
        const Matrix4 out = interpolate(m1, m2, c.t);
        expectSameBlockAndTranslation(out, withTranslation(identity(), c.x, c.y, c.z));
        expectBottomRowAffine(out);
    }
}

TEST(Interpolate, BottomRowIsAlwaysAffine)
{
    Matrix4 skewed = identity();
    skewed[0][3] = 5;
    skewed[3][3] = 7;
    const Matrix4 zero;
    struct Case {
        const char* name;
        Matrix4 key;
    };
    const Case cases[] = {{"bottom row (5, 0, 0, 7)", skewed}, {"all zero", zero}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const float t : {0.0f, 0.5f, 1.0f, 3.0f}) {
            const Matrix4 out = interpolate(c.key, c.key, t);
            expectBottomRowAffine(out);
            EXPECT_EQ(out[3][0], 0.0f);
            EXPECT_EQ(out[3][1], 0.0f);
            EXPECT_EQ(out[3][2], 0.0f);
        }
    }
    // Zero keys give a zero block: every element but the corner is 0.
    const Matrix4 out = interpolate(zero, zero, 0.5f);
    expectSameBlockAndTranslation(out, zero);
}

// A relative turn of 0.2 degrees counts as none: m1's orientation stays,
// even where t = 1 should have reached m2.
TEST(Interpolate, KeysWithinTheNoRotationThresholdKeepTheFirstOrientation)
{
    const float turn = static_cast<float>(0.2 * pi / 180);
    const Matrix4 m1 = withTranslation(rotate(Vector3(0.0f, 1.0f, 0.0f), 0.9f), 1, 1, 1);
    const Vector3 axes[] = {Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), Vector3(1.0f, 1.0f, 1.0f)};
    for (const Vector3& axis : axes) {
        SCOPED_TRACE(testing::Message() << "axis " << axis.x << ", " << axis.y << ", " << axis.z);
        const Matrix4 m2 = withTranslation(rotate(axis, turn) * m1, 1, 1, 1);
        for (const float t : {0.5f, 1.0f, 2.0f}) {
            expectSameBlockAndTranslation(interpolate(m1, m2, t), m1);
        }
    }
}

// 0.2 degrees short of a half turn about x: toAxisAngle takes the axis from
// the diagonal, exactly (1, 0, 0), and the angle as exactly pi, so the bone
// turns by pi * t and overshoots the key at t = 1.
TEST(Interpolate, KeysWithinTheHalfTurnThresholdTurnByPiTimesT)
{
    const float almostHalfTurn = static_cast<float>((180 - 0.2) * pi / 180);
    const Matrix4 key = rotate(Vector3(1.0f, 0.0f, 0.0f), almostHalfTurn);
    for (const float t : {0.5f, 1.0f, 1.5f}) {
        SCOPED_TRACE(testing::Message() << "t = " << t);
        const Matrix4 expected = rotate(Vector3(1.0f, 0.0f, 0.0f), halfTurn * t);
        expectSameBlockAndTranslation(interpolate(identity(), key, t), expected);
    }
}

class Keys : public testing::Test {
protected:
    Kivo10Probe demo;
};

TEST_F(Keys, AreSetAtConstruction)
{
    const Matrix4 id = identity();
    expectSameBlockAndTranslation(demo.animation.keyFrame[0].bone[0], id);
    expectSameBlockAndTranslation(demo.animation.keyFrame[0].bone[1], id);
    expectSameBlockAndTranslation(demo.animation.keyFrame[1].bone[0], id);
    for (const Matrix4* m : {&demo.animation.keyFrame[0].bone[0], &demo.animation.keyFrame[0].bone[1],
                             &demo.animation.keyFrame[1].bone[0]}) {
        expectBottomRowAffine(*m);
    }

    const double product[16] = {0.25,      -sqrt3 / 2, -sqrt3 / 4, 0, sqrt3 / 4, 0.5, -0.75, 0,
                                sqrt3 / 2, 0,          0.5,        0, 0,         0,   0,     1};
    EXPECT_LE(maxUlpDistance(demo.animation.keyFrame[1].bone[1], product), 2);

    const double zero[16] = {};
    EXPECT_EQ(maxUlpDistance(demo.boneMatrices[0], zero), 0);
    EXPECT_EQ(maxUlpDistance(demo.boneMatrices[1], zero), 0);
}

TEST_F(Keys, LowerBoneIsExactlyTheIdentityAtEveryTime)
{
    for (const float t : {0.0f, 0.5f, 1.0f, 37.0f, -3.0f, 262144.0f}) {
        SCOPED_TRACE(testing::Message() << "t = " << t);
        KeyFrame frame;
        demo.animation.calcFrame(t, frame);
        expectSameBlockAndTranslation(frame.bone[0], identity());
        expectBottomRowAffine(frame.bone[0]);
    }
}

// Turns by acos(1/8) * t about (-1, sqrt3, -sqrt3) / sqrt7 on both sides of
// [0, 1], and is back at the identity after a full turn.
TEST_F(Keys, UpperBoneTurnsAboutTheFixedAxis)
{
    const double theta = std::acos(1.0 / 8);
    const float fullTurn = static_cast<float>(2 * pi / theta);
    const float times[] = {0.25f, 0.5f, 1.0f, 2.0f, 3.7f, -1.0f, -0.5f, fullTurn};
    for (const float t : times) {
        SCOPED_TRACE(testing::Message() << "t = " << t);
        KeyFrame frame;
        demo.animation.calcFrame(t, frame);
        double expected[16];
        rodrigues(-1 / sqrt7, sqrt3 / sqrt7, -sqrt3 / sqrt7, theta * t, expected);
        // An ulp of 1 per unit of time: the rounded angle grows with t.
        EXPECT_LE(maxAbsDifference(frame.bone[1], expected), 6e-8 * (1 + std::fabs(t)));
    }
}

}  // namespace
