#include "float_bits.h"

#include "talomath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double pi = 3.14159265358979323846;

// The float nearest pi/2, and pi and sqrt(1/2) likewise.
constexpr float quarterTurn = 0x1.921fb6p+0f;
constexpr float halfTurn = 0x1.921fb6p+1f;
constexpr float rootHalf = 0x1.6a09e6p-1f;
// The half-turn fallback component 0.7071, not sqrt(1/2).
constexpr float fallback = 0x1.6a0902p-1f;
// Cosine of quarterTurn: not 0.
constexpr float cos90 = -0x1.777a5cp-25f;

// The round trip and the near-threshold cases come back to within a few
// single-precision roundings: 1e-5 for the axis and, away from the half turn,
// for the angle.
constexpr float roundTripTolerance = 1e-5f;

// Near a half turn the angle can be further off: rotate scales k, about 2, by
// a float-normalised axis whose squared length misses 1 by about 1e-7, and
// acos near -1 magnifies the error of its argument by 1 / sin(angle). The
// argument itself stays within 6 units of 2^-24 of the cosine of the angle.
float roundTripAngleTolerance(float angle)
{
    const double argumentTolerance = 6.0 * 0x1p-24;
    return static_cast<float>(std::fmax(roundTripTolerance, argumentTolerance / std::sin(angle)));
}

float radians(double degrees) { return static_cast<float>(degrees * pi / 180.0); }

Matrix4 fromColumns(const Vector3& c0, const Vector3& c1, const Vector3& c2)
{
    return Matrix4(c0.x, c0.y, c0.z, 0, c1.x, c1.y, c1.z, 0, c2.x, c2.y, c2.z, 0, 0, 0, 0, 1);
}

Matrix4 diagonal(float x, float y, float z) { return fromColumns({x, 0.0f, 0.0f}, {0.0f, y, 0.0f}, {0.0f, 0.0f, z}); }

struct AxisAngle {
    Vector3 axis;
    float angle;
};

// The outputs start as NaNs so that a path that leaves one unwritten shows.
AxisAngle axisAngleOf(const Matrix4& m)
{
    AxisAngle result{{nan, nan, nan}, nan};
    toAxisAngle(m, result.axis, result.angle);
    return result;
}

void expectNear(const AxisAngle& actual, const Vector3& axis, float angle, float tolerance)
{
    EXPECT_NEAR(actual.axis.x, axis.x, tolerance);
    EXPECT_NEAR(actual.axis.y, axis.y, tolerance);
    EXPECT_NEAR(actual.axis.z, axis.z, tolerance);
    EXPECT_NEAR(actual.angle, angle, tolerance);
}

TEST(Rotate, BuildsTheRotationElementByElement)
{
    const MatrixElements quarterTurnAboutZ = {{cos90, 1, 0, 0, -1, cos90, 0, 0,
                                               // k z z + c: k rounds to 1, so just below 1.
                                               0, 0, 0x1.fffffep-1f, 0, 0, 0, 0, 1}};
    struct Case {
        Vector3 axis;
        float angle;
        MatrixElements expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 1.0f}, quarterTurn, quarterTurnAboutZ},
        // Normalised inside: the length of the axis does not matter.
        {{0.0f, 0.0f, 5.0f}, quarterTurn, quarterTurnAboutZ},
        // Formed in double and rounded once per element: in float, seven
        // elements would change.
        // clang-format off
        {{5.0f, 2.0f, 1.0f}, 2.0f,
         {{0x1.8727cap-1f, 0x1.46b036p-1f, -0x1.893b7ep-4f, 0,
           0x1.396128p-2f, -0x1.d190f6p-3f, 0x1.d95590p-1f, 0,
           0x1.22d7d6p-1f, -0x1.78a89ap-1f, -0x1.79cbecp-2f, 0,
           0, 0, 0, 1}}},
        {{1.0f, 2.0f, 3.0f}, 0.7f,
         {{0x1.903304p-1f, 0x1.19a8f6p-1f, -0x1.2d034ap-2f, 0,
           -0x1.ee8502p-2f, 0x1.a9ffdcp-1f, 0x1.1781dcp-2f, 0,
           0x1.9436aap-2f, -0x1.246c78p-4f, 0x1.d4ffeep-1f, 0,
           0, 0, 0, 1}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.axis.x << ", " << c.axis.y << ", " << c.axis.z << " by " << c.angle);
        EXPECT_TRUE(sameBits(rotate(c.axis, c.angle), c.expected));
    }
}

