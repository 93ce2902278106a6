// Mesa keeps what it made for a GL drawable until that drawable is destroyed
// as a GLX one: a window with a context, made, drawn and destroyed again and
// again, must leave the heap as it found it.
#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include <malloc.h>

#include <cstdlib>

namespace {

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void glWindowLifetime()
{
    HWND window = CreateWindowExW(0, L"gl window memory", L"gl window memory", WS_OVERLAPPEDWINDOW, 0, 0, 640,
                                  480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cColorBits = 32;
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
    HGLRC context = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(SwapBuffers(dc));
    ASSERT_TRUE(DestroyWindow(window));
    ASSERT_TRUE(wglDeleteContext(context));
}

TEST(GlWindowMemory, ADestroyedWindowGivesBackWhatItsGlDrawableTook)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X server";
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = L"gl window memory";
    ASSERT_NE(RegisterClassExW(&windowClass), 0);

    // The first ones fill caches of Xlib and Mesa that stay.
    for (int i = 0; i < 10; ++i)
        glWindowLifetime();
    constexpr int lifetimes = 50;
    const std::size_t before = heapInUse();
    for (int i = 0; i < lifetimes && !HasFatalFailure(); ++i)
        glWindowLifetime();
    const long grown = static_cast<long>(heapInUse()) - static_cast<long>(before);
    // A drawable left behind holds an image of its 624 x 441 client area, tens
    // of kilobytes and more; Xlib's and Mesa's caches add about 4 kB a window.
    EXPECT_LT(grown / lifetimes, 16 * 1024) << grown << " bytes more in use after " << lifetimes << " windows";
    EXPECT_TRUE(UnregisterClassW(L"gl window memory", nullptr));
}

}  // namespace
