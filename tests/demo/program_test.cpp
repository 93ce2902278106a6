// The program talo_demo: its exit status and its one line on stderr.
#include "process.h"
#include "xwin_client.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>

namespace talo::test {
namespace {

TEST(DemoProgram, ExitsZeroWhenItsWindowIsClosed)
{
    Process program({TALO_DEMO});
    const std::string id = findShellWindow(program.pid());
    ASSERT_FALSE(id.empty()) << program.errors();
    xwin({"close", id});
    const std::optional<int> status = program.wait(hangLimitSeconds);
    ASSERT_TRUE(status.has_value()) << "still running after the close";
    EXPECT_EQ(*status, 0) << program.errors();
    EXPECT_EQ(program.errors(), "");
}

// As xdotool windowclose does it: the program ends through WM_DESTROY, with
// status 0 and nothing said.
TEST(DemoProgram, ExitsZeroWhenAnotherClientDestroysItsWindow)
{
    // The top-level X window, or the GL child that the frames are drawn on.
    for (const bool glChild : {false, true}) {
        SCOPED_TRACE(glChild ? "the GL child destroyed" : "the top-level window destroyed");
        // The first captured frame shows the loop running, past set-up.
        const std::string folder = ::testing::TempDir() + "talo_destroyed_" + std::to_string(getpid());
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        Process program({TALO_DEMO}, {"TALO_CAPTURE_DIR=" + folder});
        const std::string id = findShellWindow(program.pid());
        ASSERT_FALSE(id.empty()) << program.errors();
        const std::string frame = folder + "/frame-000000.png";
        ASSERT_TRUE(waitUntil([&] { return access(frame.c_str(), F_OK) == 0; }, hangLimitSeconds))
            << "no frame drawn within " << hangLimitSeconds << " s";
        xwin({"destroy", glChild ? xwin({"child", id}) : id});
        const std::optional<int> status = program.wait(hangLimitSeconds);
        ASSERT_TRUE(status.has_value()) << "still running after its window was destroyed";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(program.errors(), "");
        std::remove(frame.c_str());
        rmdir(folder.c_str());
    }
}

// 1 when no window could be made, 2 when it got no OpenGL; the layer says
// why in one line, naming the display.
TEST(DemoProgram, ExitStatusSaysWhyItCouldNotStart)
{
    const XServer withoutGlx({"-extension", "GLX"});
    ASSERT_FALSE(withoutGlx.display().empty());
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "this test needs an X server";
    struct Case {
        const char* name;
        std::vector<std::string> environment;
        int status;
        std::string line;  // how the one line starts
    };
    // Wayland is tried first, and answers none of these.
    const Case cases[] = {
        {"no X server at the display",
         {"WAYLAND_DISPLAY", "DISPLAY=:65000"},
         1,
         "winport: no window system: WAYLAND_DISPLAY is not set; cannot open X display :65000\n"},
        {"no display of either kind",
         {"WAYLAND_DISPLAY", "DISPLAY"},
         1,
         "winport: no window system: WAYLAND_DISPLAY is not set; cannot open X display (DISPLAY is not set)\n"},
        {"no compositor at the Wayland display",
         {"WAYLAND_DISPLAY=no-such-compositor", "XDG_RUNTIME_DIR=" + testing::TempDir(), "DISPLAY=:65000"},
         1,
         "winport: no window system: cannot connect to Wayland compositor no-such-compositor; cannot open X display "
         ":65000\n"},
        {"an unknown backend",
         {"WINPORT_BACKEND=bogus"},
         1,
         "winport: WINPORT_BACKEND must be one of " + std::string(TALO_BACKEND_NAMES) + ", not \"bogus\"\n"},
        // The setting is shown with its newline escaped: it forges no line.
        {"a backend with a line of its own",
         {"WINPORT_BACKEND=x11\nwinport: forged line"},
         1,
         "winport: WINPORT_BACKEND must be one of " + std::string(TALO_BACKEND_NAMES) +
             ", not \"x11\\nwinport: forged line\"\n"},
        {"an unknown GL API",
         {"WAYLAND_DISPLAY", "WINPORT_GL=bogus"},
         1,
         "winport: WINPORT_GL must be one of glx"},
        {"GLX asked of an X server without it",
         {"WAYLAND_DISPLAY", "WINPORT_GL=glx", "DISPLAY=" + withoutGlx.display()},
         2,
         "winport: X display " + withoutGlx.display() + " offers no GLX\n"},
        // Mesa makes no indirect context on this server: the pixel format
        // is set, but no context comes of it.
        {"GLX that makes no context",
         {"WAYLAND_DISPLAY", "LIBGL_ALWAYS_INDIRECT=1"},
         2,
         "winport: X display " + std::string(display) + " gives no GL context for pixel format "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Finished run = runToEnd({TALO_DEMO}, c.environment, hangLimitSeconds);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors.rfind(c.line, 0), 0u) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }
}

}  // namespace
}  // namespace talo::test
