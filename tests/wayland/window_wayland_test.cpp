// Windows of the test process on the layer's Wayland backend, on one weston
// started before the first window (the backend is chosen once a process;
// ctest runs each case in a process of its own): formats, the context, and a
// hidden window's presents.
#include "test_window.h"
#include "weston_environment.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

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

// Hidden, the window gets no frame callbacks: its presents return all the
// same, show nothing, and it shows again when shown.
TEST(WaylandWindow, AHiddenWindowPresentsWithoutWaitingAndShowsAgain)
{
    GlWindow gl(L"WaylandHidden", glRequest(32, 24, 8), GlWindow::Showing::OnScreen);
    ASSERT_TRUE(gl.ready()) << gl.failure();
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_TRUE(SwapBuffers(gl.dc()));
    EXPECT_EQ(query().rfind("ok ", 0), 0u) << query();

    ShowWindow(gl.window(), SW_HIDE);
    for (int frame = 0; frame < 200; ++frame)
        EXPECT_TRUE(SwapBuffers(gl.dc()));
    EXPECT_EQ(query(), "error no window titled WaylandHidden");

    ShowWindow(gl.window(), SW_SHOW);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(SwapBuffers(gl.dc()));
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    EXPECT_EQ(query().rfind("ok ", 0), 0u) << query();
}

}  // namespace
}  // namespace talo::test
