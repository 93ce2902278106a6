// The order the core keeps in what it asks of a window system and its GL,
// read from the null backend's log of calls, in which the window procedure
// writes the messages it is sent: a drawable goes before its window, a
// context is released before it is deleted, the window system hears of the
// client size WM_NCCALCSIZE answered after it answered. And the core's side
// of what only the null backend can be made to tell: the screen's size, a
// window hidden by someone else.
#include <gtest/gtest.h>

#include "null_backend.h"
#include "shell_request.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

const wchar_t* const className = L"null backend test";

// Answers WM_NCCALCSIZE with a client area 10 pixels narrower than the
// frame leaves.
LRESULT CALLBACK loggingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCALCSIZE: {
        winport::null::record("WM_NCCALCSIZE");
        DefWindowProcW(window, message, wParam, lParam);
        reinterpret_cast<RECT*>(lParam)->right -= 10;
        return 0;
    }
    case WM_SIZE:
        winport::null::record(wParam == SIZE_MINIMIZED ? "WM_SIZE minimized" : "WM_SIZE");
        break;
    case WM_DESTROY:
        winport::null::record("WM_DESTROY");
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class NullBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = loggingProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = className;
        ASSERT_NE(RegisterClassExW(&windowClass), 0);
        winport::null::clearCalls();
    }

    void TearDown() override
    {
        for (HWND window : made)
            DestroyWindow(window);
        UnregisterClassW(className, GetModuleHandleW(nullptr));
        winport::null::setScreenSize(1280, 1024);
    }

    HWND create(DWORD style = WS_OVERLAPPEDWINDOW, int width = 640, int height = 480)
    {
        made.push_back(
            CreateWindowExW(0, className, L"null", style, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr));
        return made.back();
    }

    // The log since the last look, and a fresh one from here.
    static Calls callsSince()
    {
        Calls calls = winport::null::calls();
        winport::null::clearCalls();
        return calls;
    }

    // A GL window: its format set and a context made on it.
    HGLRC glWindow(HWND window)
    {
        HDC dc = GetDC(window);
        PIXELFORMATDESCRIPTOR pfd = shellRequest();
        EXPECT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
        return wglCreateContext(dc);
    }

    std::vector<HWND> made;
};

TEST_F(NullBackend, TheWindowSystemHearsOfTheClientSizeAfterWmNcCalcSize)
{
    HWND window = create();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(callsSince(), (Calls{"createWindow 624x441", "WM_NCCALCSIZE", "resizeWindow 614x441"}));
    ShowWindow(window, SW_SHOW);
    EXPECT_EQ(callsSince(), (Calls{"showWindow", "erase", "WM_SIZE"})) << "erased once it shows";
}

TEST_F(NullBackend, ADrawableFollowsTheClientAreaAndGoesBeforeItsWindow)
{
    HWND window = create();
    HDC dc = GetDC(window);
    const HGLRC context = glWindow(window);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    ShowWindow(window, SW_SHOW);
    callsSince();

    winport::null::resize(window, 300, 200);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(callsSince(), (Calls{"fitDrawable 300x200", "WM_SIZE"}));

    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(callsSince(), (Calls{"releaseCurrent", "WM_DESTROY", "destroyDrawable", "destroyWindow"}));
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_EQ(callsSince(), (Calls{"deleteContext"}));
}

TEST_F(NullBackend, AContextIsReleasedBeforeItIsDeletedAndWhenItsWindowGoes)
{
    HWND window = create();
    HDC dc = GetDC(window);
    const HGLRC deleted = glWindow(window);
    const HGLRC orphaned = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, deleted));
    callsSince();
    EXPECT_TRUE(wglDeleteContext(deleted));
    EXPECT_EQ(callsSince(), (Calls{"releaseCurrent", "deleteContext"}));

    // Win32 keeps it current; the GL side lets go of the drawable.
    ASSERT_TRUE(wglMakeCurrent(dc, orphaned));
    callsSince();
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(callsSince(), (Calls{"WM_DESTROY", "destroyDrawable, releasing the context", "destroyWindow"}));
    EXPECT_EQ(wglGetCurrentContext(), orphaned);
    EXPECT_TRUE(wglDeleteContext(orphaned));
    EXPECT_EQ(callsSince(), (Calls{"releaseCurrent", "deleteContext"}));
}

// CW_USEDEFAULT gives an overlapped window three quarters of the screen, and
// its tracking size holds it to the screen and the frame.
TEST_F(NullBackend, DefaultAndLargestSizesFollowTheScreen)
{
    winport::null::setScreenSize(1000, 800);
    RECT client = {};
    GetClientRect(create(WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT), &client);
    EXPECT_EQ(client.right, 750 - 16 - 10);
    EXPECT_EQ(client.bottom, 600 - 39);
    GetClientRect(create(WS_OVERLAPPEDWINDOW, 5000, 5000), &client);
    EXPECT_EQ(client.right, 1000 - 10);
    EXPECT_EQ(client.bottom, 800);
}

// A shown window something else hid is minimised; a hidden one stays as it is.
TEST_F(NullBackend, AWindowHiddenByTheWindowSystemIsIconic)
{
    HWND shown = create();
    HWND hidden = create();
    ShowWindow(shown, SW_SHOW);
    callsSince();
    winport::null::hide(shown);
    winport::null::hide(hidden);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(callsSince(), (Calls{"WM_SIZE minimized"}));
    EXPECT_TRUE(IsIconic(shown));
    EXPECT_FALSE(IsIconic(hidden));
}

}  // namespace
