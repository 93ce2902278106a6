// The compositor connections: the globals a window needs, the screen's size
// from the first output, and the events read into notifications.
#include "wayland_platform.h"

#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <poll.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstdarg>
#include <cstring>

namespace winport {

namespace {
void ping(void*, xdg_wm_base* shell, uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener shellListener = {ping};

void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t)
{
}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t refresh)
{
    auto& c = *static_cast<WaylandConnection*>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        c.outputWidth = width;
        c.outputHeight = height;
        c.outputRefresh.store(refresh, std::memory_order_relaxed);
    }
}
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, int32_t) {}
// Version 2's events; version 4's names are not sent to it.
const wl_output_listener outputListener = {outputGeometry, outputMode, outputDone, outputScale, nullptr, nullptr};

// Binds at the lower of the two versions: asking for more than is offered is a protocol error, and
// asking for no more than `wanted` keeps out events the listeners have no handler for. An output
// offered at version 4 and wanted at 2 is bound at 2.
template <typename T>
T* bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t offered, uint32_t wanted)
{
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

// Runs from the first roundtrip in waylandConnection. The null checks keep the first global of a
// kind, so a second monitor's output is ignored. Listeners are added right after the bind, before
// the next dispatch could deliver the object's first events.
void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto& c = *static_cast<WaylandConnection*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && !c.compositor) {
        c.compositor = bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0 && !c.shell) {
        c.shell = bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(c.shell, &shellListener, nullptr);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0 && !c.shm) {
        c.shm = bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && !c.output) {
        c.output = bind<wl_output>(registry, name, wl_output_interface, version, 2);
        wl_output_add_listener(c.output, &outputListener, &c);
    } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0 && !c.decorations) {
        c.decorations = bind<zxdg_decoration_manager_v1>(registry, name, zxdg_decoration_manager_v1_interface, version,
                                                         1);
    }
}
void globalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {global, globalRemoved};

// The checks matter when opening failed and only some globals were bound. The pointers are left
// dangling, so the caller must delete the connection next, and the display must still be connected
// here.
void destroyGlobals(WaylandConnection& c)
{
    if (c.decorations)
        zxdg_decoration_manager_v1_destroy(c.decorations);
    if (c.output)
        wl_output_destroy(c.output);
    if (c.shm)
        wl_shm_destroy(c.shm);
    if (c.shell)
        xdg_wm_base_destroy(c.shell);
    if (c.compositor)
        wl_compositor_destroy(c.compositor);
    if (c.registry)
        wl_registry_destroy(c.registry);
}

// pump's reading and dispatch; false when the compositor has gone.
bool readAndDispatch(wl_display* display, wl_event_queue* queue, int timeoutMs)
{
    auto dispatch = [&] {
        if (queue)
            return wl_display_dispatch_queue_pending(display, queue);
        // The default queue carries libdecor's events.
        std::lock_guard<std::recursive_mutex> hold(decorLock());
        return wl_display_dispatch_pending(display);
    };
    while ((queue ? wl_display_prepare_read_queue(display, queue) : wl_display_prepare_read(display)) != 0)
        if (dispatch() < 0)
            return false;
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
    }
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    const int polled = poll(&ready, 1, timeoutMs);
    if (polled <= 0) {
        wl_display_cancel_read(display);
        if (polled < 0 && errno != EINTR)
            return false;
    } else if (wl_display_read_events(display) < 0) {
        return false;
    }
    return dispatch() >= 0 && !wl_display_get_error(display);
}

// Generous: a compositor that runs answers a round trip at once. One that
// listens and never answers (stopped, hung) is left for X11 after it.
constexpr int connectSeconds = 5;

enum class Answer { given, closed, none };

void synced(void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener syncListener = {synced};

// A round trip that waits until the deadline at most.
Answer roundtripBefore(wl_display* display, std::chrono::steady_clock::time_point deadline)
{
    bool done = false;
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &syncListener, &done);
    Answer answer = Answer::given;
    while (!done && answer == Answer::given) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            answer = Answer::none;
        else if (!readAndDispatch(display, nullptr, static_cast<int>(left)))
            answer = Answer::closed;
    }
    wl_callback_destroy(sync);
    return answer;
}

