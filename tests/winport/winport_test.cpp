// The layer on a real X server: windows whose procedure records what it
// receives, the queue, classes, bad handles, pixel formats and the window
// manager's requests through the X test client.
// GoogleTest first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include "process.h"
#include "talo_image.h"
#include "test_support.h"

#include <windows.h>

#include <GL/gl.h>

#include <sys/socket.h>
#include <sys/un.h>

#include "internal.h"
#include "x11_platform.h"
#include "off_screen.h"
#include "shell_request.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using talo::test::xwin;

struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
std::vector<Received> received;

// A message whose answer a test decides, instead of the default processing.
UINT refusedMessage = WM_NULL;
LRESULT refusal = 0;

// Read during the call: the CREATESTRUCTW and WINDOWPOS that lParam points
// to live only inside the call that sends them.
LPVOID creationParameter = nullptr;
WINDOWPOS lastPosition = {};

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    received.push_back({window, message, wParam, lParam});
    if (message == WM_CREATE)
        creationParameter = reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams;
    if (message == WM_WINDOWPOSCHANGED)
        lastPosition = *reinterpret_cast<const WINDOWPOS*>(lParam);
    if (message == refusedMessage)
        return refusal;
    return DefWindowProcW(window, message, wParam, lParam);
}

std::vector<UINT> messagesSince(std::size_t first)
{
    std::vector<UINT> messages;
    for (std::size_t i = first; i < received.size(); ++i)
        messages.push_back(received[i].message);
    return messages;
}

const Received* lastOf(UINT message)
{
    for (auto it = received.rbegin(); it != received.rend(); ++it)
        if (it->message == message)
            return &*it;
    return nullptr;
}

const wchar_t* const className = L"winport test";

// How long a test waits for the server or the test client before it fails.
constexpr auto waitLimit = std::chrono::seconds(10);

// Polls ready() until it holds, failing after waitLimit with what it waited for.
::testing::AssertionResult waitFor(const std::string& what, const std::function<bool()>& ready)
{
    const auto end = std::chrono::steady_clock::now() + waitLimit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= end)
            return ::testing::AssertionFailure() << "no " << what << " within " << waitLimit.count() << " s";
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ::testing::AssertionSuccess();
}

// Every case starts with no window, only the fixture's class and an empty
// queue, whatever the cases before it made or left behind.
class Winport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server";
        received.clear();
        refusedMessage = WM_NULL;
        refusal = 0;
        creationParameter = nullptr;
        lastPosition = {};
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = recordingProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        windowClass.lpszClassName = className;
        ASSERT_NE(RegisterClassExW(&windowClass), 0);
        classesMade.push_back(className);
    }

    void TearDown() override
    {
        std::vector<HWND> left;
        winport::windows.forEach([&](winport::WindowData& window) { left.push_back(winport::handleOf(&window)); });
        for (HWND window : left)
            DestroyWindow(window);
        if (winport::existingConnection())
            settle();
        // A class a case unregistered itself is gone already.
        for (const std::wstring& name : classesMade)
            UnregisterClassW(name.c_str(), GetModuleHandleW(nullptr));
    }

    // A class that default processing alone serves, unregistered after the case.
    ATOM registerPlainClass(const wchar_t* name, int stockBrush)
    {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = name;
        windowClass.hbrBackground = stockBrush < 0 ? nullptr : static_cast<HBRUSH>(GetStockObject(stockBrush));
        classesMade.push_back(name);
        return RegisterClassExW(&windowClass);
    }

    // The title names the process, so parallel tests never find each other's windows.
    static std::wstring title() { return L"winport test " + std::to_wstring(getpid()); }

    // Off screen unless a test needs what the screen does: expose a window
    // that is mapped again.
    enum class Placement { OffScreen, OnScreen };

    static HWND create(LPVOID param = nullptr, Placement placement = Placement::OffScreen)
    {
        HWND window = CreateWindowExW(0, className, title().c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                      CW_USEDEFAULT, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr), param);
        if (window && placement == Placement::OffScreen)
            keepOffScreen(window);
        return window;
    }

    static HWND createShown(Placement placement = Placement::OffScreen)
    {
        HWND window = create(nullptr, placement);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        settle();
        return window;
    }

    // Lets the server's answers to everything asked so far arrive and be handled.
    static void settle()
    {
        XSync(winport::existingConnection()->display, False);
        pump();
    }

    static void pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    // Pumps until one of the messages received from index `from` on, those
    // before the call included, satisfies done(): the server's answers to one
    // request come in one batch, so the message waited for may be in the
    // batch an earlier wait handled.
    static ::testing::AssertionResult pumpUntil(const std::string& what, std::size_t from,
                                                const std::function<bool(const Received&)>& done)
    {
        return waitFor(what, [&] {
            pump();
            for (; from < received.size(); ++from)
                if (done(received[from]))
                    return true;
            return false;
        });
    }

    static std::string xId()
    {
        const std::wstring wide = title();
        return xwin({"find", "--title", std::string(wide.begin(), wide.end()), "--pid", std::to_string(getpid()), "--timeout", "10"});
    }

