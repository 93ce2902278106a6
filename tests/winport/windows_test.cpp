// Window classes and windows as every window system has them: classes,
// frames, user data, and what the user or another client asks of a window.
#include "winport_fixture.h"

#include "window_size.h"
#include "window_system_driver.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace talo::test {
namespace {

// The steps depend on their order. The class must already be registered when the body starts, or
// the first registration would succeed. A living window then blocks unregistering, its destruction
// allows it, and only after that can the second unregistering and the last creation fail for want
// of a class. The test ends with the class unregistered.
TEST_F(Winport, ClassesAreRegisteredOncePerNameAndLiveWhileTheirWindowsDo)
{
    WNDCLASSEXW again = {};
    again.cbSize = sizeof again;
    again.lpfnWndProc = recordingProc;
    again.hInstance = GetModuleHandleW(nullptr);
    again.lpszClassName = L"WINPORT TEST";  // class names ignore case
    EXPECT_EQ(RegisterClassExW(&again), 0);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_CLASS_ALREADY_EXISTS});

    HWND window = create();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(UnregisterClassW(className, GetModuleHandleW(nullptr)));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_CLASS_HAS_WINDOWS});

    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassW(className, GetModuleHandleW(nullptr)));
    EXPECT_FALSE(UnregisterClassW(className, GetModuleHandleW(nullptr)));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_CLASS_DOES_NOT_EXIST});
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_CANNOT_FIND_WND_CLASS});
}

TEST_F(Winport, FramesAreThoseOfWindows10At96Dpi)
{
    struct Case {
        DWORD style;
        BOOL menu;
        RECT frame;  // what AdjustWindowRectEx adds to an empty rectangle
    };
    // The top is the border plus a caption of 23: 8 + 23 = 31 for the resizable frame, 3 + 23 = 26
    // for the fixed one. A menu adds 20 more, so 31 becomes 51, and the other three sides stay as
    // they were.
    const Case cases[] = {
        {WS_OVERLAPPEDWINDOW, FALSE, {-8, -31, 8, 8}},
        {WS_OVERLAPPEDWINDOW, TRUE, {-8, -51, 8, 8}},
        {WS_CAPTION | WS_SYSMENU, FALSE, {-3, -26, 3, 3}},
        {WS_POPUP | WS_BORDER, FALSE, {-1, -1, 1, 1}},
        {WS_POPUP, FALSE, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // Starting from an empty rectangle at the origin, the adjusted rectangle is the frame
        // itself, with left and top negative because they grow outwards.
        RECT rect = {0, 0, 0, 0};
        ASSERT_TRUE(AdjustWindowRectEx(&rect, c.style, c.menu, 0));
        EXPECT_EQ(rect.left, c.frame.left);
        EXPECT_EQ(rect.top, c.frame.top);
        EXPECT_EQ(rect.right, c.frame.right);
        EXPECT_EQ(rect.bottom, c.frame.bottom);
        // At the ends of LONG the frame stops there, with no wrap round.
        RECT widest = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
        // Each edge is already at its limit, so subtracting 8 from INT_MIN or adding 8 to INT_MAX
        // would overflow; the result must stay at the limit.
        ASSERT_TRUE(AdjustWindowRectEx(&widest, c.style, c.menu, 0));
        EXPECT_EQ(widest.left, INT_MIN);
        EXPECT_EQ(widest.top, INT_MIN);
        EXPECT_EQ(widest.right, INT_MAX);
        EXPECT_EQ(widest.bottom, INT_MAX);
    }

    // The client area is what that frame leaves of the window.
    const ClientSize expected = clientSize();
    HWND window = createShown();
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right - client.left, expected.width);
    EXPECT_EQ(client.bottom - client.top, expected.height);
}