// libwayland's own messages would be a second line beside the layer's one.
void quiet(const char*, va_list) {}

}  // namespace

const char* compositorName()
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? name : "(WAYLAND_DISPLAY is not set)";
}

void compositorLost() { endProcess(1, "lost the connection to the Wayland compositor %s", compositorName()); }

void flushOrEnd(wl_display* display)
{
    // A full socket (EAGAIN) takes the rest on a later flush.
    if (wl_display_flush(display) < 0 && errno != EAGAIN)
        compositorLost();
    if (wl_display_get_error(display))
        compositorLost();
}

void pump(wl_display* display, wl_event_queue* queue, int timeoutMs)
{
    if (!readAndDispatch(display, queue, timeoutMs))
        compositorLost();
}

WaylandConnection& threadConnection()
{
    WaylandConnection* c = WaylandConnections::existing();
    assert(c && "a thread makes windows only on its open Wayland connection");
    return *c;
}

WaylandConnection* openWaylandConnection(std::string& whyNot)
{
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) {
        whyNot = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    wl_log_set_handler_client(quiet);
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        whyNot = std::string("cannot connect to Wayland compositor ") + name +
                 (name[0] != '/' && (!runtime || !*runtime) ? " (XDG_RUNTIME_DIR is not set)" : "");
        return nullptr;
    }
    auto* c = new WaylandConnection;
    c->display = display;
    c->registry = wl_display_get_registry(display);
    wl_registry_add_listener(c->registry, &registryListener, c);
    // The globals, then what the bound ones send first (the output's mode).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(connectSeconds);
    Answer answer = roundtripBefore(display, deadline);
    if (answer == Answer::given)
        answer = roundtripBefore(display, deadline);
    if (answer != Answer::given || !c->compositor || !c->shell) {
        whyNot = std::string("Wayland compositor ") + name +
                 (answer == Answer::none     ? " did not answer within " + std::to_string(connectSeconds) + " s"
                  : answer == Answer::closed ? " closed the connection"
                                             : " offers no xdg_wm_base for windows");
        destroyGlobals(*c);
        wl_display_disconnect(display);
        delete c;
        return nullptr;
    }
    return c;
}

// The GL API lets go of what it keeps of the display first.
void closeWaylandConnection(WaylandConnection& c)
{
    notifyDisplayClosing(wayland::displayOf(c));
    freeDecor(c);
    destroyGlobals(c);
    wl_display_disconnect(c.display);
    delete &c;
}

void wayland::endThread() { WaylandConnections::endThread(); }

std::string wayland::nameForMessages() { return std::string("Wayland compositor ") + compositorName(); }

bool wayland::connect(std::string& whyNot) { return WaylandConnections::connect(whyNot) != nullptr; }

NativeDisplay wayland::displayOf(const WaylandConnection& c)
{
    return {NativePlatform::wayland, c.display, 0, const_cast<WaylandConnection*>(&c)};
}

NativeDisplay wayland::nativeDisplay() { return displayOf(threadConnection()); }

NativeDisplay wayland::displayOf(BackendWindow& window) { return displayOf(*waylandWindow(window).connection); }

// A compositor that has just gone is the cause of a GL call's failure.
void wayland::endIfLost(const NativeDisplay& display)
{
    if (wl_display_roundtrip(static_cast<wl_display*>(display.display)) < 0)
        compositorLost();
}

// A compositor that has told no output yet gets a common desktop's size.
ScreenSize wayland::screenSize()
{
    const WaylandConnection& c = threadConnection();
    if (c.outputWidth > 0 && c.outputHeight > 0)
        return {c.outputWidth, c.outputHeight};
    return {1920, 1080};
}

// llvmpipe's GL_MAX_VIEWPORT_DIMS, as on X11.
int wayland::largestClientSize() { return 16384; }

// What has come since the last call, without waiting; then the
// notifications it makes, each window's in turn.
bool wayland::readEvents()
{
    WaylandConnection* c = WaylandConnections::existing();
    if (!c)
        return false;
    pump(c->display, nullptr, 0);
    redrawFrames(*c);
    return notifyPending(*c);
}

}  // namespace winport
