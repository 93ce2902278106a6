// The trace program (tests/trace) through the layer's Wayland backend against
// the same program through its X11 backend: the same phases, messages,
// results and error codes, line for line. They differ in nothing: the core
// keeps the window's outer rectangle and its frame metrics on both, and
// neither window system tells the position of a window the program placed
// at CW_USEDEFAULT.
#include "process.h"
#include "weston.h"
#include "xwin_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace talo::test {
namespace {

constexpr double waitSeconds = hangLimitSeconds;

// Runs the trace, closing its window with `close` once it waits for that;
// its output, with any failure to end added.
std::string traced(const std::vector<std::string>& environment, const std::function<void()>& close)
{
    Process program({TALO_TRACE}, environment);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    while (program.output().find("wmclose wait") == std::string::npos && !program.wait(0.01))
        if (std::chrono::steady_clock::now() > deadline)
            return program.output() + "(did not wait to be closed)\n";
    close();
    const std::optional<int> status = program.wait(waitSeconds);
    if (!status)
        return program.output() + "(did not end)\n";
    return program.output() + (*status ? "(exit status " + std::to_string(*status) + ")\n" : "") + program.errors();
}

TEST(TraceOnWayland, MatchesTheX11TraceLineForLine)
{
    // Servers of their own, so that no other window activates or covers the traced one.
    const XServer server({});
    ASSERT_FALSE(server.display().empty());
    Weston weston({1024, 768, true});
    ASSERT_TRUE(weston.running());

    const std::string onX11 = traced({"WINPORT_BACKEND=x11", "WAYLAND_DISPLAY", "DISPLAY=" + server.display()}, [&] {
        const std::string window = xwin({"find", "--title", "TALOTrace", "--timeout", std::to_string(hangLimitSeconds)},
                                        {"DISPLAY=" + server.display()});
        if (!window.empty())
            xwin({"close", window}, {"DISPLAY=" + server.display()});
    });
    std::vector<std::string> environment = weston.environment();
    environment.emplace_back("WINPORT_BACKEND=wayland");
    const std::string onWayland = traced(environment, [&] { EXPECT_EQ(weston.command("close TALOTrace"), "ok"); });
    EXPECT_NE(onX11.find("stale "), std::string::npos) << onX11;
    EXPECT_EQ(onWayland, onX11);
}

}  // namespace
}  // namespace talo::test
