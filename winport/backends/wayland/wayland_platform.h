// The Wayland window system's own state and helpers, shared by its sources:
// the compositor connections and the windows. No GL API includes it: EGL
// asks the window-system seam for the native handles.
#pragma once

#include "platform.h"
#include "report.h"
#include "thread_connection.h"

#include <wayland-client.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

struct xdg_wm_base;
struct xdg_surface;
struct xdg_toplevel;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;
struct libdecor;
struct libdecor_frame;

namespace winport {

struct WaylandWindow;

// One per thread that makes windows (thread_connection.h), as on X11: a
// thread reads its own windows' events, and a notification runs on the
// window's own thread. Its uses are its windows and the GL API's holds.
struct WaylandConnection : ConnectionUses {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    xdg_wm_base* shell = nullptr;
    wl_shm* shm = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    // The first output's current mode.
    wl_output* output = nullptr;
    int outputWidth = 0;
    int outputHeight = 0;
    // Its refresh in mHz, 0 unknown; read by presents on any thread.
    std::atomic<int> outputRefresh{0};
    // libdecor's context, made with the first window that needs it.
    libdecor* decor = nullptr;
    // Its windows, on its own thread only.
    std::vector<WaylandWindow*> windows;
};

WaylandConnection* openWaylandConnection(std::string& whyNot);
void closeWaylandConnection(WaylandConnection& c);
// A connection for each thread that makes windows, as on X11: the events of
// one thread's windows are then read and dispatched on it alone.
using WaylandConnections = ThreadConnections<WaylandConnection, openWaylandConnection, closeWaylandConnection>;

// The calling thread's connection where it must be open already.
WaylandConnection& threadConnection();
// $WAYLAND_DISPLAY, as the lines name the compositor.
const char* compositorName();

// Ends the process with one line: the compositor has gone.
[[noreturn]] void compositorLost();
// Sends what is queued; a compositor gone (EPIPE, ECONNRESET, or an error
// libwayland has recorded) ends the process.
void flushOrEnd(wl_display* display);
// Reads what the compositor has sent into the queues, waiting up to
// `timeoutMs` (0: not at all), and dispatches `queue` (nullptr: the
// display's default one); a lost compositor ends the process.
void pump(wl_display* display, wl_event_queue* queue, int timeoutMs);

// ---- Windows (wayland_window.cpp) ----

// A client buffer filled with the class brush, until the compositor releases it.
struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    void* pixels = nullptr;
    std::size_t size = 0;
};

struct WaylandWindow : BackendWindow {
    WaylandConnection* connection;  // of the thread that made it
    int backgroundGrey;      // of the class brush, -1 for none
    std::string title;       // UTF-8
    std::string className;   // the app id
    wl_surface* surface;     // the client area
    xdg_surface* shellSurface;
    xdg_toplevel* toplevel;
    zxdg_toplevel_decoration_v1* decoration;
    libdecor_frame* frame;  // when libdecor draws the frame in place of the compositor
    // The client size libdecor last drew the frame for; 0 before it has.
    int frameWidth, frameHeight;
    int width, height;  // of the client area, as the core has it
    // The toplevel's last configure, applied with its xdg_surface configure.
    int pendingWidth, pendingHeight;
    bool pendingFilled;
    // Maximised or full screen, as Windows tells either (SIZE_MAXIMIZED), and
    // the client size before, which leaving gives back: compositors and
    // libdecor send sizes then that are not it.
    bool filled;
    int windowedWidth, windowedHeight;
    bool statePending;  // the core has not heard of `filled`
    // The compositor's answer to the server-side frame asked of it: 0 for none yet.
    uint32_t decorationMode;
    bool needsFrame;  // it draws none: libdecor takes the role over
    bool configured;       // since the role was set or the window last unmapped
    bool resizePending;    // a configure gave a new size the core has not heard of
    bool closePending;     // the compositor asked to close it
    bool shown;            // ShowWindow'd: a buffer may map it
    bool mapped;           // a buffer is attached: hiding unmaps it
    bool glDraws;          // GL has a surface on it: GL's frames are the client area's
    ShmBuffer erased;      // the class brush until GL draws

    // The frame callbacks of GL's presents, on a queue of their own so that
    // waiting for one dispatches no window event inside SwapBuffers.
    wl_event_queue* frameQueue;
    wl_surface* frameSurface;  // the surface's proxy on frameQueue
    wl_callback* framePending;
    bool frameStalled;  // the compositor stopped sending frame callbacks
    // The surface came onto an output: a compositor may not send the
    // callback it held while the window was off every one.
    std::atomic<bool> enteredOutput;
    // When a present the compositor will not show may go next, paced by the refresh.
    std::chrono::steady_clock::time_point nextUnseenPresent;
};

// Sends each window's pending notifications, false for none; a notification
// may destroy its window.
bool notifyPending(WaylandConnection& c);
// A configure's size and whether it fills the screen (maximised or full
// screen): 0 leaves the size to the client; a change waits for notifyPending.
void applyConfigure(WaylandWindow& window, int width, int height, bool filled);

// ---- libdecor, loaded at run time (wayland_decor.cpp) ----

// A frame drawn by libdecor around the window, if libdecor and a plugin of it
// are there; false else. On success the frame stands in for the xdg surface
// and toplevel, which libdecor makes.
bool decorate(WaylandWindow& window);
// Whether libdecor can draw frames; else the line saying windows have none, once.
bool canDecorate();
// Held around every call into libdecor and the dispatch of the events it
// listens to: its plugin draws with cairo, Pango and fontconfig, and asks
// D-Bus, which two threads' windows would otherwise use at once.
std::recursive_mutex& decorLock();
// Draws the frames of the connection's windows again for their sizes, after
// a batch of configures: libdecor redraws a frame whenever it is given a new
// size, which for every configure of a drag's storm would outlast the storm.
void redrawFrames(WaylandConnection& c);
void undecorate(WaylandWindow& window);
void freeDecor(WaylandConnection& c);

// ---- The window-system seam on Wayland, in waylandBackend's table ----

namespace wayland {
bool connect(std::string& whyNot);
void endThread();
ScreenSize screenSize();
int largestClientSize();
std::string nameForMessages();
BackendWindow* createWindow(const WindowRequest& request);
void destroyWindow(BackendWindow& window);
void resizeWindow(BackendWindow& window, int width, int height);
void showWindow(BackendWindow& window);
void hideWindow(BackendWindow& window);
void erase(BackendWindow& window);
NativeDisplay nativeDisplay();
NativeDisplay displayOf(BackendWindow& window);
NativeDisplay displayOf(const WaylandConnection& c);
NativeWindow openGlWindow(BackendWindow& window, unsigned long visual, int width, int height, bool onScreen);
void closeGlWindow(BackendWindow& window);
bool beforePresent(BackendWindow& window);
void endIfLost(const NativeDisplay& display);
bool readEvents();
}  // namespace wayland

inline WaylandWindow& waylandWindow(BackendWindow& window) { return static_cast<WaylandWindow&>(window); }

}  // namespace winport