TEST_F(Winport, UserDataHoldsAWholePointer)
{
    HWND window = create();
    // Both halves of the 64 bits are in use: kept in 32 bits, the value would come back without
    // its upper half, 0x12345678.
    const auto value = static_cast<LONG_PTR>(0x123456789abcdef0);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0);
    // The call returns the previous value, here 0, which is also what it returns on failure. The
    // read that follows is what shows the value was stored.
    EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, value), 0);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), value);
}

// A top-level window's parent is its owner, which takes it along.
TEST_F(Winport, OwnedWindowsAreDestroyedBeforeTheirOwner)
{
    HWND owner = create();
    // Without WS_CHILD the parent argument names an owner, so this is a second top-level window
    // and not a child inside the first.
    HWND owned = CreateWindowExW(0, className, title().c_str(), WS_POPUP, 0, 0, 100, 100, owner, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(GetWindowLongPtrW(owned, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(owner));
    EXPECT_EQ(GetWindowLongPtrW(owner, GWLP_HWNDPARENT), 0);
    // Taken after both windows exist, so that only messages of the destruction are looked at.
    const std::size_t start = received.size();
    ASSERT_TRUE(DestroyWindow(owner));
    std::vector<HWND> destroyed;
    for (std::size_t i = start; i < received.size(); ++i)
        if (received[i].message == WM_DESTROY)
            destroyed.push_back(received[i].window);
    // The record keeps the order of arrival, so this compares the order of destruction too: the
    // owned window first, then its owner.
    EXPECT_EQ(destroyed, (std::vector<HWND>{owned, owner}));
    RECT rect;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(GetClientRect(owned, &rect));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
}

// A style set later is told to the procedure before and after; the bits of
// the window's state stay as ShowWindow left them, and a top-level window
// keeps WS_CLIPSIBLINGS, a frame its raised edge.
TEST_F(Winport, StylesSetAfterCreationAreToldAndKeepTheWindowsState)
{
    HWND window = createShown();
    struct Case {
        int index;
        LONG_PTR value;
        LONG_PTR after;
    };
    // The cases run in order on one window, and each starts from what the last one left. The third
    // asks for WS_MINIMIZE without WS_VISIBLE and gets the reverse, as the window is shown and not
    // iconic. The fourth sets 0 but reads WS_EX_WINDOWEDGE, because the third gave the window a
    // WS_THICKFRAME; in the second there was only a WS_BORDER, so no edge was added.
    const Case cases[] = {
        {GWL_STYLE, WS_POPUP | WS_BORDER, WS_POPUP | WS_BORDER | WS_CLIPSIBLINGS | WS_VISIBLE},
        {GWL_EXSTYLE, WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE},
        {GWL_STYLE, WS_POPUP | WS_THICKFRAME | WS_MINIMIZE, WS_POPUP | WS_THICKFRAME | WS_CLIPSIBLINGS | WS_VISIBLE},
        {GWL_EXSTYLE, 0, WS_EX_WINDOWEDGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const LONG_PTR before = GetWindowLongPtrW(window, c.index);
        const std::size_t start = received.size();
        // The old value returned is the one in force, state bits included, and not the value last
        // passed in.
        EXPECT_EQ(SetWindowLongPtrW(window, c.index, c.value), before);
        EXPECT_EQ(messagesSince(start), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
        // The last message is WM_STYLECHANGED, whose wParam says which style changed. The indices
        // are negative, so the cast must widen them with their sign.
        EXPECT_EQ(received.back().wParam, static_cast<WPARAM>(c.index));
        EXPECT_EQ(GetWindowLongPtrW(window, c.index), c.after);
    }
    // The WS_MINIMIZE bit asked for in the third case did not iconify the window either.
    EXPECT_FALSE(IsIconic(window));
}

// The title bar's and the frame's requests, as the user makes them: a
// resize, then the close button.
TEST_F(Winport, ResizeAndCloseRequestsBecomeWindowsMessages)
{
    // Only extra WM_PAINTs can come from other tests' windows here, and
    // every step waits for its own message.
    HWND window = createShown(Placement::OnScreen);
    windowSystem().resize(window, 300, 200);
    // WM_SIZE carries the client width in the low word and the height in the high one: 300 x 200
    // is 200 * 65536 + 300 = 13107500.
    ASSERT_TRUE(pumpUntil("WM_SIZE of the resize", 0, [](const Received& r) {
        return r.message == WM_SIZE && r.wParam == SIZE_RESTORED && r.lParam == MAKELPARAM(300, 200);
    }));
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 200);

    const std::size_t closeStart = received.size();
    windowSystem().close(window);
    EXPECT_TRUE(pumpUntil("WM_SYSCOMMAND SC_CLOSE", closeStart,
                          [](const Received& r) { return r.message == WM_SYSCOMMAND && r.wParam == SC_CLOSE; }));
    // Nothing is pumped between the wait and these checks: the default processing of WM_SYSCOMMAND
    // sends WM_CLOSE, and that destroys the window, all nested inside the one dispatch.
    EXPECT_NE(lastOf(WM_CLOSE), nullptr);
    EXPECT_NE(lastOf(WM_NCDESTROY), nullptr) << "the default processing closes and destroys the window";
}

// More than the layer holds, from the user or the compositor, is held to the
// largest client area, as a program's request is.
TEST_F(Winport, ResizesBeyondTheLargestClientAreaAreHeldToIt)
{
    constexpr int largestClient = 16384;
    const struct {
        int width, height;
    } resizes[] = {{20000, 300}, {300, 20000}};
    HWND window = createShown(Placement::OnScreen);
    for (const auto& resize : resizes) {
        SCOPED_TRACE(testing::Message() << resize.width << " x " << resize.height);
        // Each side is held on its own: 20000 x 300 becomes 16384 x 300, and 300 x 20000 becomes
        // 300 x 16384. The side within the limit is left alone.
        const int width = std::min(resize.width, largestClient), height = std::min(resize.height, largestClient);
        // Both resizes go to the same window, so each wait looks only at messages that came after
        // its own request.
        const std::size_t start = received.size();
        windowSystem().resize(window, resize.width, resize.height);
        ASSERT_TRUE(pumpUntil("WM_SIZE of the resize", start, [&](const Received& r) {
            return r.message == WM_SIZE && r.lParam == MAKELPARAM(width, height);
        }));
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right, width);
        EXPECT_EQ(client.bottom, height);
    }
}

TEST_F(Winport, IconifyAndRestoreRequestsBecomeWindowsMessages)
{
    // Both requests are needed, as the second step undoes the first; if the window system lacks
    // either, the test is skipped before a window is made.
    for (Request request : {Request::iconify, Request::restore})
        if (const char* why = windowSystem().cannot(request))
            GTEST_SKIP() << why;
    HWND window = createShown(Placement::OnScreen);
    const ClientSize restored = clientSize();
    auto sizeIs = [](WPARAM kind, LPARAM size) {
        // The inner lambda copies kind and size, because it is used after this function has
        // returned and its parameters are gone.
        return [=](const Received& r) { return r.message == WM_SIZE && r.wParam == kind && r.lParam == size; };
    };
    struct Step {
        const char* request;
        void (*ask)(HWND window);
        WPARAM sizeKind;
        LPARAM size;
        LONG clientWidth;
        LONG clientHeight;
        bool iconic;
    };
    // The order matters: the restore needs the iconic window the first step leaves. An iconic
    // window reports a client area of 0 x 0, and the restore must bring back the size it had
    // before.
    const Step steps[] = {
        {"iconify", [](HWND w) { windowSystem().iconify(w); }, SIZE_MINIMIZED, 0, 0, 0, true},
        {"restore", [](HWND w) { windowSystem().restore(w); }, SIZE_RESTORED,
         MAKELPARAM(restored.width, restored.height), restored.width, restored.height, false},
    };
    // Kept outside the loop because the last wait needs it: it then marks the start of the
    // restore, so a WM_PAINT already pumped with that step's WM_SIZE still counts.
    std::size_t stepStart = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.request);
        stepStart = received.size();
        step.ask(window);
        ASSERT_TRUE(
            pumpUntil(std::string("WM_SIZE of the ") + step.request, stepStart, sizeIs(step.sizeKind, step.size)));
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right, step.clientWidth);
        EXPECT_EQ(client.bottom, step.clientHeight);
        EXPECT_EQ(IsIconic(window), step.iconic);
    }
    // A window restored is painted again, maybe in the batch that brought
    // the restore's WM_SIZE.
    EXPECT_TRUE(pumpUntil("WM_PAINT after the restore", stepStart,
                          [&](const Received& r) { return r.message == WM_PAINT && r.window == window; }));
}

