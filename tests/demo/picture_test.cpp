// The real program's frames 0, 100 and 300, captured by the layer from the
// back buffer, against the skinned scene of those frames projected through
// the demo's projection and viewport.
#include "kivo10.h"
#include "process.h"
#include "talo_image.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace talo::test {
namespace {

constexpr int clientWidth = 624;
constexpr int clientHeight = 441;

struct Rgb {
    int r, g, b;
};
const Rgb yellow{255, 255, 0};
const Rgb green{0, 255, 0};
const Rgb blue{0, 0, 255};
// (0.35, 0.53, 0.7) in 8 bits.
const Rgb background{89, 135, 178};

struct Pixel {
    int column, row;  // row 0 at the top
};

// Frame n of the program poses the bones at n steps of 0.01 summed in
// float: the demo's own code, run here as many times.
struct Scene {
    QuadVertex vertices[12];
    Matrix4 boneMatrices[2];
};

struct Probe : Kivo10 {
    Probe() : Kivo10(GetModuleHandleW(nullptr)) {}
    using Kivo10::boneMatrices;
    using Kivo10::poseAndSkin;
};

Scene sceneOfFrame(int n)
{
    Probe demo;
    Scene scene;
    animTime = 0;
    for (int i = 0; i <= n; ++i)
        demo.poseAndSkin(scene.vertices);
    scene.boneMatrices[0] = demo.boneMatrices[0];
    scene.boneMatrices[1] = demo.boneMatrices[1];
    return scene;
}

// Where OpenGL puts a scene point: the model-view translation by -15 along
// z, the demo's projection of the client area, the viewport over it.
Pixel project(const Vector3& p)
{
    static const auto projection = [] {
        std::array<float, 16> m{};
        Probe().perspective(45, static_cast<float>(clientWidth) / clientHeight, 0.1f, 100, m.data());
        return m;
    }();
    const double z = static_cast<double>(p.z) - 15;
    const double w = -z;
    const double x = projection[0] * static_cast<double>(p.x) / w;
    const double y = projection[5] * static_cast<double>(p.y) / w;
    const double column = (x + 1) * clientWidth / 2;
    const double fromBottom = (y + 1) * clientHeight / 2;
    return {static_cast<int>(std::floor(column)), clientHeight - 1 - static_cast<int>(std::floor(fromBottom))};
}

Vector3 position(const QuadVertex& v) { return Vector3(v.pos[0], v.pos[1], v.pos[2]); }

Vector3 between(const Vector3& a, const Vector3& b, float s)
{
    return Vector3(a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s);
}

Vector3 boneRow(int row)
{
    return Vector3(boneVertices[row][0], boneVertices[row][1], boneVertices[row][2]);
}

Vector3 boneVertex(int row, const Matrix4& bone) { return boneRow(row) * bone; }

bool sameColour(const image::Image& image, int column, int row, const Rgb& colour, int tolerance)
{
    if (column < 0 || row < 0 || column >= image.width || row >= image.height)
        return false;
    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(row) * image.width + column) * 4];
    return std::abs(p[0] - colour.r) <= tolerance && std::abs(p[1] - colour.g) <= tolerance &&
           std::abs(p[2] - colour.b) <= tolerance && p[3] == 255;
}

// Lines are one pixel wide and rasterised within half a pixel of the exact
// projection, so a line's colour is looked for one pixel around it.
bool colourNear(const image::Image& image, const Pixel& at, const Rgb& colour)
{
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            if (sameColour(image, at.column + dc, at.row + dr, colour, 0))
                return true;
        }
    }
    return false;
}

std::string describe(const Pixel& p)
{
    return "pixel (" + std::to_string(p.column) + ", " + std::to_string(p.row) + ")";
}

// One run of the program for the whole suite: it draws on, captures frames
// 0, 100, 200 and 300, and closes itself after the last.
class DemoPicture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const std::string folder = testing::TempDir() + "talo-picture-" + std::to_string(getpid());
        mkdir(folder.c_str(), 0755);
        const Finished run = runToEnd({TALO_DEMO},
                                      {"TALO_CAPTURE_DIR=" + folder, "TALO_CAPTURE_FIRST=0",
                                       "TALO_CAPTURE_STEP=100", "TALO_CAPTURE_COUNT=4",
                                       "TALO_CAPTURE_EXIT=1"},
                                      60);
        ASSERT_EQ(run.status, 0) << run.errors;
        for (const int n : {0, 100, 200, 300}) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%06d.png", n);
            const std::string path = folder + name;
            std::string error;
            image::Image& frame = frames()[n];
            EXPECT_TRUE(image::readPng(path, frame, &error)) << error;
            EXPECT_EQ(frame.width, clientWidth);
            EXPECT_EQ(frame.height, clientHeight);
            std::remove(path.c_str());
        }
        rmdir(folder.c_str());
    }

    static std::map<int, image::Image>& frames()
    {
        static std::map<int, image::Image> captured;
        return captured;
    }

    void SetUp() override
    {
        for (const int n : {0, 100, 300})
            ASSERT_EQ(frames()[n].width, clientWidth) << "frame " << n << " was not captured";
    }
};

