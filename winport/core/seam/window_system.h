// The window-system seam: what the core asks of a window system (X11,
// Wayland, the web page, or the null one of the tests), what a GL API asks of
// it (its native handles, as GLFW's getEGLNativeDisplay and
// getEGLNativeWindow), and what a window system tells the core back. A
// backend fills one WindowSystem table; the core and the GL APIs call nothing
// else of it, and the backend calls the core only through the notify
// functions below and report.h. It knows no GL type.
//
// Threads: as in Win32, a window belongs to the thread that made it. The
// functions on a window run on that thread (the core runs another thread's
// calls there); connect, endThread and readEvents act on the calling
// thread's own connection, so each thread reads its own windows' events,
// and screenSize on it too. A notification may destroy the window it names (the
// program's procedure runs inside it): a backend touches nothing of that
// window after one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace winport {

// A window as the window system has it; each backend derives its own.
struct BackendWindow {
    HWND handle;  // the core's window, which notifications name
};

// In pixels.
struct ScreenSize {
    int width;
    int height;
};

// The non-client frame the core counts around a client area, each side's
// thickness in pixels: a window system that draws a frame draws this one.
struct FrameMetrics {
    LONG left, top, right, bottom;
};

// What a top-level window is made of.
struct WindowRequest {
    HWND handle;            // the core's window, which the backend notifies about
    const char* title;      // UTF-8, as window systems take text
    const char* className;  // UTF-8
    int backgroundGrey;     // the class brush's grey level 0..255, -1 for none
    bool arrowCursor;       // the class has a cursor: the arrow
    POINT clientOrigin;     // in screen coordinates
    int clientWidth;        // may be 0 or less: the frame took it all
    int clientHeight;
    bool placed;         // the program chose the position (no CW_USEDEFAULT)
    FrameMetrics frame;  // of an overlapped window, for a window system that draws frames
};

// What a window system is natively, for a GL API to pick its own calls.
enum class NativePlatform { none, x11, wayland, web };

// A connection of the window system as a GL API draws through it: the key
// of what the GL API keeps of it.
struct NativeDisplay {
    NativePlatform platform;
    void* display;  // an Xlib Display*, a wl_display*; nullptr on the web and the null system
    int screen;     // X11's
    void* connection;  // the window system's own, for holdDisplay and releaseDisplay
};

// The window a GL API draws on over a client area.
struct NativeWindow {
    std::uintptr_t window;  // an X window of the visual asked for, a wl_surface*; 0 elsewhere
    unsigned long visual;   // X11's visual id of that window
};

struct WindowSystem {
    // ---- The connection ----

    // Opens the window system for the calling thread on its first call; false with the reason in `whyNot`
    // (such as "cannot open X display :0") when it cannot, every later call of that thread false too.
    bool (*connect)(std::string& whyNot);
    // The calling thread has ended and the core has freed its windows: what the thread opened goes once
    // nothing uses it any more. At the process's end nothing is called: the connections go with it.
    void (*endThread)();
    // The screen's size; the calling thread is connected.
    ScreenSize (*screenSize)();
    // The widest and tallest client area the window system and its GL can hold and present.
    int (*largestClientSize)();
    // The window system as the layer's lines name it ("X display :0").
    std::string (*nameForMessages)();

    // ---- Windows, on the thread that made them ----

    // A top-level window, not shown yet; nullptr after one line when the window system refuses it.
    BackendWindow* (*createWindow)(const WindowRequest& request);
    // Frees the window; the GL API has freed its drawable first.
    void (*destroyWindow)(BackendWindow& window);
    // Gives the window the client size WM_NCCALCSIZE answered, which the core has already.
    void (*resizeWindow)(BackendWindow& window, int width, int height);
    // Shows the window. The core has invalidated the whole client area already: what showing it
    // exposes needs no notifyExposed.
    void (*showWindow)(BackendWindow& window);
    void (*hideWindow)(BackendWindow& window);
    // Fills the client area with the class brush of its request (which has one).
    void (*erase)(BackendWindow& window);

    // ---- For the GL API, on any thread that holds the window ----

    // The calling thread's connection; it is connected.
    NativeDisplay (*nativeDisplay)();
    // The window's connection.
    NativeDisplay (*displayOf)(BackendWindow& window);
    // The native window GL draws on over the client area of width × height, of the visual `visual` where
    // the window system has visuals (X11: a child window of it, which follows the client area); 0 after
    // one line. `onScreen`: the window shows and is not iconic. Once a window, closed before it goes.
    NativeWindow (*openGlWindow)(BackendWindow& window, unsigned long visual, int width, int height,
                                 bool onScreen);
    void (*closeGlWindow)(BackendWindow& window);
    // Whether a frame may be presented on the window now (Wayland: the window is shown, and the
    // compositor has shown the last frame or the wait for it ran out); the window system takes GL's
    // frames for the client area's from then on.
    bool (*beforePresent)(BackendWindow& window);
    // After a GL call on the display failed: ends the process with the window system's line if the
    // connection has been lost, which is then the cause to tell.
    void (*endIfLost)(const NativeDisplay& display);
    // The connection stays open while held (a GL context outlives its window and its thread).
    void (*holdDisplay)(const NativeDisplay& display);
    void (*releaseDisplay)(const NativeDisplay& display);

    // ---- Events ----

    // Turns what the window system has sent to the calling thread's windows into notifications, without
    // waiting; false if nothing was there.
    bool (*readEvents)();
};

// The GL entries of a window system without a native connection (the page,
// the null one): nothing to hold or to lose, no window of a visual to make,
// every frame presented.
namespace unconnected {
inline NativeWindow openGlWindow(BackendWindow& window, unsigned long, int, int, bool)
{
    return {reinterpret_cast<std::uintptr_t>(window.handle), 0};
}
inline void closeGlWindow(BackendWindow&) {}
inline bool beforePresent(BackendWindow&) { return true; }
inline void endIfLost(const NativeDisplay&) {}
inline void holdDisplay(const NativeDisplay&) {}
inline void releaseDisplay(const NativeDisplay&) {}

// Those entries of its table, by name.
inline void fill(WindowSystem& t)
{
    t.openGlWindow = openGlWindow;
    t.closeGlWindow = closeGlWindow;
    t.beforePresent = beforePresent;
    t.endIfLost = endIfLost;
    t.holdDisplay = holdDisplay;
    t.releaseDisplay = releaseDisplay;
}
}  // namespace unconnected

// ---- What the window system tells the core, on the window's thread, naming it by its handle ----

// The window system gave the client area a new size.
void notifyResized(HWND window, int width, int height);
// The window fills the screen (maximised), or has its own size back (restored), with this client
// area now; a later notifyResized keeps it maximised. Told when the state changes.
void notifyMaximized(HWND window, bool maximized, int width, int height);
// The window is iconic, or restored.
void notifyIconic(HWND window, bool iconic);
// Something else hid the window: iconified, if the program shows it.
void notifyHidden(HWND window);
// Part of the client area must be painted again.
void notifyExposed(HWND window, const RECT& area);
// The title bar's close: WM_SYSCOMMAND with SC_CLOSE waits in the queue.
void notifyCloseRequested(HWND window);
// Another client destroyed the window, or what it draws on: it ends as DestroyWindow ends it.
void notifyDestroyed(HWND window);

// ---- What the window system tells the core of its connections ----

// The connection is closing, on whichever thread let it go: the GL API frees what it keeps of it first.
void notifyDisplayClosing(const NativeDisplay& display);

}  // namespace winport