private:
    std::vector<std::wstring> classesMade;
};

// ---- Messages in the order Windows sends them ----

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
        {"CreateWindowExW", [&] { window = create(&param); },
         {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE}},
        {"ShowWindow", [&] { ShowWindow(window, SW_SHOW); },
         {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS,
          WM_NCPAINT, WM_ERASEBKGND, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}},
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
    EXPECT_EQ(size->lParam, MAKELPARAM(624, 441));
    // WINDOWPOS has the outer rectangle: the position and size asked for.
    EXPECT_EQ((std::vector<int>{lastPosition.x, lastPosition.y, lastPosition.cx, lastPosition.cy}),
              (std::vector<int>{0, 0, 640, 480}));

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
    for (unsigned i = 0; i < 2 * winport::maxWindows; ++i) {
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

// ---- The queue ----

TEST_F(Winport, QueueGivesPostedMessagesThenQuitThenWindowManagerThenPaint)
{
    HWND window = createShown();
    // The close request of the window manager, waiting in the queue first.
    xwin({"close", xId()});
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
        {window, WM_USER + 1, 1}, {nullptr, WM_USER + 2, 2}, {window, WM_USER + 3, 3}, {nullptr, WM_USER + 4, 4},
        {nullptr, WM_QUIT, 7},    {window, WM_SYSCOMMAND, SC_CLOSE},
        // Nobody validated it: it comes again.
        {window, WM_PAINT, 0},    {window, WM_PAINT, 0},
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

// ---- Classes ----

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

// ---- Bad handles ----

TEST_F(Winport, NullStaleAndForeignHandlesFailWithTheirErrorCodes)
{
    HWND window = create();
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglDeleteContext(context));
    ASSERT_TRUE(DestroyWindow(window));
    HWND liveWindow = create();
    HDC liveDC = GetDC(liveWindow);
    ASSERT_NE(liveDC, nullptr);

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
        {"foreign", reinterpret_cast<HWND>(liveDC), reinterpret_cast<HDC>(liveWindow),
         reinterpret_cast<HGLRC>(liveDC)},
        {"made up", reinterpret_cast<HWND>(0x1234567), reinterpret_cast<HDC>(0x7654321),
         reinterpret_cast<HGLRC>(0xdeadbeef)},
    };
    struct Call {
        const char* name;
        std::function<LONG_PTR(const Handles&)> call;
        DWORD error;
    };
    RECT rect;
    MSG msg = {};
    const Call calls[] = {
        {"GetClientRect", [&](const Handles& h) { return GetClientRect(h.window, &rect); }, ERROR_INVALID_WINDOW_HANDLE},
        {"ShowWindow", [](const Handles& h) { return ShowWindow(h.window, SW_SHOW); }, ERROR_INVALID_WINDOW_HANDLE},
        {"UpdateWindow", [](const Handles& h) { return UpdateWindow(h.window); }, ERROR_INVALID_WINDOW_HANDLE},
        {"DestroyWindow", [](const Handles& h) { return DestroyWindow(h.window); }, ERROR_INVALID_WINDOW_HANDLE},
        {"IsIconic", [](const Handles& h) { return IsIconic(h.window); }, ERROR_INVALID_WINDOW_HANDLE},
        {"GetWindowLongPtrW",
         [](const Handles& h) { return GetWindowLongPtrW(h.window, GWLP_USERDATA); }, ERROR_INVALID_WINDOW_HANDLE},
        {"SetWindowLongPtrW",
         [](const Handles& h) { return SetWindowLongPtrW(h.window, GWLP_USERDATA, 1); }, ERROR_INVALID_WINDOW_HANDLE},
        {"SendMessageW", [](const Handles& h) { return SendMessageW(h.window, WM_USER, 0, 0); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"GetDC", [](const Handles& h) { return reinterpret_cast<LONG_PTR>(GetDC(h.window)); },
         ERROR_INVALID_WINDOW_HANDLE},
        {"SwapBuffers", [](const Handles& h) { return SwapBuffers(h.dc); }, ERROR_INVALID_HANDLE},
        {"ChoosePixelFormat", [&](const Handles& h) { return ChoosePixelFormat(h.dc, &pfd); }, ERROR_INVALID_HANDLE},
        {"DescribePixelFormat", [&](const Handles& h) { return DescribePixelFormat(h.dc, 1, sizeof pfd, &pfd); },
         ERROR_INVALID_HANDLE},
        {"SetPixelFormat", [&](const Handles& h) { return SetPixelFormat(h.dc, 1, &pfd); }, ERROR_INVALID_HANDLE},
        {"GetPixelFormat", [](const Handles& h) { return GetPixelFormat(h.dc); }, ERROR_INVALID_HANDLE},
        {"wglCreateContext", [](const Handles& h) { return reinterpret_cast<LONG_PTR>(wglCreateContext(h.dc)); },
         ERROR_INVALID_HANDLE},
        {"wglDeleteContext", [](const Handles& h) { return wglDeleteContext(h.context); }, ERROR_INVALID_HANDLE},
    };
    for (const Handles& kind : kinds) {
        for (const Call& call : calls) {
            SCOPED_TRACE(std::string(kind.kind) + " " + call.name);
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(call.call(kind), 0);
            EXPECT_EQ(GetLastError(), call.error);
        }
    }
    // Only stale and foreign windows fail here: a null window means a thread message.
    for (const Handles& kind : kinds) {
        if (!kind.window)
            continue;
        SCOPED_TRACE(kind.kind);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(PostMessageW(kind.window, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
        msg.hwnd = kind.window;
        EXPECT_EQ(DispatchMessageW(&msg), 0);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
        EXPECT_FALSE(wglMakeCurrent(liveDC, kind.context));
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
    }
}

TEST_F(Winport, NullHandlesThatMeanSomethingDoWhatWindowsDoes)
{
    EXPECT_EQ(DefWindowProcW(nullptr, WM_CLOSE, 0, 0), 0);
    EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_TRUE(PostMessageW(nullptr, WM_USER + 5, 5, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, UINT{WM_USER + 5});
    EXPECT_EQ(DispatchMessageW(&msg), 0) << "a thread message reaches no window";
}

// ---- Windows ----

TEST_F(Winport, FramesAreThoseOfWindows10At96Dpi)
{
    struct Case {
        DWORD style;
        BOOL menu;
        RECT frame;  // what AdjustWindowRectEx adds to an empty rectangle
    };
    const Case cases[] = {
        {WS_OVERLAPPEDWINDOW, FALSE, {-8, -31, 8, 8}},
        {WS_OVERLAPPEDWINDOW, TRUE, {-8, -51, 8, 8}},
        {WS_CAPTION | WS_SYSMENU, FALSE, {-3, -26, 3, 3}},
        {WS_POPUP | WS_BORDER, FALSE, {-1, -1, 1, 1}},
        {WS_POPUP, FALSE, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        RECT rect = {0, 0, 0, 0};
        ASSERT_TRUE(AdjustWindowRectEx(&rect, c.style, c.menu, 0));
        EXPECT_EQ(rect.left, c.frame.left);
        EXPECT_EQ(rect.top, c.frame.top);
        EXPECT_EQ(rect.right, c.frame.right);
        EXPECT_EQ(rect.bottom, c.frame.bottom);
    }

    HWND window = createShown();
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right - client.left, 624);
    EXPECT_EQ(client.bottom - client.top, 441);
    EXPECT_EQ(xwin({"size", xId()}), "624 441") << "the X window is the client area";
}

// What window managers and our test client read, the title in UTF-8.
TEST_F(Winport, TopLevelWindowsCarryTheirTitleClassOwnerAndCloseProtocol)
{
    HWND window = CreateWindowExW(0, className, L"Fen\u00eatre \u2713 \U0001F600", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Display* display = winport::existingConnection()->display;
    const ::Window xWindow = winport::findWindow(window)->backend->xWindow;
    auto property = [&](const char* name) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, xWindow, XInternAtom(display, name, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &remaining, &data);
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

TEST_F(Winport, UserDataHoldsAWholePointer)
{
    HWND window = create();
    const auto value = static_cast<LONG_PTR>(0x123456789abcdef0);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), 0);
    EXPECT_EQ(SetWindowLongPtrW(window, GWLP_USERDATA, value), 0);
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), value);
}

TEST_F(Winport, WindowManagerRequestsBecomeWindowsMessages)
{
    // Only extra WM_PAINTs can come from other tests' windows here, and
    // every step waits for its own message.
    HWND window = createShown(Placement::OnScreen);
    const std::string id = xId();
    auto sizeIs = [](WPARAM kind, LPARAM size) {
        return [=](const Received& r) { return r.message == WM_SIZE && r.wParam == kind && r.lParam == size; };
    };
    struct Step {
        std::vector<std::string> request;
        WPARAM sizeKind;
        LPARAM size;
        LONG clientWidth;
        LONG clientHeight;
        bool iconic;
    };
    const Step steps[] = {
        {{"resize", id, "300", "200"}, SIZE_RESTORED, MAKELPARAM(300, 200), 300, 200, false},
        {{"iconify", id}, SIZE_MINIMIZED, 0, 0, 0, true},
        {{"restore", id}, SIZE_RESTORED, MAKELPARAM(300, 200), 300, 200, false},
    };
    std::size_t stepStart = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.request[0]);
        stepStart = received.size();
        xwin(step.request);
        ASSERT_TRUE(pumpUntil("WM_SIZE of the " + step.request[0], stepStart, sizeIs(step.sizeKind, step.size)));
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right, step.clientWidth);
        EXPECT_EQ(client.bottom, step.clientHeight);
        EXPECT_EQ(IsIconic(window), step.iconic);
    }
    // What the server exposes again is painted again, maybe in the batch
    // that brought the restore's WM_SIZE.
    EXPECT_TRUE(pumpUntil("WM_PAINT after the restore", stepStart,
                          [&](const Received& r) { return r.message == WM_PAINT && r.window == window; }));

    const std::size_t closeStart = received.size();
    xwin({"close", id});
    EXPECT_TRUE(pumpUntil("WM_SYSCOMMAND SC_CLOSE", closeStart,
                          [](const Received& r) { return r.message == WM_SYSCOMMAND && r.wParam == SC_CLOSE; }));
    EXPECT_NE(lastOf(WM_CLOSE), nullptr);
    EXPECT_NE(lastOf(WM_NCDESTROY), nullptr) << "the default processing closes and destroys the window";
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
    XRaiseWindow(winport::existingConnection()->display, winport::findWindow(below)->backend->xWindow);
    EXPECT_TRUE(pumpUntil("WM_PAINT of the raised window", start,
                          [&](const Received& r) { return r.message == WM_PAINT && r.window == below; }));
}

