// Mesa keeps what it made for a GL drawable until that drawable is destroyed
// as a GLX one: a window with a context, made, drawn and destroyed again and
// again, must leave the heap as it found it.
#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <malloc.h>

#include "test_window.h"

#include <cstdlib>

namespace {

const wchar_t* const name = L"gl window memory";

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void glWindowLifetime()
{
    talo::test::GlWindow gl(name, talo::test::glRequest(32), talo::test::GlWindow::Showing::Hidden);
    ASSERT_TRUE(gl.ready()) << gl.failure();
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(SwapBuffers(gl.dc()));
    // The window goes first, its context still current on it.
    ASSERT_TRUE(DestroyWindow(gl.window()));
    ASSERT_TRUE(wglDeleteContext(gl.context()));
}

TEST(GlWindowMemory, ADestroyedWindowGivesBackWhatItsGlDrawableTook)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server";

    // The first ones fill caches of Xlib and Mesa that stay.
    for (int i = 0; i < 10; ++i)
        glWindowLifetime();
    constexpr int lifetimes = 50;
    const std::size_t before = heapInUse();
    for (int i = 0; i < lifetimes && !HasFatalFailure(); ++i)
        glWindowLifetime();
    const long grown = static_cast<long>(heapInUse()) - static_cast<long>(before);
    // A drawable left behind holds an image of its client area, tens of
    // kilobytes and more; Xlib's and Mesa's caches add about 4 kB a window.
    EXPECT_LT(grown / lifetimes, 16 * 1024) << grown << " bytes more in use after " << lifetimes << " windows";
    // Each lifetime's class went with it, which a window left behind would
    // have kept (and the next lifetime could not have registered it again).
    EXPECT_FALSE(UnregisterClassW(name, nullptr));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_CLASS_DOES_NOT_EXIST});
}

}  // namespace
