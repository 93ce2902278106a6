// The X11 and GLX backend's own state and helpers, shared by its sources:
// the X connections, the windows' X side and the GLX formats.
#pragma once

#include "platform.h"
#include "report.h"
#include "x11_error_trap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <GL/glx.h>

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
    USE(_NET_WM_NAME)         \
    USE(_NET_WM_PID)          \
    USE(UTF8_STRING)

struct DisplayFormats;  // gl/glx
struct X11Window;

// One per thread that makes windows, as Win32 keeps a window's messages on
// the thread that made it: the thread reads its own windows' events.
struct Connection {
    Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
#define WINPORT_ATOM_MEMBER(name) Atom name = 0;
    WINPORT_ATOMS(WINPORT_ATOM_MEMBER)
#undef WINPORT_ATOM_MEMBER
    Cursor arrowCursor = 0;
    int glxFirstError = 256;  // error codes are bytes: no GLX, no GLX errors
    // The GL API's formats of the connection, freed with it.
    DisplayFormats* formats = nullptr;
    void (*freeFormats)(DisplayFormats* formats) = nullptr;
    // Its windows, under windowsLock(): the error handler looks at them from
    // whichever thread reads an error.
    std::vector<X11Window*> windows;
    // GL contexts made on it, which may outlive its thread and its windows.
    int contexts = 0;
    // Its thread has ended: it closes once no window or context is left.
    bool threadEnded = false;
};

// The calling thread's connection, opened on its first call; nullptr with
// the reason in `whyNot` on that call, nullptr alone on later ones.
Connection* connection(std::string& whyNot);
// The calling thread's connection if it is open already; never opens one.
Connection* existingConnection();
// The calling thread's connection where it must be open already: a thread
// makes windows only on an open connection. Asserts so.
Connection& openConnection();
// Closes a connection whose thread has ended once nothing is left on it.
void closeIfUnused(Connection& c);

// Held around Mesa's GLX set-up on a connection (its first GLX calls, the
// making of a context). Mesa reads replies there that it does not check and
// faults when the server goes meanwhile: a fault while the connection's
// socket is closed is that loss, and ends the process with the
// lost-connection line; any other fault goes on to the handler there was.
// At its end, a round trip through Xlib tells a loss Mesa took quietly the
// same way. One at a time in the process, since signal handlers are the
// process's.
class LossGuard {
public:
    explicit LossGuard(const Connection& c);
    ~LossGuard();
    LossGuard(const LossGuard&) = delete;
    LossGuard& operator=(const LossGuard&) = delete;

private:
    Display* display;
};

// The display name for messages: $DISPLAY or a note that it is unset.
const char* displayNameForMessages();

// A pixel value of the visual for a grey level 0..255, alpha opaque.
unsigned long pixelForGrey(const Visual* visual, int depth, int grey);
// The shift of a visual's colour mask: the index of its lowest set bit, 0
// for no mask.
unsigned maskShift(unsigned long mask);

// ---- Windows and contexts on X (x11_window.cpp, winport/gl/glx/glx_context.cpp) ----

struct X11Window : BackendWindow {
    Connection* connection;  // of the thread that made it
    int backgroundGrey;      // of the class brush, -1 for none
    ::Window xWindow;        // top level; its X size is the client area
    ::Window glWindow;       // child over the client area, of the pixel format's visual
    // GL draws on this GLX window of glWindow. Mesa frees what it keeps for
    // a drawable only when the drawable is a GLX one destroyed as such.
    GLXWindow glDrawable;
    Colormap glColormap;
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

// Guards every connection's list of windows.
std::mutex& windowsLock();
// The connection's window owning the X window (top level or GL child), or nullptr.
X11Window* windowOfX(Connection& c, ::Window xWindow);
// Whether an X resource is one of the windows' (top level, GL child or GLX window).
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
bool readEvents();
}  // namespace x11

// The window system's own window behind the seam's.
inline X11Window& x11Window(BackendWindow& window) { return static_cast<X11Window&>(window); }

}  // namespace winport
