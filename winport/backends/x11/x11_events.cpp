// The X events of our windows, read into the core's notifications.
#include "x11_platform.h"

#include <X11/Xatom.h>

namespace winport {

namespace {

// Calls visit with each 32-bit item of a window property of the given type.
template <typename Visit>
void forEachItem(Display* display, ::Window xWindow, Atom property, Atom type, Visit visit)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, xWindow, property, 0, 64, False, type, &actualType, &format, &count, &remaining,
                           &data) == Success &&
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

// A notification may end the window: nothing of it is touched after one.
void handleEvent(Connection& c, const XEvent& event)
{
    X11Window* window = windowOfX(c, event.xany.window);
    if (!window)
        return;
    const HWND handle = window->handle;
    const bool onTop = event.xany.window == window->xWindow;
    switch (event.type) {
    case Expose: {
        const RECT exposed = {event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                              event.xexpose.y + event.xexpose.height};
        notifyExposed(handle, exposed);
        return;
    }
    case ConfigureNotify:
        if (onTop) {
            fitGlWindow(*window, event.xconfigure.width, event.xconfigure.height);
            notifyResized(handle, event.xconfigure.width, event.xconfigure.height);
        }
        return;
    case UnmapNotify:
        // Unmapped by someone else while we show it: the window manager iconified it.
        if (onTop)
            notifyHidden(handle);
        return;
    case DestroyNotify:
        // Another client's doing: ours go after the window has left the
        // table. Without the GL child the window can show nothing more.
        if (onTop)
            window->xWindowGone = true;
        else
            window->glWindowGone = true;
        notifyDestroyed(handle);
        return;
    case MapNotify:
        if (!onTop)
            return;
        if (window->mapExposuresPending) {
            window->mapExposuresPending = false;
            dropExposuresSoFar(c.display, window->xWindow, window->glWindow);
        }
        notifyIconic(handle, false);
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
                notifyIconic(handle, state == iconicState);
        } else if (event.xproperty.atom == c._NET_WM_STATE) {
            bool hidden = false;
            forEachItem(c.display, window->xWindow, c._NET_WM_STATE, XA_ATOM,
                        [&](unsigned long atom, unsigned long) { hidden = hidden || atom == c._NET_WM_STATE_HIDDEN; });
            notifyIconic(handle, hidden);
        }
        return;
    case ClientMessage:
        // The close button: Windows queues WM_SYSCOMMAND with SC_CLOSE for it.
        if (event.xclient.message_type == c.WM_PROTOCOLS && event.xclient.format == 32 &&
            static_cast<Atom>(event.xclient.data.l[0]) == c.WM_DELETE_WINDOW)
            notifyCloseRequested(handle);
        return;
    default:
        return;
    }
}

}  // namespace

// The calling thread's windows only, from its own connection. One XPending
// per empty pass: it reads what the server has sent without waiting.
bool x11::readEvents()
{
    Connection* c = existingConnection();
    if (!c || XPending(c->display) <= 0)
        return false;
    do {
        XEvent event;
        XNextEvent(c->display, &event);
        handleEvent(*c, event);
    } while (XEventsQueued(c->display, QueuedAlready) > 0);
    return true;
}

}  // namespace winport