// As xdotool windowclose does: the window ends as DestroyWindow ends it, and
// what was asked of it meanwhile fails quietly instead of ending the process.
TEST_F(Winport, AWindowDestroyedByAnotherClientEnds)
{
    HWND window = createShown();
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = shellRequest();
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
    HGLRC context = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    ASSERT_TRUE(SwapBuffers(dc));

    const std::size_t start = received.size();
    xwin({"destroy", xId()});
    // Drawn on the destroyed window before the layer knows it is gone.
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(dc);
    ASSERT_TRUE(pumpUntil("WM_NCDESTROY after the X window was destroyed", start,
                          [](const Received& r) { return r.message == WM_NCDESTROY; }));
    EXPECT_NE(lastOf(WM_DESTROY), nullptr);
    SetLastError(ERROR_SUCCESS);
    RECT rect;
    EXPECT_FALSE(GetClientRect(window, &rect));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "its context is current no more";
    EXPECT_TRUE(wglDeleteContext(context));
}

TEST_F(Winport, ExposedAreasArePainted)
{
    HWND window = createShown();
    received.clear();
    // The server exposes the window as if it had been uncovered, without
    // covering the windows of other tests.
    XClearArea(winport::existingConnection()->display, winport::findWindow(window)->backend->xWindow, 0, 0, 0, 0, True);
    EXPECT_TRUE(pumpUntil("WM_PAINT of the exposed window", 0,
                          [&](const Received& r) { return r.message == WM_PAINT && r.window == window; }));
    const std::size_t first = received.size();
    settle();
    EXPECT_EQ(messagesSince(first), std::vector<UINT>{}) << "painted once, then valid";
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
        ASSERT_NE(registerPlainClass(name.c_str(), c.stockBrush), 0);
        HWND window = CreateWindowExW(0, name.c_str(), name.c_str(), WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                      nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        keepOffScreen(window);
        ShowWindow(window, SW_SHOW);
        settle();
        // Something else drawn there first, which erasing must cover.
        Display* display = winport::existingConnection()->display;
        const ::Window xWindow = winport::findWindow(window)->backend->xWindow;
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
    ASSERT_NE(registerPlainClass(L"no brush", -1), 0);
    HWND window = CreateWindowExW(0, L"no brush", L"no brush", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr,
                                  nullptr);
    EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(GetDC(window)), 0), 0);
}

