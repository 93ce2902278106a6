// Windows on several threads, as Win32 keeps them: a window belongs to the
// thread that made it, gets its messages there (sent ones included), may be
// destroyed only there, and goes when that thread ends. On every backend:
// each thread reads only its own windows' events, on its own connection.
// GoogleTest first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include <windows.h>

#include "test_window.h"
#include "window_system_driver.h"
#include "winport_testing.h"

#include <GL/gl.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto bound = std::chrono::seconds(20);

const wchar_t* const className = L"threads test";

// What the procedure saw, by any thread.
std::atomic<std::thread::id> userMessageThread;
std::atomic<int> showMessages{0};
std::atomic<int> broadcastsDispatched{0};
HWND callBackTo = nullptr;  // a window the procedure sends to while it answers

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_USER:
        userMessageThread = std::this_thread::get_id();
        // Its caller waits for this answer: it must answer this send meanwhile.
        if (callBackTo)
            return 40 + SendMessageW(callBackTo, WM_USER + 1, 0, 0);
        return 42;
    case WM_USER + 1:
        return 2;
    case WM_USER + 2:
        ++broadcastsDispatched;
        return 0;
    case WM_SHOWWINDOW:
        ++showMessages;
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND createWindow()
{
    return CreateWindowExW(0, className, L"threads test", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                           nullptr, nullptr);
}

// A thread that makes a window and pumps its messages until told to stop,
// then destroys it, unless told to leave it to the thread's end.
class WindowThread {
public:
    explicit WindowThread(bool destroyAtEnd = true)
        : thread([this, destroyAtEnd] {
              HWND made = createWindow();
              window = made;
              const auto deadline = Clock::now() + bound;
              MSG msg;
              while (!stopping && Clock::now() < deadline) {
                  // Asked here, on the window's thread, which alone may free
                  // what the window system's driver reads of it.
                  if (closeAsked.exchange(false))
                      talo::test::windowSystem().close(made);
                  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                      if (msg.message == WM_SYSCOMMAND && msg.hwnd == made)
                          ++closeRequests;
                      DispatchMessageW(&msg);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              if (destroyAtEnd && made)
                  DestroyWindow(made);
          })
    {
        const auto deadline = Clock::now() + bound;
        while (!window && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~WindowThread() { stop(); }

    void stop()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<HWND> window{nullptr};
    // The window system's close, as the user asks it.
    std::atomic<bool> closeAsked{false};
    std::atomic<int> closeRequests{0};
    std::thread::id id() const { return thread.get_id(); }

private:
    std::atomic<bool> stopping{false};
    std::thread thread;
};

class Threads : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* why = talo::test::windowSystem().unavailable())
            FAIL() << why;
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = recordingProc;
        windowClass.lpszClassName = className;
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        ASSERT_NE(RegisterClassExW(&windowClass), 0);
        userMessageThread = std::thread::id();
        showMessages = 0;
        callBackTo = nullptr;
    }

