// Windows on several threads, as Win32 keeps them: a window belongs to the
// thread that made it, gets its messages there (sent ones included), may be
// destroyed only there, and goes when that thread ends. On every backend:
// each thread reads only its own windows' events, on its own connection.
// GoogleTest first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include <windows.h>

#include "process.h"
#include "test_window.h"
#include "window_system_driver.h"
#include "winport_testing.h"

#include <GL/gl.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto bound = std::chrono::seconds(20);

const wchar_t* const className = L"threads test";

// What the procedure saw, by any thread: where the watched message last ran.
std::atomic<UINT> watchedMessage{WM_USER};
std::atomic<std::thread::id> watchedMessageThread;
std::atomic<int> showMessages{0};
std::atomic<int> broadcastsDispatched{0};
HWND callBackTo = nullptr;  // a window the procedure sends to while it answers

LRESULT CALLBACK recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == watchedMessage)
        watchedMessageThread = std::this_thread::get_id();
    switch (message) {
    case WM_USER:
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
        watchedMessage = WM_USER;
        watchedMessageThread = std::thread::id();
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
    EXPECT_EQ(watchedMessageThread.load(), other.id()) << "sent from here, answered on the window's thread";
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

// Another thread's window handed to the calls that would run its procedure or
// its default processing here, answered as Wine answers: nothing is
// dispatched, painting, focusing and destroying it are refused, and the close
// asked of it is sent to its own thread.
TEST_F(Threads, AnotherThreadsWindowIsNeitherDispatchedNorDefaultProcessedHere)
{
    constexpr DWORD unchanged = 0xdeadbeef;
    enum class RanOn { nowhere, itsThread };
    struct Case {
        const char* name;
        LRESULT (*call)(HWND window);
        UINT watched;  // the message whose thread is checked
        LRESULT result;
        DWORD error;
        RanOn ranOn;
    };
    const Case cases[] = {
        {"DispatchMessageW",
         [](HWND window) {
             const MSG msg = {window, WM_USER, 0, 0, 0, {0, 0}};
             return DispatchMessageW(&msg);
         },
         WM_USER, 0, ERROR_MESSAGE_SYNC_ONLY, RanOn::nowhere},
        {"WM_PAINT", [](HWND window) { return DefWindowProcW(window, WM_PAINT, 0, 0); }, WM_ERASEBKGND, 0,
         ERROR_ACCESS_DENIED, RanOn::nowhere},
        {"WM_ACTIVATE", [](HWND window) { return DefWindowProcW(window, WM_ACTIVATE, WA_ACTIVE, 0); }, WM_SETFOCUS, 0,
         ERROR_ACCESS_DENIED, RanOn::nowhere},
        {"WM_CLOSE", [](HWND window) { return DefWindowProcW(window, WM_CLOSE, 0, 0); }, WM_DESTROY, 0,
         ERROR_ACCESS_DENIED, RanOn::nowhere},
        {"WM_SYSCOMMAND SC_CLOSE", [](HWND window) { return DefWindowProcW(window, WM_SYSCOMMAND, SC_CLOSE, 0); },
         WM_CLOSE, 0, unchanged, RanOn::itsThread},
        {"WM_ERASEBKGND",
         [](HWND window) { return DefWindowProcW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(GetDC(window)), 0); },
         WM_NULL, 1, unchanged, RanOn::nowhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowThread other;
        ASSERT_NE(other.window.load(), nullptr);
        watchedMessage = c.watched;
        watchedMessageThread = std::thread::id();
        SetLastError(unchanged);
        EXPECT_EQ(c.call(other.window), c.result);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(watchedMessageThread.load(), c.ranOn == RanOn::itsThread ? other.id() : std::thread::id());
    }
}

// Threads that meet before each step, each wait bounded.
class Meeting {
public:
    explicit Meeting(int threads) : threads(threads) {}

    // False if the others did not come within the bound.
    bool arrive()
    {
        std::unique_lock<std::mutex> hold(lock);
        const unsigned round = rounds;
        if (++arrived == threads) {
            arrived = 0;
            ++rounds;
            met.notify_all();
            return true;
        }
        return met.wait_for(hold, bound, [&] { return rounds != round; });
    }

private:
    const int threads;
    std::mutex lock;
    std::condition_variable met;
    int arrived = 0;
    unsigned rounds = 0;
};

// Two threads making one context current at the same moment, round after
// round: it becomes current on one, and the other hears it is busy.
TEST_F(Threads, AContextTwoThreadsMakeCurrentAtOnceIsCurrentOnOne)
{
    talo::test::GlWindow window(L"threads one context", talo::test::glRequest(32, 24, 8),
                                talo::test::GlWindow::Showing::Hidden);
    ASSERT_TRUE(window.ready()) << window.failure();
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    constexpr int rounds = 200;
    Meeting meeting(2);
    std::atomic<int> currentOn{0}, busy{0}, otherFailures{0}, roundsNotOnOne{0}, unmet{0};
    auto meet = [&] {
        if (meeting.arrive())
            return true;
        ++unmet;
        return false;
    };
    auto ask = [&](int index) {
        for (int round = 0; round < rounds; ++round) {
            if (!meet())
                return;
            const bool made = wglMakeCurrent(window.dc(), window.context());
            if (made)
                ++currentOn;
            else if (GetLastError() == ERROR_BUSY)
                ++busy;
            else
                ++otherFailures;
            if (!meet())
                return;
            if (index == 0 && currentOn.exchange(0) != 1)
                ++roundsNotOnOne;
            if (made)
                wglMakeCurrent(nullptr, nullptr);
            if (!meet())
                return;
        }
    };
    std::thread first(ask, 0), second(ask, 1);
    first.join();
    second.join();
    EXPECT_EQ(unmet, 0);
    EXPECT_EQ(roundsNotOnOne, 0) << "of " << rounds << " rounds";
    EXPECT_EQ(busy, rounds);
    EXPECT_EQ(otherFailures, 0);
}

LRESULT CALLBACK renewedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}
LRESULT CALLBACK strangerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// A class unregistered and registered again, with another class registered
// between that may take its place, while another thread makes windows of
// it: each window is made of the class it names, whole, or fails as for a
// class that is not there.
TEST_F(Threads, AWindowOfAClassRegisteredAgainMeanwhileGetsThatClassWhole)
{
    const wchar_t* const renewed = L"threads renewed";
    const wchar_t* const stranger = L"threads stranger";
    auto registration = [](const wchar_t* name, WNDPROC proc, int windowBytes) {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = proc;
        windowClass.cbWndExtra = windowBytes;
        windowClass.lpszClassName = name;
        return windowClass;
    };
    const WNDCLASSEXW renewedClass = registration(renewed, renewedProc, 16);
    const WNDCLASSEXW strangerClass = registration(stranger, strangerProc, 0);
    ASSERT_NE(RegisterClassExW(&renewedClass), 0);
    // Enough of each, side by side, to meet in every step.
    constexpr int enough = 200;
    std::atomic<bool> done{false};
    std::atomic<int> made{0}, renewals{0}, wrongClass{0}, wrongError{0};
    std::thread maker([&] {
        const auto deadline = Clock::now() + bound;
        while ((made < enough || renewals < enough) && Clock::now() < deadline) {
            SetLastError(0);
            const HWND window = CreateWindowExW(0, renewed, L"renewed", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                                nullptr, nullptr, nullptr);
            if (!window) {
                if (GetLastError() != ERROR_CANNOT_FIND_WND_CLASS)
                    ++wrongError;
                continue;
            }
            ++made;
            // The class's procedure and its 16 extra bytes, the last at 8.
            SetLastError(0);
            if (GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(renewedProc) ||
                (GetWindowLongPtrW(window, 8), GetLastError() != 0))
                ++wrongClass;
            DestroyWindow(window);
        }
        done = true;
    });
    // The stranger takes the slot the renewed class leaves, and leaves it again.
    while (!done) {
        UnregisterClassW(renewed, nullptr);
        RegisterClassExW(&strangerClass);
        UnregisterClassW(stranger, nullptr);
        RegisterClassExW(&renewedClass);
        ++renewals;
    }
    maker.join();
    EXPECT_GE(made, enough);
    EXPECT_EQ(wrongClass, 0) << "of " << made << " windows";
    EXPECT_EQ(wrongError, 0);
    UnregisterClassW(renewed, nullptr);
    UnregisterClassW(stranger, nullptr);
}

// The main thread ending alone (pthread_exit) while the process lives on:
// its windows go as any thread's do, and a send to one, made while it ends or
// after, returns.
TEST_F(Threads, TheMainThreadsWindowsGoWhenItEndsBeforeTheProcess)
{
    const std::string gone = "windows gone\n";
    struct Case {
        const char* when;
        std::set<std::string> outputs;
    };
    const Case cases[] = {
        // The send may be taken before the thread ends, or come just after.
        {"while", {"sent 0 unchanged\n" + gone, "sent 0 1400\n" + gone}},
        {"after", {"sent 0 1400\n" + gone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        const talo::test::Finished run = talo::test::runToEnd({TALO_MAIN_THREAD_END_PROBE, c.when}, {}, 60);
        ASSERT_TRUE(run.status) << "did not end within 60 s";
        EXPECT_EQ(*run.status, 0) << run.errors;
        EXPECT_EQ(c.outputs.count(run.output), 1u) << run.output;
    }
}

}  // namespace
