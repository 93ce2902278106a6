// Windows on X11: what the X window carries and shows, its GL child, and
// other clients that destroy them.
#include "winport_fixture.h"

#include "report.h"
#include "shell_request.h"
#include "window_size.h"
#include "winport_testing.h"
#include "xwin_client.h"

#include <unistd.h>

#include <GL/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace talo::test {
namespace {

// The X window is the client area that the frame leaves of the window.
TEST_F(Winport, TheXWindowIsTheClientArea)
{
    const ClientSize expected = clientSize();
    createShown();
    EXPECT_EQ(xwin({"size", xId()}), std::to_string(expected.width) + " " + std::to_string(expected.height));
}

// What window managers and our test client read, the title in UTF-8.
TEST_F(Winport, TopLevelWindowsCarryTheirTitleClassOwnerAndCloseProtocol)
{
    HWND window = CreateWindowExW(0, className, L"Fen\u00eatre \u2713 \U0001F600", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, windowWidth, windowHeight, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Display* display = winport::testing::display();
    const ::Window xWindow = winport::testing::xWindowOf(window);
    auto property = [&](const char* name) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, xWindow, XInternAtom(display, name, False), 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &data);
        std::string bytes;
        if (data && format == 8)
            bytes.assign(reinterpret_cast<const char*>(data), count);
        else if (data && format == 32)
            bytes = std::to_string(*reinterpret_cast<const unsigned long*>(data));
        if (data)
            XFree(data);
        return bytes;
    };
    const std::string utf8 = "Fen\xc3\xaatre \xe2\x9c\x93 \xf0\x9f\x98\x80";
    EXPECT_EQ(property("WM_NAME"), utf8);
    EXPECT_EQ(property("_NET_WM_NAME"), utf8);
    EXPECT_EQ(property("WM_CLASS"), std::string("winport test\0winport test\0", 26));
    EXPECT_EQ(property("_NET_WM_PID"), std::to_string(getpid()));
    EXPECT_EQ(property("WM_PROTOCOLS"), std::to_string(XInternAtom(display, "WM_DELETE_WINDOW", False)));
}

// Mapped under a window made after it, the window gets no exposure from its
// map; what exposes it later is damage all the same.
TEST_F(Winport, AWindowShownUnderAnotherIsPaintedWhenRaised)
{
    HWND below = create(nullptr, Placement::OnScreen);
    HWND above = createShown(Placement::OnScreen);
    ASSERT_NE(above, nullptr);
    ShowWindow(below, SW_SHOW);
    UpdateWindow(below);
    settle();
    const std::size_t start = received.size();
    XRaiseWindow(winport::testing::display(), winport::testing::xWindowOf(below));
    EXPECT_TRUE(pumpUntil("WM_PAINT of the raised window", start,
                          [&](const Received& r) { return r.message == WM_PAINT && r.window == below; }));
}

// As xdotool windowclose does, to the top-level X window or to the GL child
// over its client area: the window ends as DestroyWindow ends it, and what
// was asked of it meanwhile fails quietly instead of ending the process.
TEST_F(Winport, AWindowDestroyedByAnotherClientEnds)
{
    for (const bool glChild : {false, true}) {
        SCOPED_TRACE(glChild ? "the GL child destroyed" : "the top-level window destroyed");
        const GlWindow gl = createGl();
        ASSERT_TRUE(gl.ready()) << gl.failure();
        settle();
        HWND window = gl.window();
        HDC dc = gl.dc();
        ASSERT_TRUE(SwapBuffers(dc));

        const std::size_t start = received.size();
        const std::string top = xId();
        xwin({"destroy", glChild ? xwin({"child", top}) : top});
        // Drawn on the destroyed window before the layer knows it is gone.
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(dc);
        ASSERT_TRUE(pumpUntil("WM_NCDESTROY after an X window was destroyed", start,
                              [](const Received& r) { return r.message == WM_NCDESTROY; }));
        EXPECT_NE(lastOf(WM_DESTROY), nullptr);
        SetLastError(ERROR_SUCCESS);
        RECT rect;
        EXPECT_FALSE(GetClientRect(window, &rect));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
        EXPECT_EQ(wglGetCurrentContext(), gl.context()) << "its context stays current, as Win32 keeps it";
        EXPECT_TRUE(wglDeleteContext(gl.context()));
    }
}

