// The sizes and positions new windows get: held as Windows holds them, within
// what the window system holds, and reported as the window is.
#include "winport_fixture.h"

#include "shell_request.h"
#include "winport_testing.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace talo::test {
namespace {

// What X can hold at most of a window's width or height.
constexpr int xLargest = 32767;

class WindowSizes : public Winport {
protected:
    static constexpr const wchar_t* sizedClass = L"winport sizes";

    void SetUp() override
    {
        Winport::SetUp();
        ASSERT_NE(registerClass(sizedClass, BLACK_BRUSH, trackingProc, CS_OWNDC), 0);
    }

    // Records as the fixture's class does; the tracking size is kept as the
    // layer reads it back, after the answer when the case answers.
    static LRESULT CALLBACK trackingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_GETMINMAXINFO) {
            MINMAXINFO& info = *reinterpret_cast<MINMAXINFO*>(lParam);
            if (answering) {
                info.ptMinTrackSize = {300, 200};
                info.ptMaxTrackSize = {INT_MAX, INT_MAX};
            }
            tracking = info;
        }
        return recordingProc(window, message, wParam, lParam);
    }

    static HWND createSized(DWORD style, int x, int y, int width, int height)
    {
        return CreateWindowExW(0, sizedClass, title().c_str(), style, x, y, width, height, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }

    struct ScreenSize {
        int width, height;
    };

    struct Geometry {
        int x, y;
        unsigned width, height;
    };

    static Geometry xGeometry(HWND window)
    {
        ::Window root = 0;
        Geometry g = {};
        unsigned border = 0, depth = 0;
        XGetGeometry(winport::testing::display(), winport::testing::xWindowOf(window), &root, &g.x, &g.y, &g.width,
                     &g.height, &border, &depth);
        return g;
    }

    static ScreenSize screen()
    {
        Display* display = winport::testing::display();
        return {DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
    }

    static inline bool answering = false;
    static inline MINMAXINFO tracking = {};
};

// How a case's outer width or height comes out.
enum class Held {
    asked,     // as asked
    minTrack,  // the least tracking size
    maxTrack,  // the largest tracking size
    default_,  // CW_USEDEFAULT's three quarters of the screen
    zero,
    largest,  // a client area as large as the layer makes one
};

TEST_F(WindowSizes, NewWindowsAreHeldAsWindowsHoldsThemAndReportedAsTheyAre)
{
    constexpr DWORD overlapped = WS_OVERLAPPEDWINDOW;
    constexpr DWORD popup = WS_POPUP;
    constexpr int distant = 100000;
    struct Case {
        const char* name;
        DWORD style;
        int x, y, width, height;
        bool answers;  // the window procedure answers WM_GETMINMAXINFO
        Held widthHeld, heightHeld;
    };
    const Case cases[] = {
        {"overlapped, largest size", overlapped, 100, 100, INT_MAX, INT_MAX, false, Held::maxTrack, Held::maxTrack},
        {"overlapped, distant", overlapped, distant, distant, distant, distant, false, Held::maxTrack, Held::maxTrack},
        {"overlapped, negative", overlapped, CW_USEDEFAULT, 0, -100, -distant, false, Held::minTrack, Held::minTrack},
        {"overlapped, INT_MIN height", overlapped, 0, 0, 640, INT_MIN, false, Held::asked, Held::minTrack},
        {"overlapped, largest position", overlapped, INT_MAX, INT_MAX, 640, 480, false, Held::asked, Held::asked},
        {"overlapped, least position", overlapped, -distant, INT_MIN, 300, 200, false, Held::asked, Held::asked},
        {"overlapped, default", overlapped, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, false, Held::default_, Held::default_},
        {"overlapped, answered, largest", overlapped, distant, distant, INT_MAX, INT_MAX, true, Held::largest,
         Held::largest},
        {"overlapped, answered, small", overlapped, 0, 0, 10, 10, true, Held::minTrack, Held::minTrack},
        {"sizing popup", popup | WS_THICKFRAME, distant, distant, INT_MAX, distant, false, Held::maxTrack,
         Held::maxTrack},
        {"popup, largest size", popup, distant, distant, INT_MAX, INT_MAX, false, Held::largest, Held::largest},
        {"popup, distant", popup, distant, INT_MAX, distant, 300, false, Held::largest, Held::asked},
        {"popup, negative", popup, 0, 0, -1, INT_MIN, false, Held::zero, Held::zero},
        {"popup, default", popup, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, false, Held::zero, Held::zero},
        {"popup, least position", popup, INT_MIN + 1, -distant, 200, 100, false, Held::asked, Held::asked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answering = c.answers;
        tracking = {};
        RECT frame = {0, 0, 0, 0};
        AdjustWindowRectEx(&frame, c.style, FALSE, 0);
        const int frameWidth = frame.right - frame.left, frameHeight = frame.bottom - frame.top;

        const std::size_t first = received.size();
        HWND window = createSized(c.style, c.x, c.y, c.width, c.height);
        ASSERT_NE(window, nullptr);
        const ScreenSize shown = screen();
        // A window on the screen would cover other tests' windows.
        const Geometry made = xGeometry(window);
        if (made.x < shown.width && made.y < shown.height && made.x + static_cast<int>(made.width) > 0 &&
            made.y + static_cast<int>(made.height) > 0)
            keepOffScreen(window);
        ShowWindow(window, SW_SHOW);
        settle();

        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        const auto expectHeld = [&](Held held, int asked, LONG clientSize, int frameSize, LONG minTrack, LONG maxTrack,
                                    int screenSize) {
            if (held == Held::largest) {
                EXPECT_GT(clientSize, screenSize);
                EXPECT_LE(clientSize, xLargest);
                return;
            }
            const int outer = held == Held::asked      ? asked
                              : held == Held::minTrack ? minTrack
                              : held == Held::maxTrack ? maxTrack
                              : held == Held::default_ ? screenSize * 3 / 4
                                                       : 0;
            EXPECT_EQ(clientSize + frameSize, outer);
        };
        expectHeld(c.widthHeld, c.width, client.right, frameWidth, tracking.ptMinTrackSize.x, tracking.ptMaxTrackSize.x,
                   shown.width);
        expectHeld(c.heightHeld, c.height, client.bottom, frameHeight, tracking.ptMinTrackSize.y,
                   tracking.ptMaxTrackSize.y, shown.height);
        const int outerWidth = client.right + frameWidth, outerHeight = client.bottom + frameHeight;

        // The X window is the client area, at least 1 × 1.
        const Geometry g = xGeometry(window);
        EXPECT_EQ(g.width, static_cast<unsigned>(std::max<LONG>(client.right, 1)));
        EXPECT_EQ(g.height, static_cast<unsigned>(std::max<LONG>(client.bottom, 1)));
        const Received* size = lastOf(WM_SIZE);
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->lParam, MAKELPARAM(client.right, client.bottom));
        EXPECT_EQ((std::vector<int>{lastPosition.x - frame.left, lastPosition.y - frame.top, lastPosition.cx,
                                    lastPosition.cy}),
                  (std::vector<int>{g.x, g.y, outerWidth, outerHeight}));
        const Received* move = lastOf(WM_MOVE);
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(static_cast<short>(LOWORD(move->lParam)), g.x);
        EXPECT_EQ(static_cast<short>(LOWORD(static_cast<ULONG_PTR>(move->lParam) >> 16)), g.y);
        // Windows asks for the tracking size of the windows it holds to it.
        EXPECT_EQ(received[first].message == WM_GETMINMAXINFO, c.style != popup);
        DestroyWindow(window);
    }
}

TEST_F(WindowSizes, TheLargestPopupTakesAPixelFormatAContextAndPresents)
{
    // Off the screen, as large as the layer makes one.
    HWND window = createSized(WS_POPUP, 100000, 100000, INT_MAX, INT_MAX);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = shellRequest();
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    // GL draws on the whole client area, not a part of it.
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], client.right);
    EXPECT_EQ(viewport[3], client.bottom);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    EXPECT_TRUE(SwapBuffers(dc));
    glFinish();
    settle();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
}

}  // namespace
}  // namespace talo::test