// ---- Pixel formats and GL ----

int glInteger(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

TEST_F(Winport, TheShellsRequestGetsADoubleBufferedRgbaFormatWithDepthAndStencil)
{
    HDC dc = GetDC(create());
    PIXELFORMATDESCRIPTOR pfd = shellRequest();
    const int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(format, 0);
    const int count = DescribePixelFormat(dc, format, sizeof pfd, &pfd);
    EXPECT_EQ(DescribePixelFormat(dc, 1, 0, nullptr), count);
    EXPECT_EQ(pfd.nSize, sizeof pfd);
    EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(pfd.dwFlags & (PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL),
              DWORD{PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL});
    EXPECT_GE(pfd.cDepthBits, 24);
    EXPECT_GE(pfd.cStencilBits, 8);
    EXPECT_EQ(pfd.cRedBits, 8);
    EXPECT_EQ(pfd.cGreenBits, 8);
    EXPECT_EQ(pfd.cBlueBits, 8);
    EXPECT_EQ(GetPixelFormat(dc), 0) << "none set yet";

    for (int outside : {0, count + 1}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(DescribePixelFormat(dc, outside, sizeof pfd, &pfd), 0);
    }
}

// Every distinct format, each on a window of its own: the context reports the
// bit depths the description gives.
TEST_F(Winport, DescriptionsAgreeWithTheContexts)
{
    HWND first = create();
    const int count = DescribePixelFormat(GetDC(first), 1, 0, nullptr);
    ASSERT_GT(count, 0);
    DestroyWindow(first);
    std::set<std::vector<unsigned char>> seen;
    for (int format = 1; format <= count; ++format) {
        HWND window = create();
        HDC dc = GetDC(window);
        PIXELFORMATDESCRIPTOR pfd;
        ASSERT_EQ(DescribePixelFormat(dc, format, sizeof pfd, &pfd), count);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&pfd);
        if (seen.insert(std::vector<unsigned char>(bytes, bytes + sizeof pfd)).second &&
            pfd.iPixelType == PFD_TYPE_RGBA) {
            SCOPED_TRACE(format);
            ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
            HGLRC context = wglCreateContext(dc);
            ASSERT_NE(context, nullptr);
            ASSERT_TRUE(wglMakeCurrent(dc, context));
            EXPECT_EQ(glInteger(GL_RED_BITS), pfd.cRedBits);
            EXPECT_EQ(glInteger(GL_GREEN_BITS), pfd.cGreenBits);
            EXPECT_EQ(glInteger(GL_BLUE_BITS), pfd.cBlueBits);
            EXPECT_EQ(glInteger(GL_ALPHA_BITS), pfd.cAlphaBits);
            EXPECT_EQ(glInteger(GL_DEPTH_BITS), pfd.cDepthBits);
            EXPECT_EQ(glInteger(GL_STENCIL_BITS), pfd.cStencilBits);
            EXPECT_EQ(glInteger(GL_ACCUM_RED_BITS), pfd.cAccumRedBits);
            EXPECT_EQ(glInteger(GL_ACCUM_ALPHA_BITS), pfd.cAccumAlphaBits);
            GLboolean doubleBuffered = GL_FALSE;
            glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
            EXPECT_EQ(doubleBuffered == GL_TRUE, (pfd.dwFlags & PFD_DOUBLEBUFFER) != 0);
            EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
            EXPECT_TRUE(wglDeleteContext(context));
        }
        DestroyWindow(window);
    }
    EXPECT_GT(seen.size(), 1u);
}

