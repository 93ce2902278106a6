// The yardstick for talo_demo's frame rate: a bare Xlib + GLX loop of our own
// that draws the demo's scene with the demo's own frame (and no other code
// of ours: not the shell, not the layer), in a window of the same client
// size, polling X the way the shell's loop does. The size comes from
// TALO_CLIENT_SIZE, WIDTHxHEIGHT, as bench/client_size prints the layer's.
#include "demo_frame.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

int fail(const char* reason)
{
    std::fprintf(stderr, "frame_rate_bare: %s\n", reason);
    return 1;
}

}  // namespace

int main()
{
    int clientWidth = 0;
    int clientHeight = 0;
    if (!talo::bench::clientSizeFromEnvironment(clientWidth, clientHeight))
        return fail("TALO_CLIENT_SIZE must be WIDTHxHEIGHT, the demo's client size (bench/client_size prints it)");

    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return fail("cannot open the X display");
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);

    // The format the layer picks for the demo's request: RGBA 8/8/8/8, depth
    // 24, stencil 8 and no accumulation buffer (glXChooseFBConfig puts
    // configs with one first).
    const int wanted[] = {GLX_X_RENDERABLE,
                          True,
                          GLX_DRAWABLE_TYPE,
                          GLX_WINDOW_BIT,
                          GLX_RENDER_TYPE,
                          GLX_RGBA_BIT,
                          GLX_DOUBLEBUFFER,
                          True,
                          GLX_RED_SIZE,
                          8,
                          GLX_GREEN_SIZE,
                          8,
                          GLX_BLUE_SIZE,
                          8,
                          GLX_ALPHA_SIZE,
                          8,
                          GLX_DEPTH_SIZE,
                          24,
                          GLX_STENCIL_SIZE,
                          8,
                          None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, wanted, &count);
    GLXFBConfig config = nullptr;
    for (int i = 0; i < count && !config; ++i) {
        int accumulation = -1;
        glXGetFBConfigAttrib(display, configs[i], GLX_ACCUM_RED_SIZE, &accumulation);
        if (accumulation == 0)
            config = configs[i];
    }
    if (configs)
        XFree(configs);
    if (!config)
        return fail("no double-buffered RGBA8 GLX config without accumulation buffer");
    XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
    if (!visual)
        return fail("the GLX config has no visual");

    XSetWindowAttributes attributes{};
    attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
    attributes.event_mask = StructureNotifyMask | ExposureMask;
    const Window window = XCreateWindow(display, root, 0, 0, clientWidth, clientHeight, 0, visual->depth, InputOutput,
                                        visual->visual, CWColormap | CWEventMask, &attributes);
    XFree(visual);
    XStoreName(display, window, "frame_rate_bare");
    XMapWindow(display, window);

    const GLXContext context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
    const GLXWindow drawable = glXCreateWindow(display, config, window, nullptr);
    if (!context || !glXMakeContextCurrent(display, drawable, drawable, context))
        return fail("cannot make a GLX context current");

    talo::bench::Demo demo;
    demo.setUpGl(clientWidth, clientHeight);
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        demo.drawFrame();
        glXSwapBuffers(display, drawable);
    }
}
