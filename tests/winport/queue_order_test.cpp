// The order in which the queue gives what waits in it, and sent messages,
// which never wait there.
#include "winport_fixture.h"

#include "window_system_driver.h"

#include <vector>

namespace talo::test {
namespace {

TEST_F(Winport, QueueGivesPostedMessagesThenQuitThenWindowManagerThenPaint)
{
    HWND window = createShown();
    // The close request of the window manager, waiting in the queue first.
    windowSystem().close(window);
    MSG msg;
    ASSERT_TRUE(waitFor("close request in the queue", [&] {
        return PeekMessageW(&msg, window, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE) != FALSE;
    }));

    PostMessageW(window, WM_USER + 1, 1, 0);
    PostMessageW(nullptr, WM_USER + 2, 2, 0);
    PostQuitMessage(7);
    PostMessageW(window, WM_USER + 3, 3, 0);  // after the quit message, still before it
    PostMessageW(nullptr, WM_USER + 4, 4, 0);
    InvalidateRect(window, nullptr, FALSE);

    struct Expected {
        HWND window;
        UINT message;
        WPARAM wParam;
    };
    const Expected expected[] = {
        {window, WM_USER + 1, 1},
        {nullptr, WM_USER + 2, 2},
        {window, WM_USER + 3, 3},
        {nullptr, WM_USER + 4, 4},
        {nullptr, WM_QUIT, 7},
        {window, WM_SYSCOMMAND, SC_CLOSE},
        // Nobody validated it: it comes again.
        {window, WM_PAINT, 0},
        {window, WM_PAINT, 0},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.message);
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.hwnd, e.window);
        EXPECT_EQ(msg.message, e.message);
        EXPECT_EQ(msg.wParam, e.wParam);
    }
    DispatchMessageW(&msg);  // the default processing validates
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Winport, SentMessagesSkipTheQueue)
{
    HWND window = createShown();
    received.clear();
    refusedMessage = WM_USER;
    refusal = 42;
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 42);
    refusedMessage = WM_NULL;
    ASSERT_EQ(messagesSince(0), std::vector<UINT>{WM_USER});
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
}  // namespace talo::test