// The configs that draw to a window and have a visual, read one by one.
int windowConfigsWithAVisual()
{
    Display* display = winport::existingConnection()->display;
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
    int withVisual = 0;
    for (int i = 0; i < count; ++i) {
        int drawables = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_DRAWABLE_TYPE, &drawables);
        if (XVisualInfo* visual = drawables & GLX_WINDOW_BIT ? glXGetVisualFromFBConfig(display, configs[i]) : nullptr) {
            ++withVisual;
            XFree(visual);
        }
    }
    XFree(configs);
    return withVisual;
}

// The layer learns from glXChooseFBConfig which configs draw to windows and
// which formats can be the closest, and reads the sizes of those alone: it
// must count and choose as if it had read every format.
TEST_F(Winport, ChoosesFromWhatGlxTellsAsFromEveryFormatRead)
{
    HDC dc = GetDC(create());
    const int count = DescribePixelFormat(dc, 1, 0, nullptr);
    ASSERT_EQ(count, windowConfigsWithAVisual());

    std::vector<PIXELFORMATDESCRIPTOR> requests = {shellRequest()};
    const DWORD flagSets[] = {
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL,
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER_DONTCARE,
        PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_STEREO,
        PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER_DONTCARE | PFD_STEREO_DONTCARE | PFD_DEPTH_DONTCARE,
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_GDI,
    };
    for (DWORD flags : flagSets)
        for (BYTE type : {PFD_TYPE_RGBA, PFD_TYPE_COLORINDEX})
            for (BYTE color : {0, 32})
                for (BYTE alpha : {0, 8})
                    for (BYTE depth : {0, 16, 24, 32})
                        for (BYTE stencil : {0, 8})
                            for (BYTE accum : {0, 32})
                                for (BYTE aux : {0, 1}) {
                                    PIXELFORMATDESCRIPTOR request = {};
                                    request.nSize = sizeof request;
                                    request.nVersion = 1;
                                    request.dwFlags = flags;
                                    request.iPixelType = type;
                                    request.cColorBits = color;
                                    request.cRedBits = request.cGreenBits = request.cBlueBits = color ? 8 : 0;
                                    request.cAlphaBits = alpha;
                                    request.cDepthBits = depth;
                                    request.cStencilBits = stencil;
                                    request.cAccumBits = accum;
                                    request.cAuxBuffers = aux;
                                    requests.push_back(request);
                                }
    // Chosen before the formats are described, as a program chooses.
    std::vector<int> chosen;
    for (const PIXELFORMATDESCRIPTOR& request : requests)
        chosen.push_back(ChoosePixelFormat(dc, &request));
    std::vector<winport::FormatTraits> everyFormat;
    for (int format = 1; format <= count; ++format)
        everyFormat.push_back(winport::numberedFormat(format)->traits);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        ASSERT_EQ(chosen[i], winport::chooseFormat(requests[i], everyFormat.data(), count));
    }
    EXPECT_EQ(DescribePixelFormat(dc, 1, 0, nullptr), count);
    EXPECT_GT(std::set<int>(chosen.begin(), chosen.end()).size(), 10u) << "the requests try too few formats";
}

