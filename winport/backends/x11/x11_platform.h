// The X11 window system's own state and helpers, shared by its sources: the
// X connections and the windows. No GL API includes it: they ask the
// window-system seam for the native handles.
#pragma once

#include "platform.h"
#include "report.h"
#include "thread_connection.h"
#include "x11_error_trap.h"
#include "x11_loss_guard.h"
#include "x11_visual.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <mutex>
#include <string>
#include <vector>

namespace winport {

// ---- The X connection (x11_connection.cpp) ----

// The atoms the layer uses, each named as X names it; the connection has a
// member of each name, filled from the names by one XInternAtoms.
#define WINPORT_ATOMS(USE)    \
    USE(WM_PROTOCOLS)         \
    USE(WM_DELETE_WINDOW)     \
    USE(WM_STATE)             \
    USE(_NET_WM_STATE)        \
    USE(_NET_WM_STATE_HIDDEN) \
    USE(_NET_WM_STATE_MAXIMIZED_VERT) \
    USE(_NET_WM_STATE_MAXIMIZED_HORZ) \
    USE(_NET_WM_STATE_FULLSCREEN) \
    USE(_NET_WM_NAME)         \
    USE(_NET_WM_PID)          \
    USE(UTF8_STRING)

struct X11Window;

// One per thread that makes windows (thread_connection.h): the thread reads
// its own windows' events. Its uses are its windows and the GL API's holds.
struct Connection : ConnectionUses {
    Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
#define WINPORT_ATOM_MEMBER(name) Atom name = 0;
    WINPORT_ATOMS(WINPORT_ATOM_MEMBER)
#undef WINPORT_ATOM_MEMBER
    Cursor arrowCursor = 0;
    int glxFirstError = 256;  // error codes are bytes: no GLX, no GLX errors
    // Its windows, under windowsLock(): the error handler looks at them from
    // whichever thread reads an error.
    std::vector<X11Window*> windows;
};

Connection* openX11Connection(std::string& whyNot);
void closeX11Connection(Connection& c);
// A connection for each thread that makes windows, as Wine has: Xlib reads a
// connection's events for whichever thread asks, so one shared connection
// would hand one thread's events to another.
using X11Connections = ThreadConnections<Connection, openX11Connection, closeX11Connection>;

// The calling thread's connection if it is open already; never opens one.
inline Connection* existingConnection() { return X11Connections::existing(); }
// The calling thread's connection where it must be open already: a thread
// makes windows only on an open connection. Asserts so.
Connection& openConnection();
// The display name for messages: $DISPLAY or a note that it is unset.
const char* displayNameForMessages();

// A pixel value of the visual for a grey level 0..255, alpha opaque.
unsigned long pixelForGrey(const Visual* visual, int depth, int grey);

// ---- Windows (x11_window.cpp) ----

struct X11Window : BackendWindow {
    Connection* connection;  // of the thread that made it
    int backgroundGrey;      // of the class brush, -1 for none
    ::Window xWindow;        // top level; its X size is the client area
    ::Window glWindow;       // child over the client area, of the GL format's visual
    Colormap glColormap;     // of that visual
    bool xWindowGone;   // another client destroyed the X window
    bool glWindowGone;  // another client destroyed the GL child
    // ShowWindow invalidated the window before mapping it: the exposures of
    // that map, which follow its MapNotify, repaint nothing new.
    bool mapExposuresPending;
};

// An X window has no empty size: a 0 × 0 client area keeps a 1 × 1 X window.
inline unsigned atLeastOne(int size) { return size > 0 ? static_cast<unsigned>(size) : 1u; }

// Drops the exposures of X windows (the second may be 0) that the server has
// sent so far, waiting for the server's answer to everything asked before.
// Only the exposures of a map are dropped so: a window mapped under another
// has none, and a later one is damage to paint.
void dropExposuresSoFar(Display* display, ::Window first, ::Window second);

// The GL child window, if there is one, follows a new client size.
void fitGlWindow(const X11Window& window, int width, int height);

// Guards every connection's list of windows.
std::mutex& windowsLock();
// The connection's window owning the X window (top level or GL child), or nullptr.
X11Window* windowOfX(Connection& c, ::Window xWindow);
// Whether an X resource is one of the windows' (top level or GL child).
bool isWindowResource(const std::vector<X11Window*>& windows, XID resource);

// ---- The window-system seam on X11, in the table x11WindowSystem ----

namespace x11 {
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
NativeDisplay displayOf(const Connection& c);
NativeWindow openGlWindow(BackendWindow& window, unsigned long visual, int width, int height, bool onScreen);
void closeGlWindow(BackendWindow& window);
void endIfLost(const NativeDisplay& display);
bool readEvents();
}  // namespace x11

// The window system's own window behind the seam's.
inline X11Window& x11Window(BackendWindow& window) { return static_cast<X11Window&>(window); }

}  // namespace winport
