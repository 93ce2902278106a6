// The window-system seam: what the core asks of a window system (X11,
// Wayland, the web page, or the null one of the tests), and what a window
// system tells the core back. A backend fills one WindowSystem table; the core calls nothing
// else of it, and the backend calls the core only through the notify
// functions below and report.h.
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

    // ---- Events ----

    // Turns what the window system has sent to the calling thread's windows into notifications, without
    // waiting; false if nothing was there.
    bool (*readEvents)();
};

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

}  // namespace winport
