// GL on GLX: the drawable over a window's client area, contexts, making them
// current, and presenting.
#include "glx_platform.h"

#include "read_back.h"

#include <optional>

namespace winport {

namespace {

// Whether a trapped error says that another client destroyed one of the
// window's X resources, which the window system tells no other way in time.
bool destroyedByAnother(XErrorTrap& trap, const X11Window& window)
{
    const XID gone = trap.firstResource();
    return trap.failed() && gone && (gone == window.xWindow || gone == window.glWindow || gone == window.glDrawable);
}

void tellDestroyed() { report("another client of X display %s destroyed the window", displayNameForMessages()); }

}  // namespace

// The top-level X window keeps its visual; the client area becomes a child
// window of the format's visual, which GL draws on.
bool glx::createDrawable(BackendWindow& base, int format, int width, int height, bool onScreen)
{
    X11Window& window = x11Window(base);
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
            report("X display %s refused the GL window: %s", displayNameForMessages(),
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

void glx::fitDrawable(BackendWindow& base, int width, int height)
{
    X11Window& window = x11Window(base);
    if (window.glWindow)
        XResizeWindow(window.connection->display, window.glWindow, atLeastOne(width), atLeastOne(height));
}

// GLX contexts are made for a format and may draw on any window of it on
// the same connection.
void glx::destroyDrawable(BackendWindow& base, bool releaseContext)
{
    X11Window& window = x11Window(base);
    Connection& c = *window.connection;
    // Of a window another client destroyed, the GLX window may be gone too:
    // what fails here is only the server saying so.
    std::optional<XErrorTrap> trap;
    if (window.xWindowGone || window.glWindowGone)
        trap.emplace(c.display);
    if (releaseContext)
        releaseCurrent();
    if (window.glDrawable)
        glXDestroyWindow(c.display, window.glDrawable);
    if (window.glColormap)
        XFreeColormap(c.display, window.glColormap);
    window.glDrawable = 0;
    window.glColormap = 0;
}

BackendContext* glx::createContext(BackendWindow& base, int format)
{
    X11Window& window = x11Window(base);
    Connection& c = *window.connection;
    XErrorTrap trap(c.display);
    const bool rgba = describedFormat(base, format).description.iPixelType == PFD_TYPE_RGBA;
    const int renderType = rgba ? GLX_RGBA_TYPE : GLX_COLOR_INDEX_TYPE;
    GLXContext glx = nullptr;
    {
        std::lock_guard<std::mutex> hold(glxSetUpLock());
        const LossGuard guard(c);
        glx = glXCreateNewContext(c.display, configOf(c, format), renderType, nullptr, True);
    }
    if (trap.failed() || !glx) {
        if (glx)
            glXDestroyContext(c.display, glx);
        reportOnce(Once::NoGlContext, "X display %s gives no GL context for pixel format %d", displayNameForMessages(),
                   format + 1);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(windowsLock());
        ++c.contexts;
    }
    auto* made = new GlxContext{};
    made->context = glx;
    made->connection = &c;
    return made;
}

void glx::deleteContext(BackendContext* base)
{
    auto* context = static_cast<GlxContext*>(base);
    Connection& c = *context->connection;
    glXDestroyContext(c.display, context->context);
    delete context;
    {
        std::lock_guard<std::mutex> hold(windowsLock());
        --c.contexts;
    }
    closeIfUnused(c);
}

bool glx::makeCurrent(BackendWindow& base, BackendContext& current)
{
    X11Window& window = x11Window(base);
    auto& context = static_cast<GlxContext&>(current);
    // A GLX context draws only on drawables of its own connection.
    if (context.connection != window.connection) {
        reportOnce(Once::ForeignContext, "a GL context made for another thread's windows cannot draw on this one");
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
        report("X display %s refused to make the GL context current: %s", displayNameForMessages(),
               trap.failed() ? trap.firstError() : "glXMakeContextCurrent failed");
    return false;
}

// The display of whatever is current on this thread: several connections
// may have contexts.
void glx::releaseCurrent()
{
    if (Display* display = glXGetCurrentDisplay())
        glXMakeContextCurrent(display, None, None, nullptr);
}

void glx::swapBuffers(BackendWindow& base)
{
    X11Window& window = x11Window(base);
    glXSwapBuffers(window.connection->display, window.glDrawable);
}

extern const GlApi glxGl = {
    glx::formatCount,     glx::describedFormat, glx::formatCandidates, glx::createDrawable, glx::fitDrawable,
    glx::destroyDrawable, glx::createContext,   glx::deleteContext,    glx::makeCurrent,    glx::releaseCurrent,
    glx::swapBuffers,     checkFrameFolder,     writeBackBuffer,
};

}  // namespace winport