    void TearDown() override
    {
        EXPECT_TRUE(UnregisterClassW(className, nullptr)) << "a window of the class is left";
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
};

TEST_F(Threads, TwoThreadsMakeAndDestroyWindowsAtOnce)
{
    // Neither has a connection yet: both open their own at the same moment.
    constexpr int cycles = 60;
    std::atomic<int> failures{0}, ready{0};
    auto makeWindows = [&] {
        ++ready;
        while (ready < 2) {
        }
        for (int i = 0; i < cycles; ++i) {
            HWND window = createWindow();
            if (!window || ShowWindow(window, SW_SHOW) || !DestroyWindow(window))
                ++failures;
            MSG msg;
            for (int pass = 0; pass < 100 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++pass)
                DispatchMessageW(&msg);
        }
    };
    std::thread first(makeWindows), second(makeWindows);
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
}

TEST_F(Threads, TwoThreadsDrawInGlWindowsOfTheirOwnAtOnce)
{
    std::atomic<int> framesShown{0};
    std::string failures[2];
    auto draw = [&](int index) {
        const std::wstring name = L"threads gl " + std::to_wstring(index);
        talo::test::GlWindow window(name.c_str(), talo::test::glRequest(32, 24, 8),
                                    talo::test::GlWindow::Showing::Hidden);
        if (!window.ready()) {
            failures[index] = window.failure();
            return;
        }
        for (int frame = 0; frame < 20; ++frame) {
            glClearColor(index ? 1.0f : 0.0f, 0.5f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            if (SwapBuffers(window.dc()))
                ++framesShown;
        }
    };
    std::thread first(draw, 0), second(draw, 1);
    first.join();
    second.join();
    EXPECT_EQ(failures[0], "");
    EXPECT_EQ(failures[1], "");
    EXPECT_EQ(framesShown, 40);
}

TEST_F(Threads, AWindowsMessagesArriveOnlyOnItsThread)
{
    WindowThread other;
    const HWND window = other.window;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 42);
    EXPECT_EQ(userMessageThread.load(), other.id()) << "sent from here, answered on the window's thread";
    EXPECT_FALSE(ShowWindow(window, SW_SHOW)) << "it was hidden";
    EXPECT_EQ(showMessages, 1);

    // The window manager's close, told by another client.
    other.closeAsked = true;

    const auto deadline = Clock::now() + bound;
    MSG msg;
    while (other.closeRequests == 0 && Clock::now() < deadline) {
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "message " << msg.message << " came here";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(other.closeRequests, 1) << "the close request reached the window's thread";
}

TEST_F(Threads, ABroadcastIsPostedToTheWindowsOfEveryThread)
{
    WindowThread other;
    ASSERT_NE(other.window.load(), nullptr);
    HWND mine = createWindow();
    ASSERT_NE(mine, nullptr);
    broadcastsDispatched = 0;
    EXPECT_TRUE(PostMessageW(HWND_BROADCAST, WM_USER + 2, 0, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, mine);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE)) << "one for each window";
    const auto deadline = Clock::now() + bound;
    while (broadcastsDispatched == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(broadcastsDispatched, 1) << "the other thread's window got it on its thread";
    EXPECT_TRUE(DestroyWindow(mine));
}

// The layer destroys owned windows with their owner, on the owner's thread.
TEST_F(Threads, AnOwnerMustBeAWindowOfTheSameThread)
{
    WindowThread other;
    ASSERT_NE(other.window.load(), nullptr);
    SetLastError(0);
    EXPECT_EQ(CreateWindowExW(0, className, L"threads test", WS_POPUP, 0, 0, 100, 100, other.window, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Threads, ThreadsThatSendToEachOthersWindowsBothGetAnswers)
{
    WindowThread other;
    ASSERT_NE(other.window.load(), nullptr);
    HWND mine = createWindow();
    ASSERT_NE(mine, nullptr);
    callBackTo = mine;
    // The other thread's procedure sends back here while this thread waits.
    EXPECT_EQ(SendMessageW(other.window, WM_USER, 0, 0), 42);
    EXPECT_TRUE(DestroyWindow(mine));
}

TEST_F(Threads, OnlyTheWindowsThreadDestroysIt)
{
    WindowThread other;
    const HWND window = other.window;
    ASSERT_NE(window, nullptr);
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    RECT client = {};
    EXPECT_TRUE(GetClientRect(window, &client)) << "the window lives on";
    other.stop();
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(window)) << "destroyed by its own thread";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

int xErrors = 0;
int countXErrors(Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

TEST_F(Threads, AThreadsWindowsGoWhenItEnds)
{
    std::vector<HWND> windows;
    std::vector<::Window> xWindows;
    std::thread maker([&] {
        for (int i = 0; i < 3; ++i) {
            windows.push_back(createWindow());
            xWindows.push_back(winport::testing::xWindowOf(windows.back()));
            PostMessageW(windows.back(), WM_USER, 0, 0);
        }
    });
    maker.join();
    for (HWND window : windows) {
        ASSERT_NE(window, nullptr);
        SetLastError(0);
        EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
    // Where the window system is X, their X windows are gone too.
    if (xWindows.front() == 0)
        return;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    auto* previous = XSetErrorHandler(countXErrors);
    for (::Window xWindow : xWindows) {
        XWindowAttributes attributes;
        xErrors = 0;
        XGetWindowAttributes(display, xWindow, &attributes);
        XSync(display, False);
        EXPECT_EQ(xErrors, 1) << "the X window is gone too";
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
}

}  // namespace
