// GL on GLX: the drawable over a window's client area, contexts, making them
// current, and presenting.
#include "x11_platform.h"

#include <atomic>
#include <cstdio>

namespace winport {

namespace {

// Whether a trapped error says that another client destroyed one of the
// window's X resources, which the window system tells no other way in time.
bool destroyedByAnother(XErrorTrap& trap, const BackendWindow& window)
{
    const XID gone = trap.firstResource();
    return trap.failed() && gone && (gone == window.xWindow || gone == window.glWindow || gone == window.glDrawable);
}

void tellDestroyed()
{
    std::fprintf(stderr, "winport: another client of X display %s destroyed the window\n",
                 displayNameForMessages());
}

}  // namespace

// X keeps sizes and positions in 16 bits, up to 32767, but llvmpipe draws on
// at most GL_MAX_VIEWPORT_DIMS, 16384 (the least texture size of GL 4.1 on):
// a wider drawable shows a smaller picture, and presenting one of 32767 × 32767
// overflows Xlib's request. 16384 × 16384 presents (about 2 GB, a second).
int backend::largestClientSize() { return 16384; }

// The top-level X window keeps its visual; the client area becomes a child
// window of the format's visual, which GL draws on.
bool backend::createDrawable(BackendWindow& window, int format, int width, int height, bool onScreen)
{
    Connection& c = *window.connection;
    const XVisualInfo& visual = visualOf(c, format);
    XErrorTrap trap(c.display);
    const Colormap colormap = XCreateColormap(c.display, c.root, visual.visual, AllocNone);
    XSetWindowAttributes attributes = {};
    unsigned long mask = CWColormap | CWBorderPixel | CWEventMask;
    attributes.colormap = colormap;
    attributes.border_pixel = 0;
    // StructureNotify for its DestroyNotify, should another client destroy it.
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    if (window.backgroundGrey >= 0) {
        attributes.background_pixel = pixelForGrey(visual.visual, visual.depth, window.backgroundGrey);
        mask |= CWBackPixel;
    }
    const ::Window glWindow = XCreateWindow(c.display, window.xWindow, 0, 0, atLeastOne(width), atLeastOne(height), 0,
                                            visual.depth, InputOutput, visual.visual, mask, &attributes);
    XMapWindow(c.display, glWindow);
    const GLXWindow glDrawable = glWindow ? glXCreateWindow(c.display, configOf(c, format), glWindow, nullptr) : 0;
    if (trap.failed() || !glDrawable) {
        if (destroyedByAnother(trap, window))
            tellDestroyed();
        else
            std::fprintf(stderr, "winport: X display %s refused the GL window: %s\n", displayNameForMessages(),
                         trap.failed() ? trap.firstError() : "no GLX window");
        XErrorTrap cleanup(c.display);
        if (glDrawable)
            glXDestroyWindow(c.display, glDrawable);
        if (glWindow)
            XDestroyWindow(c.display, glWindow);
        XFreeColormap(c.display, colormap);
        cleanup.failed();
        return false;
    }
    window.glWindow = glWindow;
    window.glDrawable = glDrawable;
    window.glColormap = colormap;
    // Mapping the child exposes what is already invalid.
    if (onScreen)
        dropExposuresSoFar(c.display, glWindow, 0);
    return true;
}

void backend::fitDrawable(BackendWindow& window, int width, int height)
{
    if (window.glWindow)
        XResizeWindow(window.connection->display, window.glWindow, atLeastOne(width), atLeastOne(height));
}

// GLX contexts are made for a format and may draw on any window of it on
// the same connection.
BackendContext* backend::createContext(BackendWindow& window, int format)
{
    Connection& c = *window.connection;
    XErrorTrap trap(c.display);
    const bool rgba = describedFormat(window, format).description.iPixelType == PFD_TYPE_RGBA;
    const int renderType = rgba ? GLX_RGBA_TYPE : GLX_COLOR_INDEX_TYPE;
    GLXContext glx = nullptr;
    {
        std::lock_guard<std::mutex> hold(glxSetUpLock());
        glx = glXCreateNewContext(c.display, configOf(c, format), renderType, nullptr, True);
    }
    if (trap.failed() || !glx) {
        if (glx)
            glXDestroyContext(c.display, glx);
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            std::fprintf(stderr, "winport: X display %s gives no GL context for pixel format %d\n",
                         displayNameForMessages(), format + 1);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(windowsLock());
        ++c.contexts;
    }
    return new BackendContext{glx, &c};
}

void backend::deleteContext(BackendContext* context)
{
    Connection& c = *context->connection;
    glXDestroyContext(c.display, context->context);
    delete context;
    {
        std::lock_guard<std::mutex> hold(windowsLock());
        --c.contexts;
    }
    closeIfUnused(c);
}

bool backend::makeCurrent(BackendWindow& window, BackendContext& context)
{
    // A GLX context draws only on drawables of its own connection.
    if (context.connection != window.connection) {
        std::fprintf(stderr, "winport: a GL context made for another thread's windows cannot draw on this one\n");
        return false;
    }
    Display* display = window.connection->display;
    XErrorTrap trap(display);
    const Bool made = glXMakeContextCurrent(display, window.glDrawable, window.glDrawable, context.context);
    if (!trap.failed() && made)
        return true;
    if (destroyedByAnother(trap, window))
        tellDestroyed();
    else
        std::fprintf(stderr, "winport: X display %s refused to make the GL context current: %s\n",
                     displayNameForMessages(), trap.failed() ? trap.firstError() : "glXMakeContextCurrent failed");
    return false;
}

// The display of whatever is current on this thread: several connections
// may have contexts.
void backend::releaseCurrent()
{
    if (Display* display = glXGetCurrentDisplay())
        glXMakeContextCurrent(display, None, None, nullptr);
}

void backend::swapBuffers(BackendWindow& window) { glXSwapBuffers(window.connection->display, window.glDrawable); }

}  // namespace winport
