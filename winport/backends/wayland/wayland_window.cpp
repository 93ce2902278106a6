// Windows as xdg-shell toplevels: made, configured, shown, hidden, erased
// and destroyed. The surface is the client area; the frame is the
// compositor's, libdecor's, or none.
#include "wayland_platform.h"

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace winport {

namespace {

// Generous: a compositor configures a new toplevel within its next repaint.
constexpr int configureSeconds = 5;

// A frame shows within the compositor's next repaint: a present waits this
// long for the last one, then takes the window for one the compositor does
// not show (hidden behind others, on no output) and paces its presents by
// the output's refresh until the compositor shows one again.
constexpr int frameWaitMs = 100;

using Clock = std::chrono::steady_clock;

void frameShown(void* data, wl_callback* callback, uint32_t)
{
    auto& window = *static_cast<WaylandWindow*>(data);
    wl_callback_destroy(callback);
    window.framePending = nullptr;
    window.frameStalled = false;
}
const wl_callback_listener frameListener = {frameShown};

// The first output's refresh, 60 Hz where it tells none.
Clock::duration refreshPeriod(const WaylandConnection& c)
{
    const int milliHertz = c.outputRefresh.load(std::memory_order_relaxed);
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1000.0 / (milliHertz > 0 ? milliHertz : 60000)));
}

// Reads the window's frame callbacks until the one awaited comes (true) or
// the deadline passes; with none awaited, until the deadline.
bool awaitFrameUntil(WaylandWindow& window, Clock::time_point deadline)
{
    const wl_callback* awaited = window.framePending;
    while (window.framePending == awaited) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pump(window.connection->display, window.frameQueue, static_cast<int>(left.count()));
    }
    return true;
}

// A present nobody sees costs what a shown one does: it waits for the
// refresh's next beat, one period at most, and keeps to the beat while the
// program keeps up. The frame callback awaited coming ends the wait: the
// compositor shows the window again.
void paceUnseen(WaylandWindow& window)
{
    awaitFrameUntil(window, window.nextUnseenPresent);
    const Clock::time_point now = Clock::now();
    const Clock::duration period = refreshPeriod(*window.connection);
    const Clock::time_point beat = window.nextUnseenPresent + period;
    window.nextUnseenPresent = beat > now ? beat : now + period;
}

// Waits for the compositor to show the last frame, within the bound.
void awaitLastFrame(WaylandWindow& window)
{
    if (wl_display_dispatch_queue_pending(window.connection->display, window.frameQueue) < 0)
        compositorLost();
    if (!window.framePending)
        return;
    if (window.frameStalled)
        return paceUnseen(window);
    if (!awaitFrameUntil(window, Clock::now() + std::chrono::milliseconds(frameWaitMs))) {
        window.frameStalled = true;
        window.nextUnseenPresent = Clock::now() + refreshPeriod(*window.connection);
    }
}

void surfaceEntered(void* data, wl_surface*, wl_output*)
{
    static_cast<WaylandWindow*>(data)->enteredOutput.store(true, std::memory_order_relaxed);
}
void surfaceLeft(void*, wl_surface*, wl_output*) {}
const wl_surface_listener areaListener = {surfaceEntered, surfaceLeft};

void toplevelConfigured(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array* states)
{
    auto& window = *static_cast<WaylandWindow*>(data);
    window.pendingWidth = width;
    window.pendingHeight = height;
    window.pendingFilled = false;
    const auto* state = static_cast<const uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof *state; ++i)
        window.pendingFilled = window.pendingFilled || state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED ||
                               state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN;
}
void toplevelClosed(void* data, xdg_toplevel*) { static_cast<WaylandWindow*>(data)->closePending = true; }
const xdg_toplevel_listener toplevelListener = {toplevelConfigured, toplevelClosed, nullptr, nullptr};

void surfaceConfigured(void* data, xdg_surface* surface, uint32_t serial)
{
    auto& window = *static_cast<WaylandWindow*>(data);
    // The first configure carries the answer to the frame asked for: one the
    // compositor does not draw is libdecor's, where it can draw it.
    if (!window.configured && window.decoration &&
        window.decorationMode != ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE && canDecorate()) {
        window.needsFrame = true;
        return;
    }
    xdg_surface_ack_configure(surface, serial);
    window.configured = true;
    applyConfigure(window, window.pendingWidth, window.pendingHeight, window.pendingFilled);
}
const xdg_surface_listener surfaceListener = {surfaceConfigured};

void decorationConfigured(void* data, zxdg_toplevel_decoration_v1*, uint32_t mode)
{
    static_cast<WaylandWindow*>(data)->decorationMode = mode;
}
const zxdg_toplevel_decoration_v1_listener decorationListener = {decorationConfigured};

