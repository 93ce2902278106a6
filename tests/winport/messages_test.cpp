// The messages of a window's creation, showing, painting and closing, in the
// order Windows sends them, a window procedure refusing its creation, and
// windows made and ended in turn.
#include "winport_fixture.h"

#include "window_size.h"
#include "winport_testing.h"

#include <functional>
#include <vector>

namespace talo::test {
namespace {

TEST_F(Winport, SendsTheMessagesOfCreationShowingUpdatingAndClosingInWindowsOrder)
{
    int param = 0;
    HWND window = nullptr;
    struct Phase {
        const char* name;
        std::function<void()> act;
        std::vector<UINT> expected;
    };
    const Phase phases[] = {
        {"CreateWindowExW",
         [&] { window = create(&param); },
         {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}},
        {"ShowWindow",
         [&] { ShowWindow(window, SW_SHOW); },
         {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_NCPAINT,
          WM_ERASEBKGND, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}},
        {"UpdateWindow", [&] { UpdateWindow(window); }, {WM_PAINT}},
        // The server's answers to the mapping repaint nothing that was painted.
        {"idle", [&] { settle(); }, {}},
        {"second UpdateWindow", [&] { UpdateWindow(window); }, {}},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        const std::size_t first = received.size();
        phase.act();
        EXPECT_EQ(messagesSince(first), phase.expected);
    }

    ASSERT_NE(window, nullptr);
    EXPECT_EQ(received[2].wParam, WPARAM{0}) << "WM_NCCALCSIZE without valid-area rectangles";
    const Received* size = lastOf(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, WPARAM{SIZE_RESTORED});
    EXPECT_EQ(size->lParam, MAKELPARAM(clientSize().width, clientSize().height));
    // WINDOWPOS has the outer rectangle: the position and size asked for.
    EXPECT_EQ((std::vector<int>{lastPosition.x, lastPosition.y, lastPosition.cx, lastPosition.cy}),
              (std::vector<int>{0, 0, windowWidth, windowHeight}));

    // Closing as the window manager's button does, through default processing.
    const std::size_t first = received.size();
    SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    const std::vector<UINT> closing = messagesSince(first);
    ASSERT_GE(closing.size(), 4u);
    EXPECT_EQ(closing[0], UINT{WM_SYSCOMMAND});
    EXPECT_EQ(closing[1], UINT{WM_CLOSE});
    EXPECT_EQ(closing[closing.size() - 2], UINT{WM_DESTROY});
    EXPECT_EQ(closing.back(), UINT{WM_NCDESTROY});
    RECT rect;
    EXPECT_FALSE(GetClientRect(window, &rect)) << "the window is gone";
}

TEST_F(Winport, CreateCarriesTheCreationParameter)
{
    int param = 0;
    ASSERT_NE(create(&param), nullptr);
    EXPECT_EQ(creationParameter, &param);
}

TEST_F(Winport, CreationRefusedByTheWindowProcedureGivesNoWindow)
{
    struct Case {
        UINT message;
        LRESULT answer;
        std::vector<UINT> tail;  // the last messages the window received
    };
    const Case cases[] = {
        {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        refusedMessage = c.message;
        refusal = c.answer;
        received.clear();
        EXPECT_EQ(create(), nullptr);
        const std::vector<UINT> all = messagesSince(0);
        ASSERT_GE(all.size(), c.tail.size());
        EXPECT_EQ(std::vector<UINT>(all.end() - static_cast<long>(c.tail.size()), all.end()), c.tail);
    }
    refusedMessage = WM_NULL;
    EXPECT_EQ(UnregisterClassW(className, GetModuleHandleW(nullptr)), TRUE) << "no window was left behind";
}

// A window is held in the layer's table and in its backend's: both give it
// back when it goes, destroyed or refused, so windows made one after another
// never run out.
TEST_F(Winport, WindowsMadeAndEndedInTurnNeverRunOut)
{
    for (unsigned i = 0; i < 2 * winport::testing::maxWindows(); ++i) {
        SCOPED_TRACE(i);
        HWND window = create();
        ASSERT_NE(window, nullptr) << "error " << GetLastError();
        ASSERT_TRUE(DestroyWindow(window));
        refusedMessage = WM_NCCREATE;
        refusal = FALSE;
        ASSERT_EQ(create(), nullptr);
        refusedMessage = WM_NULL;
    }
}

}  // namespace
}  // namespace talo::test
