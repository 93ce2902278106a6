// The demo built for Windows, run under Wine on the same X server as the
// Linux tests: its window shows the demo's picture and closes as it should.
#include "picture_checks.h"
#include "process.h"
#include "temp_files.h"
#include "xwin_client.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace talo::test {
namespace {

// Wine, with no window manager to draw a frame, gives the 640 x 480 window
// a 4-pixel border and a 23-pixel caption of its own.
constexpr int wineClientWidth = 632;
constexpr int wineClientHeight = 453;

// Far more frames than the loop draws before the capture.
constexpr int searchedFrames = 100000;

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

TEST(WindowsDemo, ShowsThePictureAndExitsZeroWhenClosed)
{
    if (windowsBuildDir().empty()) {
        GTEST_SKIP() << "TALO_WINDOWS_BUILD names no Windows build tree (scripts/test sets it)";
    }
    Process program(underWine("demo/talo_demo.exe"));
    const std::string id = findShellWindow(wineWindowOwner("demo/talo_demo.exe"));
    ASSERT_FALSE(id.empty()) << program.errors();
    EXPECT_EQ(xwin({"size", id}), std::to_string(wineClientWidth) + " " + std::to_string(wineClientHeight));

    // Nothing captures frames under Wine, so the window is read back at
    // whatever frame the loop has reached, once it has presented one; that
    // must be one of the demo's frames, checked for the window's client size.
    image::Image image;
    const std::string picture = tempPath("wine-demo.png");
    waitUntil(
        [&] {
            xwin({"capture", id, picture});
            std::string error;
            EXPECT_TRUE(image::readPng(picture, image, &error)) << error;
            return sameColour(image, 10, 10, background, 1);
        },
        hangLimitSeconds);
    std::remove(picture.c_str());
    EXPECT_EQ(image.width, wineClientWidth);
    EXPECT_EQ(image.height, wineClientHeight);
    if (image.width > 0) {
        FrameSequence frames;
        int shownFrame = -1;
        std::vector<std::string> closest;
        for (int n = 0; n < searchedFrames && shownFrame < 0; ++n) {
            const std::vector<std::string> mismatches = sceneMismatches(image, frames.next());
            if (mismatches.empty())
                shownFrame = n;
            else if (closest.empty() || mismatches.size() < closest.size())
                closest = mismatches;
        }
        EXPECT_GE(shownFrame, 0) << "no frame of the demo matches; the closest misses" << joined(closest);
    }

    xwin({"close", id});
    const std::optional<int> status = program.wait(hangLimitSeconds);
    ASSERT_TRUE(status.has_value()) << "still running after the close";
    EXPECT_EQ(*status, 0) << program.errors();
}

}  // namespace
}  // namespace talo::test
