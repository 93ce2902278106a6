// The plain shell program: a window that reads back opaque black and that
// ends with status 0 when the window manager closes it.
#include "process.h"
#include "talo_image.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace talo::test {
namespace {

TEST(PlainShellProgram, ShowsBlackAndExitsZeroWhenClosed)
{
    // The layer captures frame 10 from the back buffer: what the program drew.
    const std::string folder = testing::TempDir() + "talo-plain-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    Process program({TALO_PLAIN_APP}, {"TALO_CAPTURE_DIR=" + folder, "TALO_CAPTURE_FIRST=10"});
    const std::string id = findShellWindow(program.pid());
    ASSERT_FALSE(id.empty()) << program.errors();
    EXPECT_EQ(xwin({"size", id}), "624 441");

    const std::string picture = folder + "/frame-000010.png";
    for (int waited = 0; waited < 500 && access(picture.c_str(), R_OK) != 0; ++waited)
        usleep(10000);
    xwin({"close", id});
    const std::optional<int> status = program.wait(1.0);
    ASSERT_TRUE(status.has_value()) << "still running a second after the close";
    EXPECT_EQ(*status, 0) << program.errors();

    talo::image::Image image;
    std::string error;
    ASSERT_TRUE(talo::image::readPng(picture, image, &error)) << error;
    std::remove(picture.c_str());
    rmdir(folder.c_str());
    ASSERT_EQ(image.width, 624);
    ASSERT_EQ(image.height, 441);
    std::size_t notOpaqueBlack = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        notOpaqueBlack += image.rgba[i] != 0 || image.rgba[i + 1] != 0 || image.rgba[i + 2] != 0 ||
                          image.rgba[i + 3] != 255;
    }
    EXPECT_EQ(notOpaqueBlack, 0u);
}

} // namespace
} // namespace talo::test
