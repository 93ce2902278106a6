// The shell as a program: a window that reads back its clear colour and that
// ends with status 0 when the window manager closes it.
#include "process.h"
#include "xwin_client.h"
#include "talo_image.h"
#include "window_size.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace talo::test {
namespace {

// The shell's render clears to the clear colour: black as the shell sets it,
// or a program's own, which the class brush's black cannot pass for.
TEST(PlainShellProgram, ShowsItsClearColourAndExitsZeroWhenClosed)
{
    struct Case {
        const char* program;
        std::uint8_t red, green, blue;
    };
    const Case cases[] = {{TALO_PLAIN_APP, 0, 0, 0}, {TALO_COLOURED_APP, 51, 102, 153}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // The layer captures frame 10 from the back buffer: what the program drew.
        const std::string folder = testing::TempDir() + "talo-plain-" + std::to_string(getpid());
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        Process program({c.program}, {"TALO_CAPTURE_DIR=" + folder, "TALO_CAPTURE_FIRST=10"});
        const std::string id = findShellWindow(program.pid());
        ASSERT_FALSE(id.empty()) << program.errors();
        EXPECT_EQ(xwin({"size", id}), std::to_string(clientSize().width) + " " + std::to_string(clientSize().height));

        const std::string picture = folder + "/frame-000010.png";
        // Bounds for a hang, generous for a build under the sanitizers.
        for (int waited = 0; waited < 2000 && access(picture.c_str(), R_OK) != 0; ++waited)
            usleep(10000);
        xwin({"close", id});
        const std::optional<int> status = program.wait(hangLimitSeconds);
        ASSERT_TRUE(status.has_value()) << "still running 10 s after the close";
        EXPECT_EQ(*status, 0) << program.errors();

        talo::image::Image image;
        std::string error;
        ASSERT_TRUE(talo::image::readPng(picture, image, &error)) << error;
        std::remove(picture.c_str());
        rmdir(folder.c_str());
        ASSERT_EQ(image.width, clientSize().width);
        ASSERT_EQ(image.height, clientSize().height);
        std::size_t otherColour = 0;
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            otherColour += image.rgba[i] != c.red || image.rgba[i + 1] != c.green || image.rgba[i + 2] != c.blue ||
                           image.rgba[i + 3] != 255;
        }
        EXPECT_EQ(otherColour, 0u);
    }
}

}  // namespace
}  // namespace talo::test
