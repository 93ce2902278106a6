// The thread's message queue, sent messages, and the X events read into it.
#include "internal.h"
#include "message_filter.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <ctime>

namespace winport {

namespace {

// The first window of the queue with `waiting` set whose message passes the
// filter, with that message; nullptr if none.
WindowData* firstWaiting(ThreadQueue& queue, bool WindowData::*waiting, UINT message, WPARAM wParam, MSG* msg,
                         HWND window, UINT filterMin, UINT filterMax)
{
    WindowData* found = nullptr;
    windows.forEach([&](WindowData& candidate) {
        if (found || candidate.queue != &queue || !(candidate.*waiting))
            return;
        const MSG waitingMessage = {handleOf(&candidate), message, wParam, 0, messageTime(), {0, 0}};
        if (passesFilter(waitingMessage, window, filterMin, filterMax)) {
            *msg = waitingMessage;
            found = &candidate;
        }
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

// Calls visit with each 32-bit item of a window property of the given type.
template <typename Visit>
void forEachItem(Display* display, ::Window xWindow, Atom property, Atom type, Visit visit)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, xWindow, property, 0, 64, False, type, &actualType, &format, &count,
                           &remaining, &data) == Success &&
        data && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            visit(items[i], i);
    }
    if (data)
        XFree(data);
}

// ICCCM WM_STATE values.
constexpr long normalState = 1;
constexpr long iconicState = 3;

void handleEvent(Connection& c, const XEvent& event)
{
    WindowData* window = windowOfX(event.xany.window);
    if (!window)
        return;
    const bool onTop = event.xany.window == window->xWindow;
    switch (event.type) {
    case Expose: {
        bool& absorb = onTop ? window->absorbTopExpose : window->absorbGlExpose;
        if (absorb) {
            absorb = event.xexpose.count != 0;
            return;
        }
        const RECT exposed = {event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                              event.xexpose.y + event.xexpose.height};
        invalidate(*window, &exposed, true);
        return;
    }
    case ConfigureNotify:
        if (onTop)
            resizeClient(*window, event.xconfigure.width, event.xconfigure.height);
        return;
    case UnmapNotify:
        // Unmapped by someone else while we show it: the window manager iconified it.
        if (onTop && window->visible)
            setIconic(*window, true);
        return;
    case DestroyNotify:
        if (onTop && !window->destroying)
            endWindowDestroyedByServer(*window);
        return;
    case MapNotify:
        if (onTop)
            setIconic(*window, false);
        return;
    case PropertyNotify:
        if (event.xproperty.atom == c.WM_STATE && event.xproperty.state == PropertyNewValue) {
            long state = -1;
            forEachItem(c.display, window->xWindow, c.WM_STATE, c.WM_STATE,
                        [&](unsigned long item, unsigned long index) {
                            if (index == 0)
                                state = static_cast<long>(item);
                        });
            if (state == iconicState || state == normalState)
                setIconic(*window, state == iconicState);
        } else if (event.xproperty.atom == c._NET_WM_STATE) {
            bool hidden = false;
            forEachItem(c.display, window->xWindow, c._NET_WM_STATE, XA_ATOM,
                        [&](unsigned long atom, unsigned long) { hidden = hidden || atom == c._NET_WM_STATE_HIDDEN; });
            setIconic(*window, hidden);
        }
        return;
    case ClientMessage:
        // The close button: Windows queues WM_SYSCOMMAND with SC_CLOSE for it.
        if (event.xclient.message_type == c.WM_PROTOCOLS && event.xclient.format == 32 &&
            static_cast<Atom>(event.xclient.data.l[0]) == c.WM_DELETE_WINDOW)
            requestClose(*window);
        return;
    default:
        return;
    }
}

void readEvents(Connection& c)
{
    do {
        XEvent event;
        XNextEvent(c.display, &event);
        handleEvent(c, event);
    } while (XEventsQueued(c.display, QueuedAlready) > 0);
}

// A small start: most queues never hold more than a few messages.
constexpr unsigned initialPostedCapacity = 64;

// Made on the thread's first call that needs a queue, so a thread that never
// uses one pays a pointer. The queue goes with its thread unless a window of
// the thread still points to it; such a window keeps a queue nobody reads.
struct QueueOwner {
    ThreadQueue* queue = nullptr;

    ~QueueOwner()
    {
        windows.withLock([this] {
            bool used = false;
            windows.forEach([&](const WindowData& window) { used = used || window.queue == queue; });
            if (!used)
                delete queue;
        });
    }
};
thread_local QueueOwner queueOfThread;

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

ThreadQueue& currentQueue()
{
    if (!queueOfThread.queue)
        queueOfThread.queue = new ThreadQueue;
    return *queueOfThread.queue;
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

BOOL WINAPI PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    if (!msg) {
        setError(ERROR_NOACCESS);
        return FALSE;
    }
    ThreadQueue& queue = currentQueue();
    const bool removing = (remove & PM_REMOVE) != 0;
    if (takeQueued(queue, msg, window, filterMin, filterMax, removing))
        return TRUE;
    // One XPending per empty pass: it reads what the server has sent without
    // waiting for anything.
    Connection* c = existingConnection();
    if (c && XPending(c->display) > 0) {
        readEvents(*c);
        if (takeQueued(queue, msg, window, filterMin, filterMax, removing))
            return TRUE;
    }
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
    WindowData* window = windowForCall(msg->hwnd);
    if (!window)
        return 0;
    return sendToProc(*window, msg->message, msg->wParam, msg->lParam);
}