TEST_F(Winport, APixelFormatIsSetOncePerWindow)
{
    HDC dc = GetDC(create());
    PIXELFORMATDESCRIPTOR pfd = shellRequest();
    const int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
    EXPECT_TRUE(SetPixelFormat(dc, format, &pfd)) << "the same format again";
    const int other = format == 1 ? 2 : 1;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetPixelFormat(dc, other, &pfd));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PIXEL_FORMAT});
    EXPECT_EQ(GetPixelFormat(dc), format);
}

TEST_F(Winport, ContextsFollowWhatIsCurrent)
{
    HDC dc = GetDC(create());
    PIXELFORMATDESCRIPTOR pfd = shellRequest();
    ASSERT_EQ(wglCreateContext(dc), nullptr) << "no pixel format yet";
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PIXEL_FORMAT});
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
    HGLRC context = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_EQ(wglGetCurrentContext(), context);
    EXPECT_EQ(wglGetCurrentDC(), dc);
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    // Deleting the current context leaves none current.
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
}

int errorsSeenByTheProgram = 0;
int programErrorHandler(Display*, XErrorEvent*)
{
    ++errorsSeenByTheProgram;
    return 0;
}

// The X window is destroyed behind the layer's back, so creating the GL
// window in it fails on the server: that is SetPixelFormat's failure, and
// the program's own error handler neither sees it nor stays replaced.
TEST_F(Winport, XErrorsOfASetUpCallAreThatCallsFailure)
{
    HWND window = create();
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = shellRequest();
    const int format = ChoosePixelFormat(dc, &pfd);
    Display* display = winport::existingConnection()->display;
    XDestroyWindow(display, winport::findWindow(window)->backend->xWindow);
    XSync(display, False);
    errorsSeenByTheProgram = 0;
    XSetErrorHandler(programErrorHandler);

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetPixelFormat(dc, format, &pfd));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_GEN_FAILURE});
    EXPECT_EQ(GetPixelFormat(dc), 0);
    EXPECT_EQ(XSetErrorHandler(nullptr), &programErrorHandler);
    EXPECT_EQ(errorsSeenByTheProgram, 0);

    // Destroying the window destroys its X window a second time; that error
    // is the test's own doing.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    EXPECT_TRUE(DestroyWindow(window));
    XSync(display, False);
    XSetErrorHandler(nullptr);
}