std::vector<std::string> told;
void tell(const char* line) { told.emplace_back(line); }

// Destroyed between the set-up calls, before the layer has read that it is
// gone: the call that needs it fails and says why in one line.
TEST_F(Winport, AWindowDestroyedByAnotherClientDuringSetUpFailsTheNextCall)
{
    const std::string line = std::string("winport: another client of X display ") + std::getenv("DISPLAY") +
                             " destroyed the window";
    const PIXELFORMATDESCRIPTOR request = shellRequest();
    {
        SCOPED_TRACE("the top-level window destroyed before SetPixelFormat");
        HWND window = create();
        ASSERT_NE(window, nullptr);
        HDC dc = GetDC(window);
        const int format = ChoosePixelFormat(dc, &request);
        xwin({"destroy", xId()});
        told.clear();
        winport::setReportSink(tell);
        EXPECT_FALSE(SetPixelFormat(dc, format, &request));
        winport::setReportSink(nullptr);
        EXPECT_EQ(told, std::vector<std::string>{line});
        EXPECT_TRUE(pumpUntil("WM_NCDESTROY", 0, [](const Received& r) { return r.message == WM_NCDESTROY; }));
    }
    {
        SCOPED_TRACE("the GL child destroyed before wglMakeCurrent");
        HWND window = create();
        ASSERT_NE(window, nullptr);
        HDC dc = GetDC(window);
        const int format = ChoosePixelFormat(dc, &request);
        ASSERT_TRUE(SetPixelFormat(dc, format, &request));
        HGLRC context = wglCreateContext(dc);
        ASSERT_NE(context, nullptr);
        xwin({"destroy", xwin({"child", xId()})});
        told.clear();
        winport::setReportSink(tell);
        EXPECT_FALSE(wglMakeCurrent(dc, context));
        winport::setReportSink(nullptr);
        EXPECT_EQ(told, std::vector<std::string>{line});
        const std::size_t start = received.size();
        EXPECT_TRUE(pumpUntil("WM_NCDESTROY", start, [](const Received& r) { return r.message == WM_NCDESTROY; }));
        EXPECT_TRUE(wglDeleteContext(context));
    }
}

TEST_F(Winport, DefaultErasingFillsWithTheClassBrush)
{
    struct Case {
        int stockBrush;
        LRESULT erased;
        unsigned long grey;  // of the pixel afterwards, the default visual's 8 bits per channel
    };
    const Case cases[] = {{WHITE_BRUSH, 1, 0xff}, {GRAY_BRUSH, 1, 0x80}, {BLACK_BRUSH, 1, 0x00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stockBrush);
        const std::wstring name = L"erase " + std::to_wstring(c.stockBrush);
        ASSERT_NE(registerClass(name.c_str(), c.stockBrush), 0);
        HWND window = createPlain(name.c_str());
        ASSERT_NE(window, nullptr);
        keepOffScreen(window);
        ShowWindow(window, SW_SHOW);
        settle();
        // Something else drawn there first, which erasing must cover.
        Display* display = winport::testing::display();
        const ::Window xWindow = winport::testing::xWindowOf(window);
        GC gc = XCreateGC(display, xWindow, 0, nullptr);
        XSetForeground(display, gc, 0x123456);
        XFillRectangle(display, xWindow, gc, 0, 0, 64, 64);
        XFreeGC(display, gc);
        EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(GetDC(window)), 0), c.erased);
        XImage* image = XGetImage(display, xWindow, 10, 10, 1, 1, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(XGetPixel(image, 0, 0) & 0xffffff, c.grey * 0x010101);
        XDestroyImage(image);
    }
    // No brush, no erasing: the window procedure has to do it.
    ASSERT_NE(registerClass(L"no brush", -1), 0);
    HWND window = createPlain(L"no brush");
    EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(GetDC(window)), 0), 0);
}

}  // namespace
}  // namespace talo::test
