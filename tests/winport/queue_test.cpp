// The message queue across threads: posts from other threads, the posted
// quota, a queue made on a thread's first use, and close requests that fold
// into one. The windows stay hidden: nothing but what a test posts or sends
// reaches their queue.
// GoogleTest first: Xlib's macros (None, Bool) would break its templates.
#include <gtest/gtest.h>

#include <windows.h>

#include "winport_testing.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const wchar_t* const className = L"queue test";

// A window of the calling thread, so its messages go to that thread's queue.
HWND createWindow()
{
    return CreateWindowExW(0, className, L"queue test", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr, nullptr,
                           nullptr);
}

class Queue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server";
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = className;
        ASSERT_NE(RegisterClassExW(&windowClass), 0);
    }

    void TearDown() override
    {
        for (HWND window : created)
            DestroyWindow(window);
        EXPECT_TRUE(UnregisterClassW(className, nullptr));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    HWND create()
    {
        HWND window = createWindow();
        created.push_back(window);
        return window;
    }

    static void expectEmpty()
    {
        MSG msg;
        EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "left over: message " << msg.message;
    }

private:
    std::vector<HWND> created;
};

// Posts WM_USER + sender with wParam 0, 1, 2, ..., retrying while the queue
// is full, until the deadline; then counts itself finished.
void postInOrder(HWND window, unsigned sender, WPARAM count, Clock::time_point deadline,
                 std::atomic<unsigned>& finished)
{
    for (WPARAM sequence = 0; sequence < count && Clock::now() < deadline;) {
        if (PostMessageW(window, WM_USER + sender, sequence, 0))
            ++sequence;
        else if (GetLastError() == ERROR_NOT_ENOUGH_QUOTA)
            std::this_thread::yield();
        else
            break;  // the owner sees the messages missing
    }
    ++finished;
}

TEST_F(Queue, PostsFromOtherThreadsArriveOnceEachInTheirSendersOrder)
{
    HWND window = create();
    ASSERT_NE(window, nullptr);
    constexpr WPARAM perSender = 200000;
    for (const unsigned senders : {1u, 2u}) {
        SCOPED_TRACE(std::to_string(senders) + " posting threads");
        const auto deadline = Clock::now() + std::chrono::seconds(120);
        std::atomic<unsigned> finished{0};
        std::vector<std::thread> posting;
        for (unsigned sender = 0; sender < senders; ++sender)
            posting.emplace_back(postInOrder, window, sender, perSender, deadline, std::ref(finished));

        // Each sender's next sequence number; a message out of order is counted and skipped over.
        std::vector<WPARAM> next(senders, 0);
        std::size_t outOfOrder = 0, foreign = 0, received = 0;
        MSG msg;
        bool drained = false;
        while (!drained && Clock::now() < deadline) {
            const bool allPosted = finished == senders;
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                drained = allPosted;
                continue;
            }
            // Now and then a pause, so the queue grows to its quota and posts wait for room.
            if (++received % 50000 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const unsigned sender = msg.message - WM_USER;
            if (msg.hwnd != window || sender >= senders) {
                ++foreign;
                continue;
            }
            if (msg.wParam != next[sender])
                ++outOfOrder;
            next[sender] = msg.wParam + 1;
        }
        for (std::thread& thread : posting)
            thread.join();
        ASSERT_TRUE(drained) << "waited 120 s for the posting threads to finish and their messages to arrive";
        EXPECT_EQ(received, senders * perSender);
        EXPECT_EQ(outOfOrder, 0u) << "messages lost, repeated or out of their sender's order";
        EXPECT_EQ(foreign, 0u);
        for (unsigned sender = 0; sender < senders; ++sender)
            EXPECT_EQ(next[sender], perSender) << "sender " << sender;
        expectEmpty();
    }
}