TEST(Rotate, NoAngleIsTheIdentity)
{
    const Vector3 axes[] = {
        {1.0f, 0.0f, 0.0f}, {0.0f, -3.0f, 0.0f}, {1.0f, 0.0f, -1.0f}, {1.0f, 2.0f, 3.0f}, {-0.2f, 0.7f, -5.0f}};
    for (const Vector3& axis : axes) {
        SCOPED_TRACE(::testing::Message() << axis.x << ", " << axis.y << ", " << axis.z);
        const Matrix4 m = rotate(axis, 0.0f);
        for (std::uint32_t i = 0; i < 16; ++i) {
            // Compared as numbers: a zero element may come out as -0.
            EXPECT_EQ(m[i / 4][i % 4], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;
        }
    }
}

TEST(Rotate, ZeroAxisGivesNaNsBesideTheConstants)
{
    const Matrix4 m = rotate(Vector3(), 0.5f);
    for (std::uint32_t c = 0; c < 3; ++c) {
        for (std::uint32_t r = 0; r < 3; ++r) {
            EXPECT_TRUE(std::isnan(m[c][r])) << "column " << c << " row " << r;
        }
        EXPECT_TRUE(sameBits(m[c][3], 0.0f));
        EXPECT_TRUE(sameBits(m[3][c], 0.0f));
    }
    EXPECT_TRUE(sameBits(m[3][3], 1.0f));
}

TEST(ToAxisAngle, ExactCases)
{
    struct Case {
        const char* name;
        Matrix4 m;
        Vector3 axis;
        float angle;
    };
    const Case cases[] = {
        {"identity", diagonal(1.0f, 1.0f, 1.0f), {1.0f, 0.0f, 0.0f}, 0.0f},
        // clang-format off
        {"quarter turn about z", fromColumns({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}),
         {0.0f, 0.0f, 1.0f}, quarterTurn},
        {"quarter turn back about z", fromColumns({0, -1, 0}, {1, 0, 0}, {0, 0, 1}),
         {0.0f, 0.0f, -1.0f}, quarterTurn},
        {"half turn about x", diagonal(1.0f, -1.0f, -1.0f), {1.0f, 0.0f, 0.0f}, halfTurn},
        {"half turn about y", diagonal(-1.0f, 1.0f, -1.0f), {0.0f, 1.0f, 0.0f}, halfTurn},
        {"half turn about z", diagonal(-1.0f, -1.0f, 1.0f), {0.0f, 0.0f, 1.0f}, halfTurn},
        // xx = yy: the tie goes to the y row.
        {"half turn about (1, 1, 0)", fromColumns({0, 1, 0}, {1, 0, 0}, {0, 0, -1}),
         {rootHalf, rootHalf, 0.0f}, halfTurn},
        // Only the trace fails the no-rotation test; xx = yy = zz goes to z.
        {"zero matrix", Matrix4(), {0.0f, 0.0f, rootHalf}, halfTurn},
        // The chosen component's root is rounded before the divisions; the
        // root in double would change the other two.
        {"half turn about (4, -1, 2)", rotate(Vector3(4.0f, -1.0f, 2.0f), halfTurn),
         {0x1.bee904p-1f, -0x1.bee906p-3f, 0x1.bee906p-2f}, halfTurn},
        // All diagonal terms 0: the z row, below the threshold.
        {"negated identity", diagonal(-1.0f, -1.0f, -1.0f), {fallback, fallback, 0.0f}, halfTurn},
        // xx is the strict largest but below the threshold.
        {"diagonal (-0.99, -1, -1)", diagonal(-0.99f, -1.0f, -1.0f), {0.0f, fallback, fallback},
         halfTurn},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisAngle result = axisAngleOf(c.m);
        EXPECT_TRUE(sameBits(result.axis, c.axis));
        EXPECT_TRUE(sameBits(result.angle, c.angle));

        // Only the upper-left 3 x 3 is read.
        Matrix4 poisoned = c.m;
        for (std::uint32_t i = 0; i < 4; ++i) {
            poisoned[3][i] = nan;
            poisoned[i][3] = nan;
        }
        const AxisAngle fromPoisoned = axisAngleOf(poisoned);
        EXPECT_TRUE(sameBits(fromPoisoned.axis, c.axis));
        EXPECT_TRUE(sameBits(fromPoisoned.angle, c.angle));
    }
}

TEST(ToAxisAngle, MatrixThatIsNoRotationGivesNaNAngle)
{
    // The acos argument (6 - 1) / 2 is not clamped.
    Matrix4 m = diagonal(2.0f, 2.0f, 2.0f);
    m[1][0] = 0.5f;
    const AxisAngle result = axisAngleOf(m);
    EXPECT_TRUE(std::isnan(result.angle));
    EXPECT_TRUE(sameBits(result.axis, Vector3(0.0f, 0.0f, -1.0f)));
}

TEST(ToAxisAngle, DifferenceOfEpsilonIsNotSymmetric)
{
    const float epsilon = 0.01f;
    const float belowEpsilon = std::nextafter(epsilon, 0.0f);
    struct Case {
        std::uint32_t column;
        std::uint32_t row;
        Vector3 axis;
    };
    // One off-diagonal element of the identity set; its partner stays 0.
    const Case cases[] = {
        {1, 0, {0.0f, 0.0f, -1.0f}},
        {2, 0, {0.0f, 1.0f, 0.0f}},
        {2, 1, {-1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << c.column << " row " << c.row);
        Matrix4 m = diagonal(1.0f, 1.0f, 1.0f);
        m[c.column][c.row] = epsilon;
        const AxisAngle general = axisAngleOf(m);
        // The general path: the axis from the one difference, acos(1) = 0.
        EXPECT_TRUE(withinUlps(general.axis.x, c.axis.x, 1));
        EXPECT_TRUE(withinUlps(general.axis.y, c.axis.y, 1));
        EXPECT_TRUE(withinUlps(general.axis.z, c.axis.z, 1));
        EXPECT_TRUE(sameBits(general.angle, 0.0f));

        m[c.column][c.row] = belowEpsilon;
        const AxisAngle none = axisAngleOf(m);
        EXPECT_TRUE(sameBits(none.axis, Vector3(1.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(sameBits(none.angle, 0.0f));
    }
}

const Vector3 sampleAxes[] = {
    {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},  {0.0f, 0.0f, 1.0f},   {1.0f, 1.0f, 1.0f},
    {1.0f, 2.0f, 3.0f}, {-2.0f, 0.5f, 1.0f}, {0.3f, -0.8f, 0.52f},
};

TEST(ToAxisAngle, SmallTurnsSnapToNoRotation)
{
    for (const Vector3& direction : sampleAxes) {
        const Vector3 axis = normalize(direction);
        SCOPED_TRACE(::testing::Message() << axis.x << ", " << axis.y << ", " << axis.z);

        const AxisAngle snapped = axisAngleOf(rotate(axis, radians(0.2)));
        EXPECT_TRUE(sameBits(snapped.axis, Vector3(1.0f, 0.0f, 0.0f)));
        EXPECT_TRUE(sameBits(snapped.angle, 0.0f));

        expectNear(axisAngleOf(rotate(axis, radians(1.0))), axis, radians(1.0), roundTripTolerance);
    }
}

TEST(ToAxisAngle, NearHalfTurnThresholdDependsOnTheAxis)
{
    const Vector3 xAxis(1.0f, 0.0f, 0.0f);
    const AxisAngle snapped = axisAngleOf(rotate(xAxis, radians(179.8)));
    EXPECT_TRUE(sameBits(snapped.axis, xAxis));
    EXPECT_TRUE(sameBits(snapped.angle, halfTurn));

    expectNear(axisAngleOf(rotate(xAxis, radians(179.6))), xAxis, radians(179.6), roundTripTolerance);

    // 2 sin(0.4 degrees) / sqrt(3) is below 0.01: still symmetric enough. The
    // axis is rebuilt from the diagonal, exact only at the half turn itself.
    const Vector3 diagonalAxis = normalize(Vector3(1.0f, 1.0f, 1.0f));
    const AxisAngle diagonalSnapped = axisAngleOf(rotate(diagonalAxis, radians(179.6)));
    EXPECT_TRUE(sameBits(diagonalSnapped.angle, halfTurn));
    expectNear(diagonalSnapped, diagonalAxis, halfTurn, 1e-4f);
}

TEST(ToAxisAngle, RoundTripAwayFromTheThresholds)
{
    const double degrees[] = {0.6,  0.7,   1.0,   2.5,   10.0,  33.0,  60.0,  89.5, 90.0,
                              90.5, 120.0, 150.0, 170.0, 178.0, 179.0, 179.3, 179.4};
    for (const Vector3& direction : sampleAxes) {
        for (const Vector3& signedDirection : {direction, direction * -1.0f}) {
            const Vector3 axis = normalize(signedDirection);
            for (double angleDegrees : degrees) {
                SCOPED_TRACE(::testing::Message()
                             << axis.x << ", " << axis.y << ", " << axis.z << " by " << angleDegrees << " degrees");
                const float angle = radians(angleDegrees);
                const AxisAngle result = axisAngleOf(rotate(axis, angle));
                EXPECT_NEAR(result.axis.x, axis.x, roundTripTolerance);
                EXPECT_NEAR(result.axis.y, axis.y, roundTripTolerance);
                EXPECT_NEAR(result.axis.z, axis.z, roundTripTolerance);
                EXPECT_NEAR(result.angle, angle, roundTripAngleTolerance(angle));
            }
        }
    }
}

TEST(ToAxisAngle, AnglesOutsideTheHalfTurnComeBackInside)
{
    const Vector3 axis = normalize(Vector3(1.0f, 2.0f, 3.0f));
    const Vector3 opposite = axis * -1.0f;
    struct Case {
        double degrees;
        Vector3 axis;
        double expectedDegrees;
    };
    const Case cases[] = {
        // clang-format off
        {-40.0, opposite, 40.0},
        {-170.0, opposite, 170.0},
        {200.0, opposite, 160.0},
        {350.0, opposite, 10.0},
        {400.0, axis, 40.0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        expectNear(axisAngleOf(rotate(axis, radians(c.degrees))), c.axis, radians(c.expectedDegrees),
                   roundTripTolerance);
    }
}

TEST(ToAxisAngle, ProductOfTheDemoKeyRotations)
{
    Matrix4 ry;
    ry.rotateY(60);
    Matrix4 rz;
    rz.rotateZ(-60);
    const AxisAngle result = axisAngleOf(ry * rz);
    // The product is within two ulps per element; the quotients and acos add
    // about one more.
    const double root7 = std::sqrt(7.0);
    EXPECT_TRUE(withinUlps(result.angle, static_cast<float>(std::acos(0.125)), 3));
    EXPECT_TRUE(withinUlps(result.axis.x, static_cast<float>(-1.0 / root7), 3));
    EXPECT_TRUE(withinUlps(result.axis.y, static_cast<float>(std::sqrt(3.0) / root7), 3));
    EXPECT_TRUE(withinUlps(result.axis.z, static_cast<float>(-std::sqrt(3.0) / root7), 3));
}

}  // namespace