std::vector<unsigned char> pixelOf(const talo::image::Image& image, int x, int y)
{
    const auto* p = &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                 static_cast<std::size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(Winport, SwapBuffersPresentsTheFrame)
{
    HWND window = createShown();
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = shellRequest();
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
    HGLRC context = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    glClearColor(0.35f, 0.53f, 0.7f, 1);
    const std::string png = talo::test::tempPath("swap.png");
    // The client reads the window's off-screen copy, which fills from the
    // frames presented while it waits, as a program presents them.
    talo::test::Process capture({TALO_XWIN, "capture", xId(), png});
    std::optional<int> status;
    const auto giveUp = std::chrono::steady_clock::now() + waitLimit;
    while (!(status = capture.wait(0))) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp)
            << "xwin capture did not end within " << waitLimit.count() << " s";
        pump();
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(SwapBuffers(dc));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string errors = capture.errors();
    ASSERT_EQ(status, 0) << errors;
    talo::image::Image image;
    std::string error;
    ASSERT_TRUE(talo::image::readPng(png, image, &error)) << error;
    ASSERT_EQ(image.width, 624);
    ASSERT_EQ(image.height, 441);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{623, 440}, std::pair{312, 220}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(pixelOf(image, x, y), (std::vector<unsigned char>{89, 135, 178, 255}));
    }
    std::remove(png.c_str());
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(context));
}