// A maximised window keeps its kind of WM_SIZE through what follows, until restored.
TEST_F(Winport, MaximisedWindowsAreSizedAsMaximised)
{
    if (const char* why = windowSystem().cannot(Request::maximize))
        GTEST_SKIP() << why;
    HWND window = createShown(Placement::OnScreen);
    std::size_t stepStart = received.size();
    // The first request is made here, after the mark is taken, so its step in the table has no
    // function to call and only waits.
    windowSystem().maximize(window, 1264, 985);
    struct Step {
        const char* request;
        void (*ask)(HWND window);
        WPARAM sizeKind;
        LPARAM size;
        bool maximizedStyle;
    };
    // Each step builds on the one before. The resize changes the maximised size, so the restore
    // from iconic returns to 1000 x 700 and not to 1264 x 985, and still as SIZE_MAXIMIZED.
    // WS_MAXIMIZE is off while the window is iconic and comes back with the restore.
    const Step steps[] = {
        {"maximize", nullptr, SIZE_MAXIMIZED, MAKELPARAM(1264, 985), true},
        {"resize while maximised", [](HWND w) { windowSystem().resize(w, 1000, 700); }, SIZE_MAXIMIZED,
         MAKELPARAM(1000, 700), true},
        {"iconify", [](HWND w) { windowSystem().iconify(w); }, SIZE_MINIMIZED, 0, false},
        {"restore from iconic", [](HWND w) { windowSystem().restore(w); }, SIZE_MAXIMIZED, MAKELPARAM(1000, 700), true},
        {"unmaximize", [](HWND w) { windowSystem().unmaximize(w, 300, 200); }, SIZE_RESTORED, MAKELPARAM(300, 200),
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.request);
        if (step.ask)
            step.ask(window);
        ASSERT_TRUE(pumpUntil(std::string("WM_SIZE of the ") + step.request, stepStart, [&](const Received& r) {
            return r.message == WM_SIZE && r.wParam == step.sizeKind && r.lParam == step.size;
        }));
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
        EXPECT_EQ((style & WS_MAXIMIZE) != 0, step.maximizedStyle);
        // The mark must move on after each step: the restore from iconic waits for the same kind
        // and size as the resize did, SIZE_MAXIMIZED at 1000 x 700, and would otherwise be
        // satisfied by that older message.
        stepStart = received.size();
    }
}

TEST_F(Winport, ExposedAreasArePainted)
{
    if (const char* why = windowSystem().cannot(Request::expose))
        GTEST_SKIP() << why;
    HWND window = createShown();
    // Emptied so that a WM_PAINT recorded while the window was first shown cannot pass for the one
    // asked for next; the search from 0 relies on this.
    received.clear();
    windowSystem().expose(window);
    EXPECT_TRUE(pumpUntil("WM_PAINT of the exposed window", 0,
                          [&](const Received& r) { return r.message == WM_PAINT && r.window == window; }));
    // Windows goes on producing WM_PAINT while any part of a window is invalid, so a paint that
    // did not validate the area would show up as further messages after this mark.
    const std::size_t first = received.size();
    settle();
    EXPECT_EQ(messagesSince(first), std::vector<UINT>{}) << "painted once, then valid";
}

}  // namespace
}  // namespace talo::test
