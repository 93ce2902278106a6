// The demo class without a window: the projection and the CPU part of a frame.
#include "death_tests.h"
#include "float_compare.h"
#include "kivo10_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

const double sqrt2 = std::sqrt(2.0);
const double sqrt3 = std::sqrt(3.0);

TEST(Perspective, WritesTheFiveElementsOfTheProjection)
{
    float matrix[16] = {};
    Kivo10::perspective(45, 1, 0.1f, 100, matrix);
    const double expected[16] = {1 + sqrt2,    0, 0, 0, 0, 1 + sqrt2, 0, 0, 0, 0, -1001.0 / 999, -1, 0, 0,
                                 -200.0 / 999, 0};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(testing::Message() << "element " << i);
        EXPECT_LE(ulpDistance(matrix[i], static_cast<float>(expected[i])), 1);
    }
    EXPECT_EQ(matrix[11], -1.0f);
}

TEST(Perspective, LeavesTheOtherElementsAsTheyWere)
{
    float zeroed[16] = {};
    Kivo10::perspective(45, 1, 0.1f, 100, zeroed);
    float filled[16];
    for (int i = 0; i < 16; ++i)
        filled[i] = 100.0f + static_cast<float>(i);
    Kivo10::perspective(45, 1, 0.1f, 100, filled);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(testing::Message() << "element " << i);
        const bool written = i == 0 || i == 5 || i == 10 || i == 11 || i == 14;
        EXPECT_EQ(filled[i], written ? zeroed[i] : 100.0f + static_cast<float>(i));
    }
}

// The report names the expression and the source file; the two are checked
// apart because the C runtimes print them in different orders.
TEST(PerspectiveDeathTest, AssertsOnAZeroAspectAndEqualPlanes)
{
    TALO_SKIP_WITHOUT_DEATH_TESTS();
    struct Case {
        float aspect, zNear, zFar;
        const char* expression;
    };
    const Case cases[] = {
        {0, 0.1f, 100, "aspect != float\\(0\\)"},
        {1, 5, 5, "zFar != zNear"},
    };
    // The case is named in the failure, not by a scoped trace: that starts a
    // thread in the child, whose death then loses its message under 32-bit Wine.
    for (const Case& c : cases) {
        float matrix[16] = {};
        EXPECT_DEATH_IF_SUPPORTED(Kivo10::perspective(45, c.aspect, c.zNear, c.zFar, matrix), c.expression)
            << c.expression;
        EXPECT_DEATH_IF_SUPPORTED(Kivo10::perspective(45, c.aspect, c.zNear, c.zFar, matrix), "kivo10_frame\\.cpp")
            << c.expression;
    }
}

// The CPU part of frames, from the start of the animation.
class Frames : public testing::Test {
protected:
    void SetUp() override { animTime = 0; }

    // One frame's skinned copy of the quads.
    struct Frame {
        QuadVertex vertices[12];
    };
    Frame next()
    {
        Frame frame;
        demo.poseAndSkin(frame.vertices);
        return frame;
    }

    Kivo10Probe demo;
};

void expectAt(const float (&pos)[3], double x, double y, double z, double tolerance)
{
    EXPECT_NEAR(pos[0], x, tolerance);
    EXPECT_NEAR(pos[1], y, tolerance);
    EXPECT_NEAR(pos[2], z, tolerance);
}

TEST_F(Frames, FirstFrameIsTheBindPose)
{
    const Frame frame = next();
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(frame.vertices[i].pos[0], quadVertices[i].pos[0]);
        EXPECT_EQ(frame.vertices[i].pos[1], quadVertices[i].pos[1]);
        EXPECT_EQ(frame.vertices[i].pos[2], quadVertices[i].pos[2]);
    }
    const Vector3 tip = Vector3(0.0f, 3.0f, 0.0f) * demo.boneMatrices[1];
    EXPECT_EQ(tip.x, 0.0f);
    EXPECT_EQ(tip.y, 6.0f);
    EXPECT_EQ(tip.z, 0.0f);
}

// Posed at time 1 the upper bone holds its second key: the top edge turned
// rigidly about the joint, the middle corners halfway.
TEST_F(Frames, SkinsTheKeyPoseAtTimeOne)
{
    animTime = 1;
    const Frame frame = next();
    // Two ulps of the values between 4 and 8.
    const double tolerance = 1e-6;
    struct Case {
        int row;
        double x, y, z;
    };
    const Case cases[] = {
        {10, (1 + 3 * sqrt3) / 4, (9 - sqrt3) / 2, -(9 + sqrt3) / 4},
        {11, (3 * sqrt3 - 1) / 4, (9 + sqrt3) / 2, (sqrt3 - 9) / 4},
        {2, (5 - sqrt3) / 8, (9 - sqrt3) / 4, (3 - sqrt3) / 8},
        {5, (5 - sqrt3) / 8, (9 - sqrt3) / 4, (3 - sqrt3) / 8},
        {6, (5 + sqrt3) / 8, (15 - sqrt3) / 4, -(3 + sqrt3) / 8},
        {9, (5 + sqrt3) / 8, (15 - sqrt3) / 4, -(3 + sqrt3) / 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row);
        expectAt(frame.vertices[c.row].pos, c.x, c.y, c.z, tolerance);
    }
    const Vector3 tip = Vector3(0.0f, 3.0f, 0.0f) * demo.boneMatrices[1];
    const float tipPos[3] = {tip.x, tip.y, tip.z};
    expectAt(tipPos, 3 * sqrt3 / 4, 4.5, -2.25, tolerance);
}

