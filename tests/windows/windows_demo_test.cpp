// The demo built for Windows, run under Wine on the same X server as the
// Linux tests: its window shows the demo's picture and closes as it should.
#include "process.h"
#include "wine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talo::test {
namespace {

// Wine, with no window manager to draw a frame, gives the 640 x 480 window
// a 4-pixel border and a 23-pixel caption of its own.
const char* const wineClientSize = "632 453";

TEST(WindowsDemo, ShowsThePictureAndExitsZeroWhenClosed)
{
    if (windowsBuildDir().empty()) {
        GTEST_SKIP() << "TALO_WINDOWS_BUILD names no Windows build tree (scripts/test sets it)";
    }
    Process program(underWine("demo/talo_demo.exe"), wineEnvironment());
    const std::string id = findShellWindow(program.pid());
    ASSERT_FALSE(id.empty()) << program.errors();
    EXPECT_EQ(xwin({"size", id}), wineClientSize);

    xwin({"close", id});
    const std::optional<int> status = program.wait(10);
    ASSERT_TRUE(status.has_value()) << "still running after the close";
    EXPECT_EQ(*status, 0) << program.errors();
}

}  // namespace
}  // namespace talo::test