// A window of a class of its own that default processing alone serves.
HWND createPlainWindow(const wchar_t* name)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, name, name, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr,
                           nullptr, nullptr, nullptr);
}

// The layer opening its display: each death test's child needs the layer
// without a connection yet, which a child forked from this process, after
// the cases before, does not have; "threadsafe" runs the binary afresh.
class WinportConnection : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(WinportConnection, ALostServerEndsTheProcessWithOneLine)
{
    EXPECT_EXIT(
        {
            auto server = std::make_unique<talo::test::XServer>(std::vector<std::string>{});
            setenv("DISPLAY", server->display().c_str(), 1);
            HWND window = createPlainWindow(L"lost");
            if (!window)
                std::exit(100);
            ShowWindow(window, SW_SHOW);
            server.reset();
            MSG msg;
            const auto giveUp = std::chrono::steady_clock::now() + waitLimit;
            while (std::chrono::steady_clock::now() < giveUp)
                PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
            std::fprintf(stderr, "the layer did not notice the lost server within %d s\n",
                         static_cast<int>(waitLimit.count()));
            std::exit(102);
        },
        ::testing::ExitedWithCode(1), "winport: lost the connection to X display :[0-9]+");
}

// A display whose server resets every connection while setting it up, as
// one does while it resets itself after its last client left: the layer
// tries five times, then says why.
TEST_F(WinportConnection, AConnectionResetWhileSettingUpIsTriedAgain)
{
    EXPECT_EXIT(
        {
            // The abstract socket that Xlib tries first for display :N.
            const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
            int number = 900;
            for (;; ++number) {
                if (number == 1000)
                    std::exit(100);
                const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
                sockaddr_un address = {};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path + 1, name.data(), name.size());
                const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
                if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0)
                    break;
            }
            listen(listener, 8);
            static std::atomic<int> accepted{0};
            std::thread([listener] {
                for (;;) {
                    const int client = accept(listener, nullptr, nullptr);
                    ++accepted;
                    // Closed with the client's set-up request unread: the client sees a reset.
                    char byte = 0;
                    recv(client, &byte, 1, MSG_PEEK);
                    close(client);
                }
            }).detach();
            setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
            if (createPlainWindow(L"reset"))
                std::exit(101);
            std::exit(accepted.load());
        },
        ::testing::ExitedWithCode(5), "^winport: cannot open X display :9[0-9][0-9]\n$");
}

}  // namespace