// xdg-shell's own toplevel, asking the compositor for its frame when it may draw one.
void makeToplevel(WaylandWindow& window, bool askForFrame)
{
    WaylandConnection& c = *window.connection;
    window.shellSurface = xdg_wm_base_get_xdg_surface(c.shell, window.surface);
    xdg_surface_add_listener(window.shellSurface, &surfaceListener, &window);
    window.toplevel = xdg_surface_get_toplevel(window.shellSurface);
    xdg_toplevel_add_listener(window.toplevel, &toplevelListener, &window);
    xdg_toplevel_set_title(window.toplevel, window.title.c_str());
    xdg_toplevel_set_app_id(window.toplevel, window.className.c_str());
    if (askForFrame) {
        window.decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(c.decorations, window.toplevel);
        zxdg_toplevel_decoration_v1_add_listener(window.decoration, &decorationListener, &window);
        zxdg_toplevel_decoration_v1_set_mode(window.decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    wl_surface_commit(window.surface);
}

// The role: the compositor's frame where it offers one, else libdecor's, else
// a toplevel with none. The compositor's answer comes with the first
// configure (awaitConfigure).
void makeRole(WaylandWindow& window)
{
    window.configured = false;
    window.decorationMode = 0;
    if (window.connection->decorations)
        makeToplevel(window, true);
    else if (!decorate(window))
        makeToplevel(window, false);
}

void dropRole(WaylandWindow& window)
{
    if (window.frame)
        undecorate(window);
    if (window.decoration)
        zxdg_toplevel_decoration_v1_destroy(window.decoration);
    if (window.toplevel)
        xdg_toplevel_destroy(window.toplevel);
    if (window.shellSurface)
        xdg_surface_destroy(window.shellSurface);
    window.decoration = nullptr;
    window.toplevel = nullptr;
    window.shellSurface = nullptr;
    window.configured = false;
}

// Before the first buffer, as xdg-shell asks: false after the bound. A
// compositor that draws no frame has libdecor's role take the toplevel's
// place, unmapped still.
bool awaitConfigure(WaylandWindow& window)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(configureSeconds);
    while (!window.configured) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pump(window.connection->display, nullptr, static_cast<int>(left.count()));
        if (window.needsFrame) {
            window.needsFrame = false;
            dropRole(window);
            if (!decorate(window))
                makeToplevel(window, false);
        }
    }
    return true;
}

void freeErased(ShmBuffer& erased)
{
    if (erased.buffer)
        wl_buffer_destroy(erased.buffer);
    if (erased.pixels)
        munmap(erased.pixels, erased.size);
    erased = {};
}

void erasedReleased(void* data, wl_buffer*) { freeErased(*static_cast<ShmBuffer*>(data)); }
const wl_buffer_listener erasedListener = {erasedReleased};

// An XRGB8888 buffer of the client area in the class brush's grey.
bool fillErased(WaylandConnection& c, ShmBuffer& erased, int width, int height, int grey)
{
    const int stride = width * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("winport-erase", MFD_CLOEXEC);
    if (fd < 0)
        return false;
    void* pixels = ftruncate(fd, static_cast<off_t>(size)) == 0
                       ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                       : MAP_FAILED;
    if (pixels == MAP_FAILED) {
        close(fd);
        return false;
    }
    std::memset(pixels, grey, size);
    wl_shm_pool* pool = wl_shm_create_pool(c.shm, fd, static_cast<int32_t>(size));
    erased.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    erased.pixels = pixels;
    erased.size = size;
    wl_buffer_add_listener(erased.buffer, &erasedListener, &erased);
    return true;
}

}  // namespace

void applyConfigure(WaylandWindow& window, int width, int height, bool filled)
{
    if (filled && !window.filled) {
        window.windowedWidth = window.width;
        window.windowedHeight = window.height;
    } else if (!filled && window.filled) {
        width = window.windowedWidth;
        height = window.windowedHeight;
    }
    if (filled != window.filled) {
        window.filled = filled;
        window.statePending = true;
    }
    // What the window and its buffers can hold, however large the configure.
    width = std::min(width, wayland::largestClientSize());
    height = std::min(height, wayland::largestClientSize());
    // 0: the client chooses, and keeps what it has.
    if (width > 0 && height > 0 && (width != window.width || height != window.height)) {
        window.width = width;
        window.height = height;
        window.resizePending = true;
    }
}

bool notifyPending(WaylandConnection& c)
{
    std::vector<HWND> pending;
    for (const WaylandWindow* window : c.windows)
        if (window->resizePending || window->statePending || window->closePending)
            pending.push_back(window->handle);
    for (HWND handle : pending) {
        // An earlier notification may have destroyed this one.
        const auto found = std::find_if(c.windows.begin(), c.windows.end(),
                                        [handle](const WaylandWindow* w) { return w->handle == handle; });
        if (found == c.windows.end())
            continue;
        WaylandWindow& window = **found;
        const bool close = window.closePending;
        window.closePending = false;
        if (window.statePending) {
            window.statePending = window.resizePending = false;
            notifyMaximized(handle, window.filled, window.width, window.height);
        } else if (window.resizePending) {
            window.resizePending = false;
            notifyResized(handle, window.width, window.height);
        }
        if (close)
            notifyCloseRequested(handle);
    }
    return !pending.empty();
}

