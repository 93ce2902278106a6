// State and helpers shared by winport's sources: the X connection, the
// handle tables and the per-thread message queue.
#pragma once

#include <windows.h>

#include "format_choice.h"
#include "handle_table.h"
#include "x_error_trap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <GL/glx.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace winport {

// ---- Handles and errors (handles.cpp) ----

void setError(DWORD error);

// The stock brushes' grey level, or -1 for NULL_BRUSH and unknown brushes.
int brushGrey(HBRUSH brush);

// ---- The X connection (display.cpp) ----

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

struct Connection {
    Display* display = nullptr;
    int screen = 0;
    ::Window root = 0;
#define WINPORT_ATOM_MEMBER(name) Atom name = 0;
    WINPORT_ATOMS(WINPORT_ATOM_MEMBER)
#undef WINPORT_ATOM_MEMBER
    Cursor arrowCursor = 0;
    int glxFirstError = 256;  // error codes are bytes: no GLX, no GLX errors
};

// Opens the display on first use. On failure writes one line to stderr
// (once) and returns nullptr.
Connection* connection();
// The connection if it is open already; never tries to open it.
Connection* existingConnection();
// The connection where it must be open already: windows, their DCs, GL
// contexts and pixel formats exist only on an open connection. Asserts so.
Connection& openConnection();
inline Display* connectedDisplay() { return openConnection().display; }
// The display name for messages: $DISPLAY or a note that it is unset.
const char* displayNameForMessages();

// A pixel value of the visual for a grey level 0..255, alpha opaque.
unsigned long pixelForGrey(const Visual* visual, int depth, int grey);
// The shift of a visual's colour mask: the index of its lowest set bit, 0
// for no mask.
unsigned maskShift(unsigned long mask);

// ---- Window classes (classes.cpp) ----

struct WindowClass {
    WCHAR name[256];
    HINSTANCE instance;
    WNDPROC proc;
    HCURSOR cursor;
    HBRUSH brush;
    ATOM atom;
    int windowCount;
};

// The class of that name or atom registered for the instance, or nullptr.
WindowClass* findClass(LPCWSTR name, HINSTANCE instance);
// The instance, or the program's module for NULL, as Windows takes it.
HINSTANCE moduleOr(HINSTANCE instance);

// ---- Windows (window.cpp) ----

struct ThreadQueue;

struct WindowData {
    WindowClass* windowClass;
    ThreadQueue* queue;
    WNDPROC proc;
    LONG_PTR userData;
    DWORD style;
    DWORD exStyle;
    HINSTANCE instance;
    ::Window xWindow;   // top level; its X size is the client area
    ::Window glWindow;  // child over the client area, of the pixel format's visual
    // GL draws on this GLX window of glWindow. Mesa frees what it keeps for
    // a drawable only when the drawable is a GLX one destroyed as such.
    GLXWindow glDrawable;
    Colormap glColormap;
    int pixelFormat;
    POINT clientOrigin;  // in screen coordinates, as WM_MOVE gives it
    int clientWidth;  // the restored size, kept while iconic
    int clientHeight;
    bool visible;
    bool iconic;
    bool destroying;
    bool xWindowGone;  // another client destroyed the X window
    bool updatePending;
    bool closePending;  // a WM_SYSCOMMAND of SC_CLOSE waits in the queue
    bool erasePending;
    RECT updateRect;
    // The first Expose after mapping repaints what ShowWindow already invalidated.
    bool absorbTopExpose;
    bool absorbGlExpose;
};

constexpr unsigned maxWindows = 64;
extern HandleTable<WindowData, maxWindows> windows;

// The live window of a handle, or nullptr; the layer's own lookup, which
// leaves the thread's error alone.
inline WindowData* findWindow(HWND handle) { return windows.find(handle, HandleType::Window); }
inline HWND handleOf(const WindowData* window) { return static_cast<HWND>(windows.handleOf(window, HandleType::Window)); }
// The DC of a window: same slot and generation, another type tag.
inline WindowData* windowOfDC(HDC dc) { return windows.find(dc, HandleType::DeviceContext); }
inline HDC dcOf(const WindowData* window) { return static_cast<HDC>(windows.handleOf(window, HandleType::DeviceContext)); }

