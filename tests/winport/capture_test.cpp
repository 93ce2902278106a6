// Frame-exact capture: a program run with the capture variables writes the
// frames asked for, top row first, and closes when told to.
#include <gtest/gtest.h>

#include "process.h"
#include "talo_image.h"
#include "test_support.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::set<std::string> filesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(FrameCapture, WritesTheFramesAskedForAndClosesAfterTheLast)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server";
    struct Case {
        const char* name;
        std::vector<std::string> settings;
        std::set<std::string> files;
        std::string presented;  // frames the program drew before it ended
        std::string errors;
    };
    const Case cases[] = {
        {"defaults: frame 0 only, no close", {}, {"frame-000000.png"}, "40\n", ""},
        {"first, step and count, then close",
         {"TALO_CAPTURE_FIRST=3", "TALO_CAPTURE_STEP=2", "TALO_CAPTURE_COUNT=3", "TALO_CAPTURE_EXIT=1"},
         {"frame-000003.png", "frame-000005.png", "frame-000007.png"},
         "8\n",
         ""},
        {"a bad step captures nothing", {"TALO_CAPTURE_STEP=0", "TALO_CAPTURE_EXIT=1"}, {}, "40\n",
         "winport: TALO_CAPTURE_STEP must be a whole number of at least 1, not \"0\"; no capture\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = talo::test::tempPath("capture");
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::vector<std::string> environment = c.settings;
        environment.push_back("TALO_CAPTURE_DIR=" + folder.string());
        const talo::test::Finished run = talo::test::runToEnd({TALO_CAPTURE_PROBE, "40"}, environment);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, c.presented);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(filesIn(folder), c.files);

        for (const std::string& file : c.files) {
            SCOPED_TRACE(file);
            talo::image::Image image;
            std::string error;
            ASSERT_TRUE(talo::image::readPng((folder / file).string(), image, &error)) << error;
            ASSERT_EQ(image.width, 624);
            ASSERT_EQ(image.height, 441);
            const int frame = std::stoi(file.substr(6, 6));
            const std::vector<std::uint8_t> top(image.rgba.begin(), image.rgba.begin() + 4);
            const std::vector<std::uint8_t> bottom(image.rgba.end() - 4, image.rgba.end());
            EXPECT_EQ(top, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(frame), 0, 0, 255}));
            EXPECT_EQ(bottom, (std::vector<std::uint8_t>{0, 255, 0, 255}));
        }
        fs::remove_all(folder);
    }
}

}  // namespace