BackendWindow* wayland::createWindow(const WindowRequest& request)
{
    WaylandConnection& c = threadConnection();
    auto* window = new WaylandWindow{};
    window->handle = request.handle;
    window->connection = &c;
    window->backgroundGrey = request.backgroundGrey;
    window->title = request.title;
    window->className = request.className;
    window->width = std::max(request.clientWidth, 0);
    window->height = std::max(request.clientHeight, 0);
    window->surface = wl_compositor_create_surface(c.compositor);
    wl_surface_add_listener(window->surface, &areaListener, window);
    makeRole(*window);
    if (!awaitConfigure(*window)) {
        report("Wayland compositor %s did not configure the window within %d s", compositorName(), configureSeconds);
        dropRole(*window);
        wl_surface_destroy(window->surface);
        delete window;
        return nullptr;
    }
    c.windows.push_back(window);
    WaylandConnections::use(c);
    return window;
}

// The GL API has destroyed what it made on the window, and closed its GL window, first.
void wayland::destroyWindow(BackendWindow& base)
{
    WaylandWindow& window = waylandWindow(base);
    WaylandConnection& c = *window.connection;
    dropRole(window);
    wl_surface_destroy(window.surface);
    freeErased(window.erased);
    flushOrEnd(c.display);
    c.windows.erase(std::find(c.windows.begin(), c.windows.end(), &window));
    delete &window;
    WaylandConnections::release(c);
}

// xdg-shell lets the client choose its size: the next buffer has it.
void wayland::resizeWindow(BackendWindow& base, int width, int height)
{
    WaylandWindow& window = waylandWindow(base);
    window.width = std::max(width, 0);
    window.height = std::max(height, 0);
}

// A hidden window's role went with it: a new one is configured before a buffer maps it.
void wayland::showWindow(BackendWindow& base)
{
    WaylandWindow& window = waylandWindow(base);
    window.shown = true;
    if (!window.toplevel && !window.frame) {
        makeRole(window);
        if (!awaitConfigure(window))
            report("Wayland compositor %s did not configure the window within %d s", compositorName(),
                   configureSeconds);
    }
}

// xdg-shell unmaps a toplevel whose surface loses its buffer, and maps it
// again only through a new configure: the role goes too.
void wayland::hideWindow(BackendWindow& base)
{
    WaylandWindow& window = waylandWindow(base);
    window.shown = false;
    if (!window.mapped)
        return;
    window.mapped = false;
    wl_surface_attach(window.surface, nullptr, 0, 0);
    wl_surface_commit(window.surface);
    dropRole(window);
    flushOrEnd(window.connection->display);
}

// Before GL has presented, a buffer of the brush shows the client area; after,
// GL's own frames do (its back buffer is what the program draws next).
void wayland::erase(BackendWindow& base)
{
    WaylandWindow& window = waylandWindow(base);
    WaylandConnection& c = *window.connection;
    if (!window.shown || window.glDraws || window.erased.buffer || !c.shm || window.width <= 0 ||
        window.height <= 0)
        return;
    if (!fillErased(c, window.erased, window.width, window.height, window.backgroundGrey))
        return;
    wl_surface_attach(window.surface, window.erased.buffer, 0, 0);
    wl_surface_damage(window.surface, 0, 0, window.width, window.height);
    wl_surface_commit(window.surface);
    window.mapped = true;
    flushOrEnd(c.display);
}

// GL draws on the surface itself; its frame callbacks come on a queue of
// their own.
NativeWindow wayland::openGlWindow(BackendWindow& base, unsigned long, int, int, bool)
{
    WaylandWindow& window = waylandWindow(base);
    window.glDraws = true;
    window.frameQueue = wl_display_create_queue(window.connection->display);
    window.frameSurface = static_cast<wl_surface*>(wl_proxy_create_wrapper(window.surface));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(window.frameSurface), window.frameQueue);
    return {reinterpret_cast<std::uintptr_t>(window.surface), 0};
}

void wayland::closeGlWindow(BackendWindow& base)
{
    WaylandWindow& window = waylandWindow(base);
    if (window.framePending)
        wl_callback_destroy(window.framePending);
    wl_proxy_wrapper_destroy(window.frameSurface);
    wl_event_queue_destroy(window.frameQueue);
    window.framePending = nullptr;
    window.frameSurface = nullptr;
    window.frameQueue = nullptr;
    window.glDraws = false;
}

// A window not shown presents nothing: a buffer would map it. The present
// that follows maps it.
bool wayland::beforePresent(BackendWindow& base)
{
    WaylandWindow& window = waylandWindow(base);
    if (!window.glDraws)
        return false;
    if (!window.shown) {
        paceUnseen(window);
        return false;
    }
    awaitLastFrame(window);
    // weston never sends the callback a window off every output awaited:
    // back on one, a new callback tells when it shows.
    if (window.frameStalled && window.enteredOutput.exchange(false, std::memory_order_relaxed)) {
        wl_callback_destroy(window.framePending);
        window.framePending = nullptr;
    }
    if (!window.framePending) {
        window.framePending = wl_surface_frame(window.frameSurface);
        wl_callback_add_listener(window.framePending, &frameListener, &window);
    }
    window.mapped = true;
    return true;
}

}  // namespace winport
