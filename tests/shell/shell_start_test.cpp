// run without a window (no X display) and without OpenGL (GLX asked of an X
// server that offers none). Each start is made in a child forked from this process,
// which itself never connects to X, so every child opens its own display.
#include "process.h"
#include "recording_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace talo::test {
namespace {

// The exit status is the magnitude of run's result; 99 if a hook that must
// not run did.
[[noreturn]] void startAndExit()
{
    int status;
    {
        RecordingApp app;
        status = -app.run(640, 480);
        if (app.countOf(RecordingApp::Hook::init) != 0 || app.countOf(RecordingApp::Hook::render) != 0)
            status = 99;
    }
    _exit(status);
}

TEST(ShellStartDeathTest, RunGivesMinusOneWithoutADisplay)
{
    struct Case {
        const char* name;
        const char* display;  // nullptr: unset
        const char* message;
    };
    const Case cases[] = {
        // Wayland, where it is built, is tried first and says why not.
        {"no server at the display", ":65000", "no window system: (WAYLAND_DISPLAY is not set; )?cannot open X display :65000"},
        {"DISPLAY unset", nullptr, "no window system: (WAYLAND_DISPLAY is not set; )?cannot open X display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                unsetenv("WAYLAND_DISPLAY");
                if (c.display)
                    setenv("DISPLAY", c.display, 1);
                else
                    unsetenv("DISPLAY");
                startAndExit();
            },
            testing::ExitedWithCode(1), c.message);
    }
}

TEST(ShellStartDeathTest, RunGivesMinusTwoWhenGlxIsAskedOfAServerWithoutIt)
{
    const XServer withoutGlx({"-extension", "GLX"});
    ASSERT_FALSE(withoutGlx.display().empty());
    EXPECT_EXIT(
        {
            unsetenv("WAYLAND_DISPLAY");
            setenv("WINPORT_GL", "glx", 1);
            setenv("DISPLAY", withoutGlx.display().c_str(), 1);
            startAndExit();
        },
        testing::ExitedWithCode(2), "offers no GLX");
}

}  // namespace
}  // namespace talo::test
