// The real program's frames 0, 100, 200 and 300, captured by the layer from the
// back buffer, against the skinned scene of those frames projected through
// the demo's projection and viewport.
#include "picture_checks.h"
#include "process.h"
#include "window_size.h"
#include "xwin_client.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace talo::test {
namespace {

// One run of the program: it draws on, captures frames 0, 100, 200 and 300
// into `frames`, and closes itself after the last, with status 0.
void captureFrames(std::vector<std::string> environment, std::map<int, image::Image>& frames)
{
    const std::string folder = testing::TempDir() + "talo-picture-" + std::to_string(getpid());
    mkdir(folder.c_str(), 0755);
    for (std::string setting : {"TALO_CAPTURE_DIR=" + folder, std::string("TALO_CAPTURE_FIRST=0"),
                                std::string("TALO_CAPTURE_STEP=100"), std::string("TALO_CAPTURE_COUNT=4"),
                                std::string("TALO_CAPTURE_EXIT=1")})
        environment.push_back(setting);
    const Finished run = runToEnd({TALO_DEMO}, environment, 60);
    // Not fatal: a fatal failure here would report the tests as skipped.
    EXPECT_EQ(run.status, 0) << "the program did not close itself after its last capture: " << run.errors;
    for (const int n : {0, 100, 200, 300}) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", n);
        const std::string path = folder + name;
        std::string error;
        image::Image& frame = frames[n];
        EXPECT_TRUE(image::readPng(path, frame, &error)) << error;
        EXPECT_EQ(frame.width, clientSize().width);
        EXPECT_EQ(frame.height, clientSize().height);
        std::remove(path.c_str());
    }
    rmdir(folder.c_str());
}

// One run for the whole suite, on the tests' display.
class DemoPicture : public testing::Test {
protected:
    static void SetUpTestSuite() { captureFrames({}, frames()); }

    static std::map<int, image::Image>& frames()
    {
        static std::map<int, image::Image> captured;
        return captured;
    }

    void SetUp() override
    {
        for (const int n : {0, 100, 200, 300})
            ASSERT_EQ(frames()[n].width, clientSize().width) << "frame " << n << " was not captured";
    }
};

TEST_F(DemoPicture, FramesShowTheSkinnedScene)
{
    for (const int n : {0, 100, 200, 300}) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        for (const std::string& mismatch : sceneMismatches(frames()[n], sceneOfFrame(n)))
            ADD_FAILURE() << mismatch;
    }
}

// In the rest pose the lower bone crosses the line at y = 2, which the green
// quad draws over the yellow one: on that line's row the bone's yellow shows
// where it crosses, because the outlines are drawn last.
TEST_F(DemoPicture, BoneOutlinesLieOverTheQuads)
{
    const ClientSize client = clientSize();
    const Projection project(client.width, client.height);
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
    const ClientSize client = clientSize();
    const Projection project(client.width, client.height);
    const Pixel restTip = project(Vector3(0.0f, 6.0f, 0.0f));
    EXPECT_TRUE(colourNear(frames()[0], restTip, blue));
    for (const int n : {100, 300}) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        const Scene scene = sceneOfFrame(n);
        const Pixel tip = project(boneVertex(3, scene.boneMatrices[1]));
        EXPECT_TRUE(colourNear(frames()[n], tip, blue)) << "tip at " << describe(tip);
        EXPECT_TRUE(sameColour(frames()[0], tip.column, tip.row, background, 1)) << "rest pose at " << describe(tip);
        EXPECT_FALSE(colourNear(frames()[n], restTip, blue)) << "the tip stayed at " << describe(restTip);

        const Pixel left = project(Vector3(-1.0f, 0.0f, 0.0f));
        const Pixel right = project(Vector3(1.0f, 0.0f, 0.0f));
        for (int row = left.row - 2; row <= left.row + 2; ++row) {
            for (int column = left.column + 3; column <= right.column - 3; ++column) {
                const std::size_t at = (static_cast<std::size_t>(row) * client.width + column) * 4;
                ASSERT_EQ(0, std::memcmp(&frames()[n].rgba[at], &frames()[0].rgba[at], 4))
                    << "bottom edge differs at " << describe({column, row});
            }
        }
    }
}

// Where the X server offers no GLX, the layer draws through EGL: the same
// scene, and the program closes as it does on GLX.
TEST(DemoPictureWithoutGlx, FramesShowTheSkinnedSceneThroughEgl)
{
    const XServer withoutGlx({"-extension", "GLX"});
    ASSERT_FALSE(withoutGlx.display().empty());
    std::map<int, image::Image> frames;
    captureFrames({"WAYLAND_DISPLAY", "WINPORT_GL", "DISPLAY=" + withoutGlx.display()}, frames);
    for (const int n : {0, 100, 200, 300}) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        ASSERT_EQ(frames[n].width, clientSize().width) << "not captured";
        for (const std::string& mismatch : sceneMismatches(frames[n], sceneOfFrame(n)))
            ADD_FAILURE() << mismatch;
    }
}

}  // namespace
}  // namespace talo::test