// Over several full turns of the upper bone: the bottom edge stays, the
// corners stored twice stay together, only positions change in the copy and
// the table itself is never written.
TEST_F(Frames, KeepTheirInvariantsInEveryFrame)
{
    unsigned char tableBefore[sizeof(quadVertices)];
    std::memcpy(tableBefore, quadVertices, sizeof(quadVertices));
    const int pairs[][2] = {{2, 5}, {3, 4}, {6, 9}, {7, 8}};

    for (int n = 0; n < 2000; ++n) {
        const Frame frame = next();
        SCOPED_TRACE(testing::Message() << "frame " << n);
        expectAt(frame.vertices[0].pos, -1, 0, 0, 0);
        expectAt(frame.vertices[1].pos, 1, 0, 0, 0);
        for (const auto& pair : pairs) {
            EXPECT_EQ(0, std::memcmp(frame.vertices[pair[0]].pos, frame.vertices[pair[1]].pos,
                                     sizeof(frame.vertices[0].pos)));
        }
        for (int i = 0; i < 12; ++i) {
            const QuadVertex& copy = frame.vertices[i];
            const QuadVertex& bind = quadVertices[i];
            EXPECT_EQ(0, std::memcmp(copy.color, bind.color, sizeof copy.color));
            EXPECT_EQ(0, std::memcmp(copy.weight, bind.weight, sizeof(QuadVertex) - offsetof(QuadVertex, weight)));
        }
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_EQ(0, std::memcmp(tableBefore, quadVertices, sizeof(quadVertices)));
}

// Frame n is posed at n times 0.01 summed in single precision, which after
// 100 frames is not 1.
TEST_F(Frames, ArePosedAtTheTimeAccumulatedInFloat)
{
    float expectedTime = 0;
    for (int n = 0; n < 300; ++n) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        next();
        KeyFrame pose;
        demo.animation.calcFrame(expectedTime, pose);
        Matrix4 toJoint;
        toJoint.translate(0, 3, 0);
        const Matrix4 outline = toJoint * pose.bone[1];
        ASSERT_EQ(0, std::memcmp(demo.boneMatrices[1].data(), outline.data(), sizeof(Matrix4)));
        expectedTime = expectedTime + 0.01f;
        ASSERT_EQ(animTime, expectedTime);
    }
    float sum = 0;
    for (int n = 0; n < 100; ++n)
        sum += 0.01f;
    EXPECT_NE(sum, 1.0f);
}

// The angle in radians by which the upper bone's outline turned between two
// frames, in double from the matrices' floats.
double turnBetween(const Matrix4& before, const Matrix4& after)
{
    // after * before^T on the 3 x 3 blocks: the turn of one frame.
    double d[3][3];
    for (std::uint32_t r = 0; r < 3; ++r)
        for (std::uint32_t c = 0; c < 3; ++c) {
            d[c][r] = 0;
            for (std::uint32_t k = 0; k < 3; ++k)
                d[c][r] += static_cast<double>(after[k][r]) * before[k][c];
        }
    const double cosine = (d[0][0] + d[1][1] + d[2][2] - 1) / 2;
    const double sine = std::hypot(d[1][2] - d[2][1], d[2][0] - d[0][2], d[0][1] - d[1][0]) / 2;
    return std::atan2(sine, cosine);
}

// The time stays within one turn, and a step turns the bone as far after ten
// million frames as in the first hundred, across the turn's end too.
TEST_F(Frames, KeepTheirSpeedForever)
{
    ASSERT_NEAR(demo.fullTurn, 2 * 3.14159265358979 / std::acos(1.0 / 8), 1e-6);
    auto stepAfter = [&](long frames) {
        animTime = 0;
        for (long n = 0; n < frames; ++n)
            animTime = advanceAnimTime(animTime, demo.fullTurn);
        next();
        const Matrix4 before = demo.boneMatrices[1];
        next();
        return turnBetween(before, demo.boneMatrices[1]);
    };
    const double hundredth = stepAfter(99);
    EXPECT_NEAR(hundredth, 0.01 * std::acos(1.0 / 8), 1e-6);
    // The first frame whose step crosses the end of the turn.
    long crossing = 0;
    for (float t = 0; t + 0.01f < demo.fullTurn; t = t + 0.01f)
        ++crossing;
    struct Case {
        const char* name;
        long frames;
    };
    const Case cases[] = {{"across the end of the first turn", crossing},
                          {"the ten-millionth", 9'999'999},
                          {"after 262144 time units", 26'214'400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A float time near 4 is within 2.4e-7 of its sum, a thousandth of
        // a step with room to spare.
        EXPECT_NEAR(stepAfter(c.frames), hundredth, 1e-4 * hundredth);
        EXPECT_LT(animTime, demo.fullTurn);
        EXPECT_GE(animTime, 0.0f);
    }
}

}  // namespace
