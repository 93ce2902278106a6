// The yardstick for talo_demo on Wayland: a bare Wayland + EGL + xdg-shell
// loop of our own drawing the demo's scene with the demo's own frame (and no
// other code of ours), in a window of the client size TALO_CLIENT_SIZE gives, reading the compositor's events without
// waiting for them as the shell's loop does.
//
//   frame_rate_bare_wayland [--frames N] [--swap-interval I] [--frame-callbacks] [--libdecor]
// --frames N: ends with status 0 once N frames are drawn and the compositor
// has shown the last, printing "presented N"; else it runs until closed.
// Swap interval 0 by default: like the X yardstick on Xvfb, the frame rate
// is the drawing's, not the output's. --frame-callbacks paces the presents
// as the layer's Wayland backend does, with swap interval 0: each waits for
// the frame callback of the one before, asked for before its swap.
// --libdecor frames the window with libdecor's title bar, loaded at run time
// as the layer loads it where the compositor draws no frame; without it the
// window has none. It prints "configure W H" for each new
// size the compositor gives and "close" when asked to close, then ends.
#include "demo_frame.h"
#include "xdg-shell-client-protocol.h"

#include <GL/gl.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include <dlfcn.h>
#include <libdecor.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

int fail(const char* reason, const char* detail = nullptr)
{
    std::fprintf(stderr, "frame_rate_bare_wayland: %s%s%s\n", reason, detail ? ": " : "", detail ? detail : "");
    return 1;
}

struct Window {
    wl_compositor* compositor = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_surface* surface = nullptr;
    // The size of the last toplevel configure, applied at its xdg_surface configure.
    int pendingWidth = 0;
    int pendingHeight = 0;
    int width = 0;
    int height = 0;
    bool configured = false;
    bool resized = false;
    bool closed = false;
    bool shown = false;
};

void ping(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener shellListener = {ping};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    Window& window = *static_cast<Window*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !window.compositor) {
        window.compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !window.shell) {
        window.shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(window.shell, &shellListener, nullptr);
    }
}
void globalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {global, globalRemoved};

// A configured size of 0 leaves the client's own.
void applySize(Window& window, int width, int height)
{
    window.configured = true;
    if (width > 0 && height > 0 && (width != window.width || height != window.height)) {
        window.width = width;
        window.height = height;
        window.resized = true;
        std::printf("configure %d %d\n", window.width, window.height);
        std::fflush(stdout);
    }
}

void surfaceConfigured(void* data, xdg_surface* surface, uint32_t serial)
{
    Window& window = *static_cast<Window*>(data);
    xdg_surface_ack_configure(surface, serial);
    applySize(window, window.pendingWidth, window.pendingHeight);
}
const xdg_surface_listener surfaceListener = {surfaceConfigured};

void toplevelConfigured(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*)
{
    Window& window = *static_cast<Window*>(data);
    window.pendingWidth = width;
    window.pendingHeight = height;
}
void toplevelClosed(void* data, xdg_toplevel*) { static_cast<Window*>(data)->closed = true; }
// Version 4 and 5 events, which version 1 does not get.
const xdg_toplevel_listener toplevelListener = {toplevelConfigured, toplevelClosed, nullptr, nullptr};

// The calls of libdecor the loop makes, found in the library it opens.
struct Decor {
    decltype(&libdecor_new) create = nullptr;
    decltype(&libdecor_unref) unref = nullptr;
    decltype(&libdecor_decorate) decorate = nullptr;
    decltype(&libdecor_frame_unref) frameUnref = nullptr;
    decltype(&libdecor_frame_set_title) setTitle = nullptr;
    decltype(&libdecor_frame_set_app_id) setAppId = nullptr;
    decltype(&libdecor_frame_map) map = nullptr;
    decltype(&libdecor_frame_commit) commit = nullptr;
    decltype(&libdecor_state_new) stateNew = nullptr;
    decltype(&libdecor_state_free) stateFree = nullptr;
    decltype(&libdecor_configuration_get_content_size) contentSize = nullptr;
};
Decor decor;

bool loadDecor()
{
    void* library = dlopen("libdecor-0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    bool all = true;
    auto load = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
        all = all && function;
    };
    load(decor.create, "libdecor_new");
    load(decor.unref, "libdecor_unref");
    load(decor.decorate, "libdecor_decorate");
    load(decor.frameUnref, "libdecor_frame_unref");
    load(decor.setTitle, "libdecor_frame_set_title");
    load(decor.setAppId, "libdecor_frame_set_app_id");
    load(decor.map, "libdecor_frame_map");
    load(decor.commit, "libdecor_frame_commit");
    load(decor.stateNew, "libdecor_state_new");
    load(decor.stateFree, "libdecor_state_free");
    load(decor.contentSize, "libdecor_configuration_get_content_size");
    return all;
}