TEST_F(DemoPicture, FramesShowTheSkinnedScene)
{
    for (const int n : {0, 100, 300}) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        const image::Image& image = frames()[n];
        const Scene scene = sceneOfFrame(n);

        for (const Pixel corner : {Pixel{10, 10}, Pixel{613, 10}, Pixel{10, 430}, Pixel{613, 430}}) {
            EXPECT_TRUE(sameColour(image, corner.column, corner.row, background, 1))
                << "background at " << describe(corner);
        }

        // The bottom edge and the long edges of the lower bone, away from
        // where they meet.
        const Vector3 bottomLeft = position(scene.vertices[0]);
        const Vector3 bottomRight = position(scene.vertices[1]);
        for (const float s : {0.25f, 0.75f}) {
            const Pixel p = project(between(bottomLeft, bottomRight, s));
            EXPECT_TRUE(colourNear(image, p, yellow)) << "bottom edge at " << describe(p);
        }
        for (const auto& edge : {std::array<int, 2>{2, 3}, std::array<int, 2>{11, 12}}) {
            const Pixel p = project(between(boneVertex(edge[0], scene.boneMatrices[0]),
                                            boneVertex(edge[1], scene.boneMatrices[0]), 0.5f));
            EXPECT_TRUE(colourNear(image, p, yellow)) << "lower bone at " << describe(p);
        }

        // Each quad's edges at their midpoints. An edge two quads share is
        // drawn again by the later quad, in its colour.
        const Rgb quadColour[3] = {yellow, green, blue};
        for (int quad = 0; quad < 3; ++quad) {
            for (int side = 0; side < 4; ++side) {
                const int from = 4 * quad + side;
                const int to = 4 * quad + (side + 1) % 4;
                const bool sharedWithNext = quad < 2 && side == 2;
                const Rgb expected = sharedWithNext ? quadColour[quad + 1] : quadColour[quad];
                const Pixel p = project(between(position(scene.vertices[from]),
                                                position(scene.vertices[to]), 0.5f));
                EXPECT_TRUE(colourNear(image, p, expected))
                    << "quad " << quad << " edge " << from << "-" << to << " at " << describe(p);
            }
        }
    }
}

// In the rest pose the lower bone crosses the line at y = 2, which the green
// quad draws over the yellow one: on that line's row the bone's yellow shows
// where it crosses, because the outlines are drawn last.
TEST_F(DemoPicture, BoneOutlinesLieOverTheQuads)
{
    const image::Image& image = frames()[0];
    const Pixel lineMiddle = project(Vector3(0.0f, 2.0f, 0.0f));
    const Pixel lineLeft = project(Vector3(-0.9f, 2.0f, 0.0f));
    const Pixel lineRight = project(Vector3(0.9f, 2.0f, 0.0f));
    int lineRow = -1;
    int mostGreen = 0;
    for (int row = lineMiddle.row - 2; row <= lineMiddle.row + 2; ++row) {
        int greenPixels = 0;
        for (int column = lineLeft.column; column <= lineRight.column; ++column)
            greenPixels += sameColour(image, column, row, green, 0);
        if (greenPixels > mostGreen) {
            mostGreen = greenPixels;
            lineRow = row;
        }
    }
    ASSERT_GT(mostGreen, (lineRight.column - lineLeft.column) / 2) << "no green line at y = 2";

    // The four long edges from the bone's square at y = 0.2 to its tip.
    for (const int corner : {1, 2, 5, 8}) {
        const Pixel crossing = project(between(boneRow(corner), boneRow(3), (2.0f - 0.2f) / 2.8f));
        bool yellowOnTheLine = false;
        for (int column = crossing.column - 1; column <= crossing.column + 1; ++column)
            yellowOnTheLine = yellowOnTheLine || sameColour(image, column, lineRow, yellow, 0);
        EXPECT_TRUE(yellowOnTheLine) << "bone edge from corner " << corner << " under the quad at column "
                                     << crossing.column << " of row " << lineRow;
    }
}

// The upper bone's tip is blue where it is in each frame and background in
// the rest pose; the bottom edge is the same in every frame.
TEST_F(DemoPicture, FramesDifferWhereTheUpperBoneMoved)
{
    const Pixel restTip = project(Vector3(0.0f, 6.0f, 0.0f));
    EXPECT_TRUE(colourNear(frames()[0], restTip, blue));
    for (const int n : {100, 300}) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        const Scene scene = sceneOfFrame(n);
        const Pixel tip = project(boneVertex(3, scene.boneMatrices[1]));
        EXPECT_TRUE(colourNear(frames()[n], tip, blue)) << "tip at " << describe(tip);
        EXPECT_TRUE(sameColour(frames()[0], tip.column, tip.row, background, 1))
            << "rest pose at " << describe(tip);
        EXPECT_FALSE(colourNear(frames()[n], restTip, blue)) << "the tip stayed at " << describe(restTip);

        const Pixel left = project(Vector3(-1.0f, 0.0f, 0.0f));
        const Pixel right = project(Vector3(1.0f, 0.0f, 0.0f));
        for (int row = left.row - 2; row <= left.row + 2; ++row) {
            for (int column = left.column + 3; column <= right.column - 3; ++column) {
                const std::size_t at = (static_cast<std::size_t>(row) * clientWidth + column) * 4;
                ASSERT_EQ(0, std::memcmp(&frames()[n].rgba[at], &frames()[0].rgba[at], 4))
                    << "bottom edge differs at " << describe({column, row});
            }
        }
    }
}

} // namespace
} // namespace talo::test
