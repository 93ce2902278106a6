// The thread's message queue and sent messages.
#include "internal.h"
#include "message_filter.h"

#include <algorithm>
#include <ctime>
#include <pthread.h>

namespace winport {

namespace {

// The first window of the queue with `waiting` set whose message passes the
// filter, with that message; nullptr if none.
WindowData* firstWaiting(ThreadQueue& queue, bool WindowData::*waiting, UINT message, WPARAM wParam, MSG* msg,
                         HWND window, UINT filterMin, UINT filterMax)
{
    WindowData* found = nullptr;
    // Under the lock: other threads' windows come and go meanwhile.
    windows.withLock([&] {
        windows.forEach([&](WindowData& candidate) {
            if (found || candidate.queue != &queue || !(candidate.*waiting))
                return;
            const MSG waitingMessage = {handleOf(&candidate), message, wParam, 0, messageTime(), {0, 0}};
            if (passesFilter(waitingMessage, window, filterMin, filterMax)) {
                *msg = waitingMessage;
                found = &candidate;
            }
        });
    });
    return found;
}

// Posted messages first, then WM_QUIT once nothing is posted, then what the
// window manager asked for.
bool takeQueued(ThreadQueue& queue, MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    if (queue.posted.take(msg, window, filterMin, filterMax, remove))
        return true;
    if (queue.quitPosted) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, messageTime(), {0, 0}};
        if (remove)
            queue.quitPosted = false;
        return true;
    }
    if (queue.windowsToClose == 0)
        return false;
    WindowData* closing = firstWaiting(queue, &WindowData::closePending, WM_SYSCOMMAND, SC_CLOSE, msg, window,
                                       filterMin, filterMax);
    if (closing && remove)
        cancelClose(*closing);
    return closing != nullptr;
}

bool takePaint(ThreadQueue& queue, MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    return firstWaiting(queue, &WindowData::updatePending, WM_PAINT, 0, msg, window, filterMin, filterMax);
}

// A small start: most queues never hold more than a few messages.
constexpr unsigned initialPostedCapacity = 64;

// Runs each waiting call, or with `run` false answers 0 without running it.
void takeCalls(ThreadQueue& queue, bool run)
{
    while (queue.incomingCount.load(std::memory_order_acquire) > 0) {
        CrossThreadCall* call = nullptr;
        {
            std::lock_guard<std::mutex> hold(queue.callsLock);
            call = queue.incoming.front();
            queue.incoming.erase(queue.incoming.begin());
            queue.incomingCount.store(static_cast<unsigned>(queue.incoming.size()), std::memory_order_release);
        }
        const LRESULT result = run ? call->run(call->call) : 0;
        // The caller's call lives on its stack until it sees the answer.
        ThreadQueue& caller = *call->caller;
        std::lock_guard<std::mutex> hold(caller.callsLock);
        call->result = result;
        call->answered = true;
        caller.callsChanged.notify_all();
    }
}

// Made on the thread's first call that needs a queue, so a thread that never
// uses one pays a pointer.
thread_local ThreadQueue* queueOfThread = nullptr;

// When a thread ends, Win32 destroys the windows it made, the main thread's
// too when it ends before the process (pthread_exit); at the process's end
// they go with the process. A key's destructor runs at every thread's end
// and never at the process's.
void endThreadQueue(void* ending)
{
    ThreadQueue& queue = *static_cast<ThreadQueue*>(ending);
    destroyThreadWindows(queue);
    // No window of the thread is left to find: no call can come in now.
    takeCalls(queue, false);
    if (platform())
        windowSystem().endThread();
    delete &queue;
    queueOfThread = nullptr;
}

pthread_key_t queueKey()
{
    static const pthread_key_t key = [] {
        pthread_key_t made{};
        pthread_key_create(&made, endThreadQueue);
        return made;
    }();
    return key;
}

}  // namespace

PostedMessages::PostedMessages() : ring(initialPostedCapacity) {}

bool PostedMessages::push(const MSG& msg)
{
    std::lock_guard<std::mutex> hold(lock);
    const unsigned waiting = count.load(std::memory_order_relaxed);
    if (waiting == limit)
        return false;
    if (waiting == ring.size()) {
        std::vector<MSG> larger(std::min<std::size_t>(ring.size() * 2, limit));
        for (unsigned i = 0; i < waiting; ++i)
            larger[i] = at(i);
        ring.swap(larger);
        head = 0;
    }
    at(waiting) = msg;
    count.store(waiting + 1, std::memory_order_relaxed);
    return true;
}