void decorError(libdecor*, libdecor_error, const char* message) { std::exit(fail("libdecor", message)); }
libdecor_interface decorInterface = {decorError, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}};

void frameConfigured(libdecor_frame* frame, libdecor_configuration* configuration, void* data)
{
    Window& window = *static_cast<Window*>(data);
    int width = 0;
    int height = 0;
    if (!decor.contentSize(configuration, frame, &width, &height))
        width = height = 0;
    applySize(window, width, height);
    libdecor_state* state = decor.stateNew(window.width, window.height);
    decor.commit(frame, state, configuration);
    decor.stateFree(state);
}
void frameClosed(libdecor_frame*, void* data) { static_cast<Window*>(data)->closed = true; }
void frameCommit(libdecor_frame*, void* data) { wl_surface_commit(static_cast<Window*>(data)->surface); }
void popupDismissed(libdecor_frame*, const char*, void*) {}
libdecor_frame_interface frameInterface = {frameConfigured, frameClosed, frameCommit, popupDismissed, {}, {}, {},
                                           {}, {}, {}, {}, {}, {}, {}};

void frameShown(void* data, wl_callback* callback, uint32_t)
{
    static_cast<Window*>(data)->shown = true;
    wl_callback_destroy(callback);
}
const wl_callback_listener shownListener = {frameShown};

void paceShown(void* data, wl_callback* callback, uint32_t)
{
    *static_cast<wl_callback**>(data) = nullptr;
    wl_callback_destroy(callback);
}
const wl_callback_listener paceListener = {paceShown};

// Reads and dispatches what the compositor has sent, waiting up to
// timeoutMs for it; false when the connection is lost (errno says why).
bool pump(wl_display* display, int timeoutMs)
{
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0)
            return false;
    // A full buffer (EAGAIN) is sent later; any other failure is a lost
    // compositor, which wl_display_get_error may not record.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
    }
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    const int polled = poll(&ready, 1, timeoutMs);
    if (polled <= 0) {
        wl_display_cancel_read(display);
        return polled == 0 || errno == EINTR;
    }
    if (wl_display_read_events(display) < 0)
        return false;
    return wl_display_dispatch_pending(display) >= 0;
}

const char* lost(wl_display* display)
{
    const int error = wl_display_get_error(display);
    return std::strerror(error ? error : errno);
}

}  // namespace

// libdecor's context is left to the process's end, as the layer leaves it:
// freeing it ends its plugin's threads while LeakSanitizer's check at exit
// may be stopping them, which faults its tracer. Kept where the check finds it.
libdecor* keptToTheEnd = nullptr;