// Window and thread messages share one quota, Windows' default 10,000.
TEST_F(Queue, PostingPastTenThousandFailsUntilTakingMakesRoom)
{
    HWND window = create();
    ASSERT_NE(window, nullptr);
    auto post = [&](WPARAM number) { return PostMessageW(number % 2 ? window : nullptr, WM_USER, number, 0); };
    constexpr WPARAM limit = 10000;
    for (WPARAM number = 0; number < limit; ++number)
        ASSERT_TRUE(post(number)) << "message " << number;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(post(limit));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_ENOUGH_QUOTA});

    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(post(limit)) << "one taken, one room";
    EXPECT_FALSE(post(limit + 1));
    for (WPARAM number = 1; number <= limit; ++number) {
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "message " << number;
        ASSERT_EQ(msg.wParam, number);
        ASSERT_EQ(msg.hwnd, number % 2 ? window : nullptr);
    }
    expectEmpty();
}

// The second thread has no queue until its window needs one; then the main
// thread posts to that window, and the messages go to the second thread alone.
// Only one thread at a time talks to the X server: the main thread waits
// while the other creates and destroys its window.
TEST_F(Queue, AQueueMadeOnAnotherThreadTakesWhatIsPostedToItsWindows)
{
    constexpr WPARAM count = 100;
    std::promise<HWND> created;
    std::promise<void> posted;
    std::future<void> postedDone = posted.get_future();
    std::promise<std::vector<WPARAM>> taken;
    std::thread owner([&] {
        HWND window = createWindow();
        created.set_value(window);
        postedDone.wait();
        std::vector<WPARAM> numbers;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            numbers.push_back(msg.hwnd == window && msg.message == WM_USER ? msg.wParam : ~WPARAM{0});
        DestroyWindow(window);
        taken.set_value(numbers);
    });
    std::future<HWND> window = created.get_future();
    std::future<std::vector<WPARAM>> numbers = taken.get_future();
    const bool ready = window.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    HWND handle = ready ? window.get() : nullptr;
    if (handle) {
        for (WPARAM number = 0; number < count; ++number)
            EXPECT_TRUE(PostMessageW(handle, WM_USER, number, 0));
    }
    posted.set_value();
    owner.join();
    ASSERT_TRUE(ready) << "waited 30 s for the other thread's window";
    ASSERT_NE(handle, nullptr);
    std::vector<WPARAM> expected;
    for (WPARAM number = 0; number < count; ++number)
        expected.push_back(number);
    EXPECT_EQ(numbers.get(), expected);
    expectEmpty();

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(PostMessageW(handle, WM_USER, 0, 0)) << "the window is gone with its thread's queue";
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_WINDOW_HANDLE});
}

// Sends WM_DELETE_WINDOW to a window `times` times, as the window manager
// does for its close button, from a connection of its own.
void sendCloseRequests(Display* display, ::Window xWindow, int times)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = xWindow;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    for (int i = 0; i < times; ++i)
        XSendEvent(display, xWindow, False, NoEventMask, &event);
}

// However many requests come, one close waits per window, and it still comes
// after what is posted and WM_QUIT, even when posted later.
TEST_F(Queue, CloseRequestsFoldIntoOnePerWindowAfterPostedMessagesAndQuit)
{
    HWND first = create();
    HWND second = create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    Display* windowManager = XOpenDisplay(nullptr);
    ASSERT_NE(windowManager, nullptr);
    sendCloseRequests(windowManager, winport::testing::xWindowOf(first), 10000);
    sendCloseRequests(windowManager, winport::testing::xWindowOf(second), 1);
    XSync(windowManager, False);
    XCloseDisplay(windowManager);
    // Our connection's answer comes after the events sent before it.
    XSync(winport::testing::display(), False);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, first, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE));

    PostMessageW(first, WM_USER, 1, 0);
    PostQuitMessage(2);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT{WM_USER});
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, UINT{WM_QUIT});
    EXPECT_EQ(msg.wParam, 2u);
    std::multiset<HWND> closed;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        EXPECT_EQ(msg.message, UINT{WM_SYSCOMMAND});
        EXPECT_EQ(msg.wParam, WPARAM{SC_CLOSE});
        closed.insert(msg.hwnd);
    }
    EXPECT_EQ(closed, (std::multiset<HWND>{first, second}));
}

}  // namespace
