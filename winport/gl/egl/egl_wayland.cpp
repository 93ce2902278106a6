// GL on Wayland through EGL: a wl_egl_window over the client area,
// contexts, making them current, and presenting without blocking for ever.
#include "egl_display.h"
#include "read_back.h"
#include "wayland_platform.h"

#include <EGL/eglext.h>
#include <wayland-egl.h>

#include <algorithm>
#include <chrono>

namespace winport {

namespace {

// A frame shows within the compositor's next repaint: a present waits this
// long for the last one, then takes the window for one the compositor does
// not show (hidden behind others, on no output) and waits no more until the
// compositor shows one again.
constexpr int frameWaitMs = 100;

struct EglContext : BackendContext {
    EGLContext context;
    WaylandConnection* connection;  // of the window it was made for
};

// EGL fails on a compositor that has just gone: that is the line to give.
void endIfLost(WaylandConnection& c)
{
    if (wl_display_roundtrip(c.display) < 0)
        compositorLost();
}

void freeGl(EglDisplayFormats* gl)
{
    closeEglDisplay(*gl);
    delete gl;
}

// The window's connection's EGL, opened on the first call.
EglDisplayFormats& eglOf(WaylandWindow& window)
{
    WaylandConnection& c = *window.connection;
    if (!c.gl) {
        c.gl = new EglDisplayFormats;
        c.freeGl = freeGl;
    }
    openEglDisplay(*c.gl, EGL_PLATFORM_WAYLAND_KHR, c.display, wayland::nameForMessages().c_str(),
                   [&c] { endIfLost(c); });
    return *c.gl;
}

int formatCount(BackendWindow& window) { return static_cast<int>(eglOf(waylandWindow(window)).formats.size()); }

const PixelFormat& describedFormat(BackendWindow& window, int index)
{
    return eglOf(waylandWindow(window)).formats[static_cast<std::size_t>(index)].described;
}

EGLConfig configOf(WaylandWindow& window, int format)
{
    return eglOf(window).formats[static_cast<std::size_t>(format)].config;
}

bool createDrawable(BackendWindow& base, int format, int width, int height, bool)
{
    WaylandWindow& window = waylandWindow(base);
    EglDisplayFormats& egl = eglOf(window);
    wl_egl_window* native = wl_egl_window_create(window.surface, std::max(width, 1), std::max(height, 1));
    const EGLSurface surface =
        native ? eglCreatePlatformWindowSurface(egl.display, configOf(window, format), native, nullptr)
               : EGL_NO_SURFACE;
    if (surface == EGL_NO_SURFACE) {
        endIfLost(*window.connection);
        report("%s refused the GL surface (EGL error 0x%x)", wayland::nameForMessages().c_str(),
               static_cast<unsigned>(eglGetError()));
        if (native)
            wl_egl_window_destroy(native);
        return false;
    }
    window.eglWindow = native;
    window.eglSurface = surface;
    window.frameQueue = wl_display_create_queue(window.connection->display);
    window.frameSurface = static_cast<wl_surface*>(wl_proxy_create_wrapper(window.surface));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(window.frameSurface), window.frameQueue);
    return true;
}

void fitDrawable(BackendWindow& base, int width, int height)
{
    WaylandWindow& window = waylandWindow(base);
    if (window.eglWindow)
        wl_egl_window_resize(window.eglWindow, std::max(width, 1), std::max(height, 1), 0, 0);
}

void destroyDrawable(BackendWindow& base, bool releaseContext)
{
    WaylandWindow& window = waylandWindow(base);
    if (releaseContext)
        releaseEglCurrent();
    if (!window.eglWindow)
        return;
    eglDestroySurface(window.connection->gl->display, window.eglSurface);
    wl_egl_window_destroy(window.eglWindow);
    if (window.framePending)
        wl_callback_destroy(window.framePending);
    wl_proxy_wrapper_destroy(window.frameSurface);
    wl_event_queue_destroy(window.frameQueue);
    window.eglWindow = nullptr;
    window.eglSurface = nullptr;
    window.framePending = nullptr;
    window.frameSurface = nullptr;
    window.frameQueue = nullptr;
}

BackendContext* createContext(BackendWindow& base, int format)
{
    WaylandWindow& window = waylandWindow(base);
    const EGLContext made = createEglContext(eglOf(window).display, configOf(window, format));
    if (made == EGL_NO_CONTEXT) {
        endIfLost(*window.connection);
        reportOnce(Once::NoGlContext, "%s gives no OpenGL context for pixel format %d (EGL error 0x%x)",
                   wayland::nameForMessages().c_str(), format + 1, static_cast<unsigned>(eglGetError()));
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(contextsLock());
        ++window.connection->contexts;
    }
    auto* context = new EglContext{};
    context->context = made;
    context->connection = window.connection;
    return context;
}

void deleteContext(BackendContext* base)
{
    auto* context = static_cast<EglContext*>(base);
    WaylandConnection& c = *context->connection;
    if (eglGetCurrentContext() == context->context)
        releaseEglCurrent();
    eglDestroyContext(c.gl->display, context->context);
    delete context;
    {
        std::lock_guard<std::mutex> hold(contextsLock());
        --c.contexts;
    }
    closeIfUnused(c);
}

bool makeCurrent(BackendWindow& base, BackendContext& current)
{
    WaylandWindow& window = waylandWindow(base);
    auto& context = static_cast<EglContext&>(current);
    // An EGL context draws only on surfaces of its own display.
    if (context.connection != window.connection) {
        reportOnce(Once::ForeignContext, "a GL context made for another thread's windows cannot draw on this one");
        return false;
    }
    const EGLDisplay display = window.connection->gl->display;
    const auto surface = static_cast<EGLSurface>(window.eglSurface);
    if (eglBindAPI(EGL_OPENGL_API) && eglMakeCurrent(display, surface, surface, context.context)) {
        // The layer paces presents itself: EGL's own wait blocks for ever on a window not shown.
        eglSwapInterval(display, 0);
        return true;
    }
    endIfLost(*window.connection);
    report("%s refused to make the GL context current (EGL error 0x%x)", wayland::nameForMessages().c_str(),
           static_cast<unsigned>(eglGetError()));
    return false;
}

void frameShown(void* data, wl_callback* callback, uint32_t)
{
    auto& window = *static_cast<WaylandWindow*>(data);
    wl_callback_destroy(callback);
    window.framePending = nullptr;
    window.frameStalled = false;
}
const wl_callback_listener frameListener = {frameShown};

// Waits for the compositor to show the last frame, within the bound.
void awaitLastFrame(WaylandWindow& window)
{
    wl_display* display = window.connection->display;
    if (wl_display_dispatch_queue_pending(display, window.frameQueue) < 0)
        compositorLost();
    if (!window.framePending || window.frameStalled)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(frameWaitMs);
    while (window.framePending) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            window.frameStalled = true;
            return;
        }
        pump(display, window.frameQueue, static_cast<int>(left.count()));
    }
}

// A window not shown presents nothing: a buffer would map it.
void swapBuffers(BackendWindow& base)
{
    WaylandWindow& window = waylandWindow(base);
    if (!window.shown || !window.eglSurface)
        return;
    awaitLastFrame(window);
    if (!window.framePending) {
        window.framePending = wl_surface_frame(window.frameSurface);
        wl_callback_add_listener(window.framePending, &frameListener, &window);
    }
    if (!eglSwapBuffers(window.connection->gl->display, static_cast<EGLSurface>(window.eglSurface)))
        compositorLost();
    window.mapped = true;
    flushOrEnd(window.connection->display);
}

}  // namespace

extern const GlApi eglGl = {
    formatCount,    describedFormat, nullptr,        createDrawable,   fitDrawable,
    destroyDrawable, createContext,  deleteContext,  makeCurrent,      releaseEglCurrent,
    swapBuffers,     checkFrameFolder, writeBackBuffer,
};

}  // namespace winport
