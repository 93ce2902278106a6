// Windows of the test process on the layer's Wayland backend, on one weston
// started before the first window (the backend is chosen once a process;
// ctest runs each case in a process of its own): formats, the context, and a
// hidden window's presents.
#include "test_window.h"
#include "weston_environment.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

namespace talo::test {
namespace {

const auto* const environment = testing::AddGlobalTestEnvironment(westonForProcess());

// Every format is an EGL config that draws to windows, described as it is;
// the closest to the demo's request of 8-bit channels has exactly 8 bits,
// though Mesa lists its 10-bit configs, of 32 bits too, first.
TEST(WaylandWindow, FormatsAreTheWindowConfigsAndTheContextIsCompatibility)
{
    PIXELFORMATDESCRIPTOR request = glRequest(32, 24, 8);
    request.cRedBits = request.cGreenBits = request.cBlueBits = 8;
    GlWindow gl(L"WaylandFormats", request, GlWindow::Showing::OnScreen);
    ASSERT_TRUE(gl.ready()) << gl.failure();
    PIXELFORMATDESCRIPTOR described{};
    const int count = DescribePixelFormat(gl.dc(), 1, sizeof described, &described);
    ASSERT_GT(count, 0);
    for (int format = 1; format <= count; ++format) {
        ASSERT_EQ(DescribePixelFormat(gl.dc(), format, sizeof described, &described), count);
        const DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        EXPECT_EQ(described.dwFlags & needed, needed) << "format " << format;
        EXPECT_EQ(described.cColorBits, described.cRedBits + described.cGreenBits + described.cBlueBits +
                                            (described.cColorBits > 24 ? described.cAlphaBits : 0))
            << "format " << format;
    }
    DescribePixelFormat(gl.dc(), GetPixelFormat(gl.dc()), sizeof described, &described);
    EXPECT_EQ(described.cRedBits, 8);
    EXPECT_EQ(described.cGreenBits, 8);
    EXPECT_EQ(described.cBlueBits, 8);
    EXPECT_EQ(described.cDepthBits, 24);
    EXPECT_EQ(described.cStencilBits, 8);
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_NE(std::string(version).find("Compatibility"), std::string::npos) << version;
}

std::string query() { return processWeston()->command("query WaylandHidden"); }

using Clock = std::chrono::steady_clock;

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Presenting {
    double perSecond = 0;
    double cores = 0;  // the process's CPU time over the time it presented
    double longestSeconds = 0;
};

// A program's loop, drawing and presenting for a while with its messages read.
Presenting presentFor(HDC dc, double seconds)
{
    const Clock::time_point start = Clock::now();
    const double cpuStart = processCpuSeconds();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Presenting result;
    int presents = 0;
    for (Clock::time_point now = start; now < end;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_TRUE(SwapBuffers(dc));
        ++presents;
        const Clock::time_point presented = Clock::now();
        result.longestSeconds = std::max(result.longestSeconds, std::chrono::duration<double>(presented - now).count());
        now = presented;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    result.perSecond = presents / elapsed;
    result.cores = (processCpuSeconds() - cpuStart) / elapsed;
    return result;
}

// weston's headless output refreshes at 60 Hz.
constexpr double refreshHz = 60;

// Unseen, hidden by the program or put off every output by the compositor,
// the window gets no frame callbacks: its presents go on, at the output's
// refresh rather than as fast as the loop draws, and it shows again.
TEST(WaylandWindow, AnUnseenWindowPresentsAtTheRefreshAndShowsAgain)
{
    GlWindow gl(L"WaylandHidden", glRequest(32, 24, 8), GlWindow::Showing::OnScreen);
    ASSERT_TRUE(gl.ready()) << gl.failure();
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_TRUE(SwapBuffers(gl.dc()));
    ASSERT_EQ(query().rfind("ok ", 0), 0u) << query();

    struct Case {
        const char* name;
        void (*hide)(HWND);
        void (*show)(HWND);
    };
    const Case cases[] = {
        {"ShowWindow(SW_HIDE)", [](HWND w) { ShowWindow(w, SW_HIDE); }, [](HWND w) { ShowWindow(w, SW_SHOW); }},
        {"off every output",
         [](HWND) { EXPECT_EQ(processWeston()->command("move 100000 100000 WaylandHidden"), "ok"); },
         [](HWND) { EXPECT_EQ(processWeston()->command("move 0 0 WaylandHidden"), "ok"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.hide(gl.window());
        // Generous bounds for a loaded machine: unpaced, the loop presents
        // thousands a second on a core and more.
        const Presenting unseen = presentFor(gl.dc(), 3);
        EXPECT_LE(unseen.perSecond, 2 * refreshHz);
        EXPECT_LE(unseen.cores, 0.5);
        // Each present waits a refresh at most: 300 of them are a margin for
        // a loaded machine, and still catch a wait in the wrong unit.
        EXPECT_LT(unseen.longestSeconds, 5.0);

        c.show(gl.window());
        EXPECT_LE(presentFor(gl.dc(), 1).perSecond, 2 * refreshHz) << "shown again";
        EXPECT_EQ(query().rfind("ok ", 0), 0u) << query();
    }
}

}  // namespace
}  // namespace talo::test