bool PostedMessages::take(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    if (count.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> hold(lock);
    const unsigned waiting = count.load(std::memory_order_relaxed);
    for (unsigned i = 0; i < waiting; ++i) {
        if (passesFilter(at(i), window, filterMin, filterMax)) {
            *msg = at(i);
            if (remove)
                removeAt(i);
            return true;
        }
    }
    return false;
}

void PostedMessages::removeAt(unsigned index)
{
    const unsigned waiting = count.load(std::memory_order_relaxed);
    if (index == 0) {
        head = (head + 1) % ring.size();
    } else {
        for (unsigned i = index; i + 1 < waiting; ++i)
            at(i) = at(i + 1);
    }
    count.store(waiting - 1, std::memory_order_relaxed);
}

void PostedMessages::removeWindow(HWND window)
{
    std::lock_guard<std::mutex> hold(lock);
    const unsigned waiting = count.load(std::memory_order_relaxed);
    unsigned kept = 0;
    for (unsigned i = 0; i < waiting; ++i) {
        const MSG msg = at(i);
        if (msg.hwnd != window)
            at(kept++) = msg;
    }
    count.store(kept, std::memory_order_relaxed);
}

void answerCalls(ThreadQueue& queue) { takeCalls(queue, true); }

LRESULT callOnOwnerThread(HWND handle, LRESULT (*run)(void* call), void* call)
{
    ThreadQueue& self = currentQueue();
    CrossThreadCall pending = {run, call, &self, 0, false};
    // Under the table's lock the window, and so its thread's queue, stays.
    const bool queued = windows.withLock([&] {
        WindowData* window = findWindow(handle);
        if (!window)
            return false;
        ThreadQueue& owner = *window->queue;
        std::lock_guard<std::mutex> hold(owner.callsLock);
        owner.incoming.push_back(&pending);
        owner.incomingCount.store(static_cast<unsigned>(owner.incoming.size()), std::memory_order_release);
        owner.callsChanged.notify_all();
        return true;
    });
    if (!queued) {
        setError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Two threads may call on each other's windows at once: each answers
    // the other's call while it waits.
    std::unique_lock<std::mutex> lock(self.callsLock);
    while (!pending.answered) {
        if (!self.incoming.empty()) {
            lock.unlock();
            answerCalls(self);
            lock.lock();
            continue;
        }
        self.callsChanged.wait(lock);
    }
    return pending.result;
}

ThreadQueue& currentQueue()
{
    if (!queueOfThread) {
        queueOfThread = new ThreadQueue;
        pthread_setspecific(queueKey(), queueOfThread);
    }
    return *queueOfThread;
}

void invalidate(WindowData& window, const RECT* rect, bool erase)
{
    if (!window.visible || window.iconic)
        return;
    RECT r = {0, 0, window.clientWidth, window.clientHeight};
    if (rect) {
        r.left = std::max(r.left, rect->left);
        r.top = std::max(r.top, rect->top);
        r.right = std::min(r.right, rect->right);
        r.bottom = std::min(r.bottom, rect->bottom);
    }
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    if (!window.updatePending) {
        window.updatePending = true;
        window.updateRect = r;
        ++window.queue->windowsToPaint;
    } else {
        RECT& u = window.updateRect;
        u = {std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right),
             std::max(u.bottom, r.bottom)};
    }
    window.erasePending = window.erasePending || erase;
}

void validate(WindowData& window)
{
    if (!window.updatePending)
        return;
    window.updatePending = false;
    window.erasePending = false;
    --window.queue->windowsToPaint;
}

void requestClose(WindowData& window)
{
    if (window.closePending)
        return;
    window.closePending = true;
    ++window.queue->windowsToClose;
}

void cancelClose(WindowData& window)
{
    if (!window.closePending)
        return;
    window.closePending = false;
    --window.queue->windowsToClose;
}

DWORD messageTime()
{
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

}  // namespace winport

using namespace winport;

LRESULT WINAPI SendMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Another thread's window gets its messages on its own thread.
    if (ownedElsewhere(handle))
        return onOwnerThread(handle, [=] { return SendMessageW(handle, message, wParam, lParam); });
    WindowData* window = windowForCall(handle);
    if (!window)
        return 0;
    return sendToProc(*window, message, wParam, lParam);
}

BOOL WINAPI PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    const MSG msg = {handle, message, wParam, lParam, messageTime(), {0, 0}};
    auto post = [&](ThreadQueue& queue) -> BOOL {
        if (queue.posted.push(msg))
            return TRUE;
        setError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    };
    if (!handle)
        return post(currentQueue());
    // Any thread may post to any window: the lock keeps the window, and so
    // its queue, from going while the message goes in.
    if (handle == HWND_BROADCAST || handle == reinterpret_cast<HWND>(-1)) {
        // To every top-level window, which are all the layer has; one whose
        // queue is full misses it, as Win32 posts to each on its own.
        windows.withLock([&] {
            windows.forEach([&](WindowData& window) {
                MSG each = msg;
                each.hwnd = handleOf(&window);
                window.queue->posted.push(each);
            });
        });
        return TRUE;
    }
    return windows.withLock([&]() -> BOOL {
        WindowData* window = windowForCall(handle);
        return window ? post(*window->queue) : FALSE;
    });
}

void WINAPI PostQuitMessage(int exitCode)
{
    ThreadQueue& queue = currentQueue();
    queue.quitPosted = true;
    queue.quitCode = exitCode;
}

// Wine answers a NULL message with 0 and no error code.
BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    if (!msg)
        return FALSE;
    // A filter window must be one; NULL and (HWND)-1 name the thread's messages.
    if (window && window != reinterpret_cast<HWND>(-1) && !windowForCall(window))
        return FALSE;
    ThreadQueue& queue = currentQueue();
    // What other threads send is answered first and never returned.
    answerCalls(queue);
    const bool removing = (remove & PM_REMOVE) != 0;
    if (takeQueued(queue, msg, window, filterMin, filterMax, removing))
        return TRUE;
    // Then what the window system has sent, read without waiting for more.
    if (platform() && windowSystem().readEvents() && takeQueued(queue, msg, window, filterMin, filterMax, removing))
        return TRUE;
    return queue.windowsToPaint > 0 && takePaint(queue, msg, window, filterMin, filterMax);
}

// Keyboard messages are what it translates; winport produces none.
BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

LRESULT WINAPI DispatchMessageW(const MSG* msg)
{
    if (!msg) {
        setError(ERROR_NOACCESS);
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    // Only a window's own thread runs its procedure, as Wine answers.
    if (ownedElsewhere(msg->hwnd)) {
        setError(ERROR_MESSAGE_SYNC_ONLY);
        return 0;
    }
    WindowData* window = windowForCall(msg->hwnd);
    if (!window)
        return 0;
    return sendToProc(*window, msg->message, msg->wParam, msg->lParam);
}
