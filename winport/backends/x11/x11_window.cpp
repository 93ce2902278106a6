// Windows as X windows: made, shown, hidden, resized, erased and destroyed.
#include "x11_platform.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unistd.h>

namespace winport {

namespace {

void setTextProperty(Connection& c, ::Window xWindow, Atom property, Atom type, const std::string& text)
{
    XChangeProperty(c.display, xWindow, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

// What a window manager and our test client look for: name, class, owner, close protocol.
void setTopLevelProperties(Connection& c, ::Window xWindow, const WindowRequest& request)
{
    setTextProperty(c, xWindow, XA_WM_NAME, c.UTF8_STRING, request.title);
    setTextProperty(c, xWindow, c._NET_WM_NAME, c.UTF8_STRING, request.title);
    const std::string className = request.className;
    setTextProperty(c, xWindow, XA_WM_CLASS, XA_STRING, className + '\0' + className + '\0');

    char host[256] = {};
    gethostname(host, sizeof host - 1);
    setTextProperty(c, xWindow, XA_WM_CLIENT_MACHINE, XA_STRING, host);
    const long pid = getpid();
    XChangeProperty(c.display, xWindow, c._NET_WM_PID, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom protocols[] = {c.WM_DELETE_WINDOW};
    XSetWMProtocols(c.display, xWindow, protocols, 1);

    XSizeHints hints = {};
    hints.flags = PSize | (request.placed ? PPosition : 0);
    hints.x = request.clientOrigin.x;
    hints.y = request.clientOrigin.y;
    hints.width = request.clientWidth;
    hints.height = request.clientHeight;
    XSetWMNormalHints(c.display, xWindow, &hints);
}

}  // namespace

X11Window* windowOfX(Connection& c, ::Window xWindow)
{
    std::lock_guard<std::mutex> hold(windowsLock());
    for (X11Window* window : c.windows)
        if (window->xWindow == xWindow || (window->glWindow && window->glWindow == xWindow))
            return window;
    return nullptr;
}

bool isWindowResource(const std::vector<X11Window*>& windows, XID resource)
{
    for (const X11Window* window : windows)
        if (resource == window->xWindow || (window->glWindow && resource == window->glWindow))
            return true;
    return false;
}

BackendWindow* x11::createWindow(const WindowRequest& request)
{
    Connection& c = openConnection();
    XSetWindowAttributes attributes = {};
    unsigned long mask = CWEventMask;
    attributes.event_mask = StructureNotifyMask | ExposureMask | PropertyChangeMask;
    if (request.backgroundGrey >= 0) {
        attributes.background_pixel = pixelForGrey(DefaultVisual(c.display, c.screen),
                                                   DefaultDepth(c.display, c.screen), request.backgroundGrey);
        mask |= CWBackPixel;
    }
    if (request.arrowCursor) {
        attributes.cursor = c.arrowCursor;
        mask |= CWCursor;
    }
    XErrorTrap trap(c.display);
    const ::Window xWindow = XCreateWindow(c.display, c.root, request.clientOrigin.x, request.clientOrigin.y,
                                           atLeastOne(request.clientWidth), atLeastOne(request.clientHeight), 0,
                                           CopyFromParent, InputOutput, CopyFromParent, mask, &attributes);
    if (xWindow)
        setTopLevelProperties(c, xWindow, request);
    if (trap.failed() || !xWindow) {
        report("X display %s refused the window: %s", displayNameForMessages(),
               xWindow ? trap.firstError() : "no X window");
        return nullptr;
    }
    auto* window = new X11Window{};
    window->handle = request.handle;
    window->connection = &c;
    window->backgroundGrey = request.backgroundGrey;
    window->xWindow = xWindow;
    X11Connections::use(c);
    std::lock_guard<std::mutex> hold(windowsLock());
    c.windows.push_back(window);
    return window;
}

// The GL API has destroyed what it made on the window, and closed its GL window, first.
void x11::destroyWindow(BackendWindow& base)
{
    X11Window& window = x11Window(base);
    Connection& c = *window.connection;
    // Of a window the server has destroyed, what fails here is only the
    // server saying so.
    std::optional<XErrorTrap> trap;
    if (window.xWindowGone || window.glWindowGone)
        trap.emplace(c.display);
    if (!window.xWindowGone)
        XDestroyWindow(c.display, window.xWindow);
    // Gone for every client once DestroyWindow returns, as on Windows: a
    // flush alone leaves the server free to answer another client first.
    XSync(c.display, False);
    trap.reset();
    {
        std::lock_guard<std::mutex> hold(windowsLock());
        c.windows.erase(std::find(c.windows.begin(), c.windows.end(), &window));
    }
    delete &window;
    X11Connections::release(c);
}

void x11::resizeWindow(BackendWindow& base, int width, int height)
{
    X11Window& window = x11Window(base);
    XResizeWindow(window.connection->display, window.xWindow, atLeastOne(width), atLeastOne(height));
    fitGlWindow(window, width, height);
}

void fitGlWindow(const X11Window& window, int width, int height)
{
    if (window.glWindow)
        XResizeWindow(window.connection->display, window.glWindow, atLeastOne(width), atLeastOne(height));
}

// The top-level X window keeps its visual; the client area becomes a child
// window of the GL format's visual, which GL draws on.
NativeWindow x11::openGlWindow(BackendWindow& base, unsigned long visualId, int width, int height, bool onScreen)
{
    X11Window& window = x11Window(base);
    Connection& c = *window.connection;
    XVisualInfo wanted = {};
    wanted.visualid = visualId;
    wanted.screen = c.screen;
    int count = 0;
    XVisualInfo* visual = XGetVisualInfo(c.display, VisualIDMask | VisualScreenMask, &wanted, &count);
    if (!visual) {
        report("X display %s has no visual 0x%lx for the GL window", displayNameForMessages(), visualId);
        return {};
    }
    XErrorTrap trap(c.display);
    const Colormap colormap = XCreateColormap(c.display, c.root, visual->visual, AllocNone);
    XSetWindowAttributes attributes = {};
    unsigned long mask = CWColormap | CWBorderPixel | CWEventMask;
    attributes.colormap = colormap;
    attributes.border_pixel = 0;
    // StructureNotify for its DestroyNotify, should another client destroy it.
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    if (window.backgroundGrey >= 0) {
        attributes.background_pixel = pixelForGrey(visual->visual, visual->depth, window.backgroundGrey);
        mask |= CWBackPixel;
    }
    const ::Window glWindow =
        XCreateWindow(c.display, window.xWindow, 0, 0, atLeastOne(width), atLeastOne(height), 0,
                      visual->depth, InputOutput, visual->visual, mask, &attributes);
    XFree(visual);
    XMapWindow(c.display, glWindow);
    if (trap.failed() || !glWindow) {
        if (trap.firstResource() == window.xWindow)
            report("another client of X display %s destroyed the window", displayNameForMessages());
        else
            report("X display %s refused the GL window: %s", displayNameForMessages(),
                   trap.failed() ? trap.firstError() : "no X window");
        XErrorTrap cleanup(c.display);
        if (glWindow)
            XDestroyWindow(c.display, glWindow);
        XFreeColormap(c.display, colormap);
        cleanup.failed();
        return {};
    }
    {
        std::lock_guard<std::mutex> hold(windowsLock());
        window.glWindow = glWindow;
    }
    window.glColormap = colormap;
    // Mapping the child exposes what is already invalid.
    if (onScreen)
        dropExposuresSoFar(c.display, glWindow, 0);
    return {glWindow, visualId};
}

// The child goes with the top-level window; its colormap here. Of a window
// another client destroyed, what fails is only the server saying so.
void x11::closeGlWindow(BackendWindow& base)
{
    X11Window& window = x11Window(base);
    std::optional<XErrorTrap> trap;
    if (window.xWindowGone || window.glWindowGone)
        trap.emplace(window.connection->display);
    if (window.glColormap)
        XFreeColormap(window.connection->display, window.glColormap);
    window.glColormap = 0;
}

void x11::showWindow(BackendWindow& base)
{
    X11Window& window = x11Window(base);
    window.mapExposuresPending = true;
    XMapWindow(window.connection->display, window.xWindow);
}

void dropExposuresSoFar(Display* display, ::Window first, ::Window second)
{
    XSync(display, False);
    XEvent event;
    for (::Window xWindow : {first, second})
        while (xWindow && XCheckTypedWindowEvent(display, xWindow, Expose, &event)) {
        }
}

void x11::hideWindow(BackendWindow& base)
{
    X11Window& window = x11Window(base);
    XUnmapWindow(window.connection->display, window.xWindow);
}

// Both X windows have the class brush as their background.
void x11::erase(BackendWindow& base)
{
    X11Window& window = x11Window(base);
    XClearArea(window.connection->display, window.glWindow ? window.glWindow : window.xWindow, 0, 0, 0, 0, False);
}

}  // namespace winport
