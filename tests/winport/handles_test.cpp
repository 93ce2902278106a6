// Null, stale and foreign handles fail with Windows' error codes; the null
// handles that mean something do what they mean.
#include "winport_fixture.h"

#include "test_window.h"

#include <functional>
#include <string>

namespace talo::test {
namespace {

// Each kind of bad handle is put through each call in the table, 4 kinds x 16 calls, and every
// pair must return 0 and set that call's error code. Calls for which a null handle has a meaning
// are tried separately afterwards.
TEST_F(Winport, NullStaleAndForeignHandlesFailWithTheirErrorCodes)
{
    // These three are made valid first and then ended, which is what makes them stale. The window
    // needs a pixel format before it can have a context.
    HWND window = create();
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = glRequest(0);
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglDeleteContext(context));
    ASSERT_TRUE(DestroyWindow(window));
    // Made after the others have ended. Its handles serve as the foreign ones, and its DC is the
    // valid half of the wglMakeCurrent check.
    HWND liveWindow = create();
    HDC liveDC = GetDC(liveWindow);
    ASSERT_NE(liveDC, nullptr);

    // One bad handle of each type; a call picks the member it takes.
    struct Handles {
        const char* kind;
        HWND window;
        HDC dc;
        HGLRC context;
    };
    const Handles kinds[] = {
        {"null", nullptr, nullptr, nullptr},
        {"stale", window, dc, context},
        // A DC where a window belongs, a window where a DC belongs, a DC as a context.
        {"foreign", reinterpret_cast<HWND>(liveDC), reinterpret_cast<HDC>(liveWindow), reinterpret_cast<HGLRC>(liveDC)},
        {"made up", reinterpret_cast<HWND>(0x1234567), reinterpret_cast<HDC>(0x7654321),
         reinterpret_cast<HGLRC>(0xdeadbeef)},
    };
    // LONG_PTR is wide enough for a BOOL, a count, a message result or a handle, so one comparison
    // with 0 covers failure for all of them.
    struct Call {
        const char* name;
        std::function<LONG_PTR(const Handles&)> call;
        DWORD error;
    };
    RECT rect;
    MSG msg = {};
    // Window calls and DC or context calls report different codes. Where a call also takes a
    // descriptor or a rectangle, a valid one is passed, so the handle is all that can be wrong.
    const Call calls[] = {
        {"GetClientRect", [&](const Handles& h) { return GetClientRect(h.window, &rect); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"ShowWindow", [](const Handles& h) { return ShowWindow(h.window, SW_SHOW); }, ERROR_INVALID_WINDOW_HANDLE},
        {"UpdateWindow", [](const Handles& h) { return UpdateWindow(h.window); }, ERROR_INVALID_WINDOW_HANDLE},
        {"DestroyWindow", [](const Handles& h) { return DestroyWindow(h.window); }, ERROR_INVALID_WINDOW_HANDLE},
        {"IsIconic", [](const Handles& h) { return IsIconic(h.window); }, ERROR_INVALID_WINDOW_HANDLE},
        {"GetWindowLongPtrW", [](const Handles& h) { return GetWindowLongPtrW(h.window, GWLP_USERDATA); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"SetWindowLongPtrW", [](const Handles& h) { return SetWindowLongPtrW(h.window, GWLP_USERDATA, 1); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"SendMessageW", [](const Handles& h) { return SendMessageW(h.window, WM_USER, 0, 0); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"GetDC", [](const Handles& h) { return reinterpret_cast<LONG_PTR>(GetDC(h.window)); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"SwapBuffers", [](const Handles& h) { return SwapBuffers(h.dc); }, ERROR_INVALID_HANDLE},
        {"ChoosePixelFormat", [&](const Handles& h) { return ChoosePixelFormat(h.dc, &pfd); }, ERROR_INVALID_HANDLE},
        {"DescribePixelFormat", [&](const Handles& h) { return DescribePixelFormat(h.dc, 1, sizeof pfd, &pfd); },
         ERROR_INVALID_HANDLE},
        {"SetPixelFormat", [&](const Handles& h) { return SetPixelFormat(h.dc, 1, &pfd); }, ERROR_INVALID_HANDLE},
        // As Wine answers it.
        {"GetPixelFormat", [](const Handles& h) { return GetPixelFormat(h.dc); }, ERROR_INVALID_PIXEL_FORMAT},
        {"wglCreateContext", [](const Handles& h) { return reinterpret_cast<LONG_PTR>(wglCreateContext(h.dc)); },
         ERROR_INVALID_HANDLE},
        {"wglDeleteContext", [](const Handles& h) { return wglDeleteContext(h.context); }, ERROR_INVALID_HANDLE},
    };
    for (const Handles& kind : kinds) {
        for (const Call& call : calls) {
            SCOPED_TRACE(std::string(kind.kind) + " " + call.name);
            // Cleared before each call, so that a code left by the previous row cannot satisfy the
            // check.
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(call.call(kind), 0);
            EXPECT_EQ(GetLastError(), call.error);
        }
    }
    // Only stale and foreign windows fail here: a null window means a thread message.
    for (const Handles& kind : kinds) {
        // Null is left out for all three calls below: it would post to the thread, dispatch to no
        // window, and release the current context, none of which is an error.
        if (!kind.window)
            continue;
        SCOPED_TRACE(kind.kind);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(PostMessageW(kind.window, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
        // Only the window is filled in; the rest of the message stays zero from its
        // initialisation.
        msg.hwnd = kind.window;
        EXPECT_EQ(DispatchMessageW(&msg), 0);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
        // The DC is live, so the failure can come only from the context.
        EXPECT_FALSE(wglMakeCurrent(liveDC, kind.context));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
    }
}

TEST_F(Winport, NullHandlesThatMeanSomethingDoWhatWindowsDoes)
{
    EXPECT_EQ(DefWindowProcW(nullptr, WM_CLOSE, 0, 0), 0);
    // Without a module, the name refers to one of the system's own cursors.
    EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
    // Releasing succeeds even though this test has made no context current.
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // With no window the message goes to the calling thread's own queue, from which the next call
    // takes it.
    EXPECT_TRUE(PostMessageW(nullptr, WM_USER + 5, 5, 0));
    MSG msg;
    // A null window here filters nothing out, so it finds thread messages as well as those of
    // windows; 0 and 0 let every message number through.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, UINT{WM_USER + 5});
    EXPECT_EQ(DispatchMessageW(&msg), 0) << "a thread message reaches no window";
}

}  // namespace
}  // namespace talo::test
