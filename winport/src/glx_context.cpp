// GL on GLX: the drawable over a window's client area, contexts, making them
// current, and presenting.
#include "x11_platform.h"

#include <cstdio>

namespace winport {

// X keeps sizes and positions in 16 bits, up to 32767, but llvmpipe draws on
// at most GL_MAX_VIEWPORT_DIMS, 16384 (the least texture size of GL 4.1 on):
// a wider drawable shows a smaller picture, and presenting one of 32767 × 32767
// overflows Xlib's request. 16384 × 16384 presents (about 2 GB, a second).
int backend::largestClientSize() { return 16384; }

// The top-level X window keeps its visual; the client area becomes a child
// window of the format's visual, which GL draws on.
bool backend::createDrawable(BackendWindow& window, int format, int width, int height, bool onScreen)
{
    Connection& c = openConnection();
    const XVisualInfo& visual = visualOf(format);
    XErrorTrap trap(c.display);
    const Colormap colormap = XCreateColormap(c.display, c.root, visual.visual, AllocNone);
    XSetWindowAttributes attributes = {};
    unsigned long mask = CWColormap | CWBorderPixel | CWEventMask;
    attributes.colormap = colormap;
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask;
    if (window.backgroundGrey >= 0) {
        attributes.background_pixel = pixelForGrey(visual.visual, visual.depth, window.backgroundGrey);
        mask |= CWBackPixel;
    }
    const ::Window glWindow = XCreateWindow(c.display, window.xWindow, 0, 0, atLeastOne(width), atLeastOne(height), 0,
                                            visual.depth, InputOutput, visual.visual, mask, &attributes);
    XMapWindow(c.display, glWindow);
    const GLXWindow glDrawable = glWindow ? glXCreateWindow(c.display, configOf(format), glWindow, nullptr) : 0;
    if (trap.failed() || !glDrawable) {
        // The window may have gone with its X window, destroyed by another client.
        std::fprintf(stderr, "winport: X display %s refused the GL window: %s\n", displayNameForMessages(),
                     trap.failed() ? trap.firstError() : "no GLX window");
        if (glDrawable)
            glXDestroyWindow(c.display, glDrawable);
        if (glWindow)
            XDestroyWindow(c.display, glWindow);
        XFreeColormap(c.display, colormap);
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
        XResizeWindow(connectedDisplay(), window.glWindow, atLeastOne(width), atLeastOne(height));
}

// GLX contexts are made for a format and may draw on any window of it.
BackendContext* backend::createContext(BackendWindow&, int format)
{
    Display* display = connectedDisplay();
    XErrorTrap trap(display);
    const bool rgba = describedFormat(format).description.iPixelType == PFD_TYPE_RGBA;
    const int renderType = rgba ? GLX_RGBA_TYPE : GLX_COLOR_INDEX_TYPE;
    const GLXContext glx = glXCreateNewContext(display, configOf(format), renderType, nullptr, True);
    if (trap.failed() || !glx) {
        if (glx)
            glXDestroyContext(display, glx);
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "winport: X display %s gives no GL context for pixel format %d\n",
                         displayNameForMessages(), format + 1);
        told = true;
        return nullptr;
    }
    return new BackendContext{glx};
}

void backend::deleteContext(BackendContext* context)
{
    glXDestroyContext(connectedDisplay(), context->context);
    delete context;
}

bool backend::makeCurrent(BackendWindow& window, BackendContext& context)
{
    Display* display = connectedDisplay();
    XErrorTrap trap(display);
    const Bool made = glXMakeContextCurrent(display, window.glDrawable, window.glDrawable, context.context);
    return !trap.failed() && made;
}

void backend::releaseCurrent() { glXMakeContextCurrent(connectedDisplay(), None, None, nullptr); }

void backend::swapBuffers(BackendWindow& window) { glXSwapBuffers(connectedDisplay(), window.glDrawable); }

}  // namespace winport
