// The thread's message queue, sent messages, and the X events read into it.
#include "internal.h"

#include <X11/Xatom.h>

#include <ctime>

namespace winport {

namespace {

bool passes(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
    // (HWND)-1 asks for thread messages only.
    const bool windowMatches = !window || (window == reinterpret_cast<HWND>(-1) ? !msg.hwnd : msg.hwnd == window);
    const bool rangeMatches = (filterMin == 0 && filterMax == 0) || (msg.message >= filterMin && msg.message <= filterMax);
    return windowMatches && rangeMatches;
}

bool takeFrom(MessageRing& ring, MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    const int index = ring.findFirst(window, filterMin, filterMax);
    if (index < 0)
        return false;
    *msg = ring.at(static_cast<unsigned>(index));
    if (remove)
        ring.removeAt(static_cast<unsigned>(index));
    return true;
}

// Posted messages first, then WM_QUIT once nothing is posted, then what the
// window manager asked for.
bool takeQueued(ThreadQueue& queue, MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    if (takeFrom(queue.posted, msg, window, filterMin, filterMax, remove))
        return true;
    if (queue.quitPosted) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, messageTime(), {0, 0}};
        if (remove)
            queue.quitPosted = false;
        return true;
    }
    return takeFrom(queue.input, msg, window, filterMin, filterMax, remove);
}

bool takePaint(ThreadQueue& queue, MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    bool found = false;
    windows.forEach([&](WindowData& candidate) {
        if (found || candidate.queue != &queue || !candidate.updatePending)
            return;
        const MSG paint = {handleOf(&candidate), WM_PAINT, 0, 0, messageTime(), {0, 0}};
        if (passes(paint, window, filterMin, filterMax)) {
            *msg = paint;
            found = true;
        }
    });
    return found;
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
        if (event.xproperty.atom == c.wmState && event.xproperty.state == PropertyNewValue) {
            long state = -1;
            forEachItem(c.display, window->xWindow, c.wmState, c.wmState, [&](unsigned long item, unsigned long index) {
                if (index == 0)
                    state = static_cast<long>(item);
            });
            if (state == iconicState || state == normalState)
                setIconic(*window, state == iconicState);
        } else if (event.xproperty.atom == c.netWmState) {
            bool hidden = false;
            forEachItem(c.display, window->xWindow, c.netWmState, XA_ATOM,
                        [&](unsigned long atom, unsigned long) { hidden = hidden || atom == c.netWmStateHidden; });
            setIconic(*window, hidden);
        }
        return;
    case ClientMessage:
        // The close button: Windows queues WM_SYSCOMMAND with SC_CLOSE for it.
        if (event.xclient.message_type == c.wmProtocols && event.xclient.format == 32 &&
            static_cast<Atom>(event.xclient.data.l[0]) == c.wmDeleteWindow)
            postInput(*window, WM_SYSCOMMAND, SC_CLOSE, 0);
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

}  // namespace

bool MessageRing::push(const MSG& msg)
{
    if (count == capacity)
        return false;
    messages[(head + count) % capacity] = msg;
    ++count;
    return true;
}

int MessageRing::findFirst(HWND window, UINT filterMin, UINT filterMax) const
{
    for (unsigned i = 0; i < count; ++i)
        if (passes(at(i), window, filterMin, filterMax))
            return static_cast<int>(i);
    return -1;
}

void MessageRing::removeAt(unsigned index)
{
    if (index == 0) {
        head = (head + 1) % capacity;
    } else {
        for (unsigned i = index; i + 1 < count; ++i)
            messages[(head + i) % capacity] = messages[(head + i + 1) % capacity];
    }
    --count;
}

void MessageRing::removeWindow(HWND window)
{
    unsigned kept = 0;
    for (unsigned i = 0; i < count; ++i) {
        const MSG msg = at(i);
        if (msg.hwnd != window)
            messages[(head + kept++) % capacity] = msg;
    }
    count = kept;
}

ThreadQueue& currentQueue()
{
    thread_local ThreadQueue queue;
    return queue;
}

void postInput(WindowData& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    window.queue->input.push(MSG{handleOf(&window), message, wParam, lParam, messageTime(), {0, 0}});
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
    WindowData* window = liveWindow(handle);
    if (!window)
        return 0;
    return send(*window, message, wParam, lParam);
}

BOOL WINAPI PostMessageW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    ThreadQueue* queue = &currentQueue();
    if (handle) {
        WindowData* window = liveWindow(handle);
        if (!window)
            return FALSE;
        queue = window->queue;
    }
    if (!queue->posted.push(MSG{handle, message, wParam, lParam, messageTime(), {0, 0}})) {
        setError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    return TRUE;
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
    WindowData* window = liveWindow(msg->hwnd);
    if (!window)
        return 0;
    return send(*window, msg->message, msg->wParam, msg->lParam);
}
