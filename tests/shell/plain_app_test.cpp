// The plain shell program: a window that reads back opaque black and that
// ends with status 0 when the window manager closes it.
#include "process.h"
#include "talo_image.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace talo::test {
namespace {

TEST(PlainShellProgram, ShowsBlackAndExitsZeroWhenClosed)
{
    Process program({TALO_PLAIN_APP});
    const std::string id = findShellWindow(program.pid());
    ASSERT_FALSE(id.empty()) << program.errors();

    EXPECT_EQ(xwin({"size", id}), "624 441");
    const std::string picture = testing::TempDir() + "plain_app.png";
    xwin({"capture", id, picture});
    talo::image::Image image;
    std::string error;
    ASSERT_TRUE(talo::image::readPng(picture, image, &error)) << error;
    std::remove(picture.c_str());
    ASSERT_EQ(image.width, 624);
    ASSERT_EQ(image.height, 441);
    std::size_t notBlack = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        notBlack += image.rgba[i] != 0 || image.rgba[i + 1] != 0 || image.rgba[i + 2] != 0 ||
                    image.rgba[i + 3] != 255;
    }
    EXPECT_EQ(notBlack, 0u);

    xwin({"close", id});
    const std::optional<int> status = program.wait(1.0);
    ASSERT_TRUE(status.has_value()) << "still running a second after the close";
    EXPECT_EQ(*status, 0) << program.errors();
}

} // namespace
} // namespace talo::test
