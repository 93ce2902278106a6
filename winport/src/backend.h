// The seam between the layer's core, which keeps the Win32 semantics, and the
// backend that puts them on a window system (X11 and GLX today, chosen by
// WINPORT_BACKEND). The core calls the functions of winport::backend; the
// backend calls the core only through the notify functions below. Each
// backend defines BackendWindow and BackendContext, which the core only
// points to. Formats are numbered from 0 here; Win32's numbers are these + 1.
#pragma once

#include <windows.h>

#include "format_choice.h"

#include <string>

namespace winport {

// A window's state on the window system; the backend's own.
struct BackendWindow;
// A GL rendering context on the window system; the backend's own.
struct BackendContext;

// How many windows can live at once, in the core's table and the backend's:
// far more than any program of ours makes (Wine made 200 and more).
constexpr unsigned maxWindows = 1024;

// A backend's table of windows: an entry is free while its handle is null.
template <typename Window>
Window* freeEntry(Window (&entries)[maxWindows])
{
    for (Window& window : entries)
        if (!window.handle)
            return &window;
    return nullptr;
}

// In pixels.
struct ScreenSize {
    int width;
    int height;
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
    bool placed;  // the program chose the position (no CW_USEDEFAULT)
};

// A pixel format as Win32 describes it, and its traits for the closest choice.
struct PixelFormat {
    PIXELFORMATDESCRIPTOR description;
    FormatTraits traits;
};

namespace backend {

// ---- The connection ----

// Opens the window system on first use; false, after one line on stderr the first time, when it cannot.
bool connect();
// The screen's size in pixels; the window system is connected.
ScreenSize screenSize();
// The window system as the layer's messages name it ("X display :0").
std::string nameForMessages();

// ---- Windows ----

// A top-level window, not shown yet; nullptr when the window system refuses it.
BackendWindow* createWindow(const WindowRequest& request);
// Frees the window's resources, first making no context current if `releaseContext` (one draws on it).
void destroyWindow(BackendWindow& window, bool releaseContext);
// Gives the window the client size WM_NCCALCSIZE answered, which the core has already.
void resizeWindow(BackendWindow& window, int width, int height);
// Shows the window; its first repaint request after that is dropped: ShowWindow has invalidated it already.
void showWindow(BackendWindow& window);
// Hides the window.
void hideWindow(BackendWindow& window);
// Fills the client area with the class brush of its request (which has one).
void erase(BackendWindow& window);

// ---- Events ----

// Turns what the window system has sent into notifications, without waiting; false if nothing was there.
bool readEvents();

// ---- Pixel formats ----

// How many formats draw to a window, found on the first call; 0 (after one line on stderr) for none.
int formatCount();
// Format 0..formatCount()-1, described on the first call for it.
const PixelFormat& describedFormat(int index);
// What the window system tells of every format at once, flags and 1 for each buffer a format has;
// nullptr when it cannot, and each format must be described instead.
const FormatTraits* toldTraits();
// The told traits of one format with the sizes chooseFormat reads filled in.
FormatTraits contenderTraits(int index);

// ---- GL ----

// The GL drawable of the format over the client area; false after one line on stderr. `onScreen`: the window
// shows and is not iconic, so making the drawable repaints it.
bool createDrawable(BackendWindow& window, int format, int width, int height, bool onScreen);
// The GL drawable follows a new client size; nothing without a drawable.
void fitDrawable(BackendWindow& window, int width, int height);
// A context for the format, made for the window of the DC it is made with (WebGL ties a context to its
// canvas); nullptr after one line on stderr (the first time).
BackendContext* createContext(BackendWindow& window, int format);
// Destroys a context that is current on no thread, or on the calling one.
void deleteContext(BackendContext* context);
// Makes the context current on the window's drawable for the calling thread; false if refused.
bool makeCurrent(BackendWindow& window, BackendContext& context);
// Makes no context current on the calling thread.
void releaseCurrent();
// Presents the back buffer of the window's drawable.
void swapBuffers(BackendWindow& window);

// ---- Frame capture ----

// Writes the current context's back buffer, width × height, to a PNG at `path`, whole or not at all;
// false with the reason in `error`.
bool writeFrame(int width, int height, const std::string& path, std::string& error);

}  // namespace backend

// ---- What the backend tells the core, naming the window by its handle ----

// The window system gave the client area a new size.
void notifyResized(HWND window, int width, int height);
// The window manager reports the window iconic, or restored.
void notifyIconic(HWND window, bool iconic);
// Something else hid the window: iconified, if the program shows it.
void notifyHidden(HWND window);
// Part of the client area must be painted again.
void notifyExposed(HWND window, const RECT& area);
// The title bar's close: WM_SYSCOMMAND with SC_CLOSE waits in the queue.
void notifyCloseRequested(HWND window);
// Another client destroyed the window: it ends as DestroyWindow ends it.
void notifyDestroyed(HWND window);

}  // namespace winport