// The same lookups for an API call: a failed one sets the call's error,
// ERROR_INVALID_WINDOW_HANDLE for a window, ERROR_INVALID_HANDLE for a DC.
WindowData* windowForCall(HWND handle);
WindowData* windowOfDCForCall(HDC dc);

// An X window has no empty size: a 0 × 0 client area keeps a 1 × 1 X window.
inline unsigned atLeastOne(int size) { return size > 0 ? static_cast<unsigned>(size) : 1u; }

// The window and the X window it owns (top level or GL child), or nullptr.
WindowData* windowOfX(::Window xWindow);
// Whether an X resource is one of our windows' (top level, GL child or GLX window).
bool isWindowResource(XID resource);
// The X window was destroyed by another client: the window ends as
// DestroyWindow ends it, without touching what the server no longer has.
void endWindowDestroyedByServer(WindowData& window);

// Adds to the update region (clipped to the client area) so WM_PAINT follows.
void invalidate(WindowData& window, const RECT* rect, bool erase);
void validate(WindowData& window);
// The iconic state reported by the window manager; sends the WM_SIZE of it.
void setIconic(WindowData& window, bool iconic);
// A new client size from the X server; sends the WM_SIZE of a resize.
void resizeClient(WindowData& window, int width, int height);

// Sends as SendMessageW does, to the window procedure straight away.
inline LRESULT sendToProc(WindowData& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return window.proc(handleOf(&window), message, wParam, lParam);
}

// ---- The message queue (queue.cpp) ----

// The messages posted to one thread's queue, from any thread: first in first
// out, at most `limit` of them. The storage starts small and doubles when a
// post finds it full, up to the limit; it keeps its size until the queue goes.
class PostedMessages {
public:
    // Windows' default quota of posted messages per queue.
    static constexpr unsigned limit = 10000;

    PostedMessages();
    // False when `limit` messages wait already.
    bool push(const MSG& msg);
    // The oldest message passing the filter, taken out if `remove` is set.
    bool take(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
    void removeWindow(HWND window);

private:
    MSG& at(unsigned index) { return ring[(head + index) % ring.size()]; }
    void removeAt(unsigned index);

    std::mutex lock;
    std::vector<MSG> ring;
    unsigned head = 0;
    // Changed under the lock; read without it, an empty queue costs its owner no locking.
    std::atomic<unsigned> count{0};
};

// One thread's queue, made on the thread's first call that needs it. Other
// threads reach only `posted`; the rest is the owning thread's alone.
struct ThreadQueue {
    PostedMessages posted;
    bool quitPosted = false;
    int quitCode = 0;
    int windowsToClose = 0;
    int windowsToPaint = 0;
};

ThreadQueue& currentQueue();
// The window manager's close request, WM_SYSCOMMAND with SC_CLOSE: one waits
// per window and later ones fold into it, so none is ever lost.
void requestClose(WindowData& window);
void cancelClose(WindowData& window);
DWORD messageTime();

// ---- Pixel formats and GL (pixel_format.cpp, wgl.cpp) ----

struct PixelFormat {
    GLXFBConfig config;
    XVisualInfo visual;
    // Read when the format is first described.
    PIXELFORMATDESCRIPTOR description;
    FormatTraits traits;
};

// The number of the display's formats; 0 (after one line on stderr) when it
// has no GLX or no format that draws to a window.
int pixelFormatCount();
// Format number 1..count, as Win32 numbers them, described; nullptr for any
// other number.
const PixelFormat* numberedFormat(int number);

// Makes no context current if the current one draws on this window.
void releaseContextOf(WindowData& window);

// ---- Frame capture (capture.cpp), set by TALO_CAPTURE_DIR and friends ----

// Reads and checks the settings on the first call; false, after one line on
// stderr that first time, when one of them is bad.
bool captureSettingsUsable();
// Whether SwapBuffers captures: set by the first captureSettingsUsable.
extern bool captureEnabled;
// Counts a presented frame and writes it out if it is one of those asked for.
void captureBeforeSwap(WindowData& window);

}  // namespace winport