int main(int argc, char** argv)
{
    long frameLimit = 0;
    int swapInterval = 0;
    bool paced = false;
    bool framed = false;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            frameLimit = std::strtol(argv[++i], &end, 10);
            if (*end || frameLimit <= 0)
                return fail("--frames needs a whole number above 0");
        } else if (std::strcmp(argv[i], "--swap-interval") == 0 && i + 1 < argc) {
            swapInterval = static_cast<int>(std::strtol(argv[++i], &end, 10));
            if (*end || swapInterval < 0)
                return fail("--swap-interval needs a whole number of 0 or more");
        } else if (std::strcmp(argv[i], "--frame-callbacks") == 0) {
            paced = true;
        } else if (std::strcmp(argv[i], "--libdecor") == 0) {
            framed = true;
        } else {
            std::fprintf(stderr, "usage: frame_rate_bare_wayland [--frames N] [--swap-interval I] [--frame-callbacks] "
                                 "[--libdecor]\n");
            return 2;
        }
    }

    Window window;
    if (!talo::bench::clientSizeFromEnvironment(window.width, window.height))
        return fail("TALO_CLIENT_SIZE must be WIDTHxHEIGHT, the demo's client size (bench/client_size prints it)");

    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return fail("cannot connect to a Wayland compositor (WAYLAND_DISPLAY, XDG_RUNTIME_DIR)", std::strerror(errno));
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &window);
    if (wl_display_roundtrip(display) < 0)
        return fail("lost the compositor", lost(display));
    if (!window.compositor || !window.shell)
        return fail("the compositor offers no wl_compositor and xdg_wm_base");

    wl_surface* surface = wl_compositor_create_surface(window.compositor);
    window.surface = surface;
    xdg_surface* shellSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    libdecor* decorContext = nullptr;
    libdecor_frame* frame = nullptr;
    if (framed) {
        if (!loadDecor())
            return fail("cannot load libdecor-0.so.0", dlerror());
        decorContext = decor.create(display, &decorInterface);
        frame = decorContext ? decor.decorate(decorContext, surface, &frameInterface, &window) : nullptr;
        if (!frame)
            return fail("libdecor cannot decorate the window");
        decor.setTitle(frame, "frame_rate_bare_wayland");
        decor.setAppId(frame, "frame_rate_bare_wayland");
        decor.map(frame);
    } else {
        shellSurface = xdg_wm_base_get_xdg_surface(window.shell, surface);
        xdg_surface_add_listener(shellSurface, &surfaceListener, &window);
        toplevel = xdg_surface_get_toplevel(shellSurface);
        xdg_toplevel_add_listener(toplevel, &toplevelListener, &window);
        xdg_toplevel_set_title(toplevel, "frame_rate_bare_wayland");
        xdg_toplevel_set_app_id(toplevel, "frame_rate_bare_wayland");
        wl_surface_commit(surface);
    }
    while (!window.configured)
        if (wl_display_dispatch(display) < 0)
            return fail("lost the compositor", lost(display));
    window.resized = false;

    EGLDisplay egl = eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, display, nullptr);
    if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr))
        return fail("cannot initialise EGL on the Wayland display");
    if (!eglBindAPI(EGL_OPENGL_API))
        return fail("EGL has no desktop OpenGL");
    // The format the layer picks for the demo's request: RGBA 8/8/8/8,
    // depth 24, stencil 8.
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_WINDOW_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_ALPHA_SIZE,
                             8,
                             EGL_DEPTH_SIZE,
                             24,
                             EGL_STENCIL_SIZE,
                             8,
                             EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(egl, wanted, &config, 1, &count) || count < 1)
        return fail("no RGBA8 EGL config with depth 24 and stencil 8 for desktop OpenGL");
    wl_egl_window* native = wl_egl_window_create(surface, window.width, window.height);
    EGLSurface drawable = eglCreatePlatformWindowSurface(egl, config, native, nullptr);
    EGLContext context = eglCreateContext(egl, config, EGL_NO_CONTEXT, nullptr);
    if (!native || drawable == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !eglMakeCurrent(egl, drawable, drawable, context))
        return fail("cannot make an EGL context current on the window");
    eglSwapInterval(egl, swapInterval);

    talo::bench::Demo demo;
    demo.setUpGl(window.width, window.height);
    long frames = 0;
    wl_callback* pacing = nullptr;  // the last present's frame callback, until it comes
    while (!window.closed) {
        if (!pump(display, 0))
            return fail("lost the compositor", lost(display));
        if (window.resized) {
            window.resized = false;
            wl_egl_window_resize(native, window.width, window.height, 0, 0);
            // As the shell follows WM_SIZE: the viewport only.
            glViewport(0, 0, window.width, window.height);
        }
        demo.drawFrame();
        if (paced) {
            // Generous: a compositor showing the window calls back within its next repaint.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (pacing && std::chrono::steady_clock::now() < deadline)
                if (!pump(display, 100))
                    return fail("lost the compositor", lost(display));
            if (pacing)
                return fail("the compositor sent no frame callback within 20 s");
            pacing = wl_surface_frame(surface);
            wl_callback_add_listener(pacing, &paceListener, &pacing);
        }
        const bool last = frameLimit > 0 && frames + 1 == frameLimit;
        if (last)
            wl_callback_add_listener(wl_surface_frame(surface), &shownListener, &window);
        if (!eglSwapBuffers(egl, drawable))
            return fail("eglSwapBuffers failed; lost the compositor?");
        if (++frames == frameLimit) {
            // Generous: the compositor shows a frame within its next repaint.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!window.shown && std::chrono::steady_clock::now() < deadline)
                if (!pump(display, 100))
                    return fail("lost the compositor", lost(display));
            if (!window.shown)
                return fail("the compositor did not show the last frame within 20 s");
            std::printf("presented %ld\n", frames);
            break;
        }
    }
    if (window.closed)
        std::printf("close\n");
    std::fflush(stdout);
    if (pacing)
        wl_callback_destroy(pacing);
    eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(egl, context);
    eglDestroySurface(egl, drawable);
    wl_egl_window_destroy(native);
    // No eglTerminate: it unloads Mesa's driver and leaves blocks of it that
    // LeakSanitizer reports with no name to suppress them by; the end of the
    // process frees them anyway.
    if (frame) {
        decor.frameUnref(frame);
        keptToTheEnd = decorContext;
    } else {
        xdg_toplevel_destroy(toplevel);
        xdg_surface_destroy(shellSurface);
    }
    wl_surface_destroy(surface);
    xdg_wm_base_destroy(window.shell);
    wl_compositor_destroy(window.compositor);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
