// The GL seam: pixel formats, the drawable over a window's client area,
// contexts, making them current, presenting, and reading a frame back. A GL
// API (GLX, EGL, WebGL, the null one of the tests) fills one GlApi table for
// the window systems it draws on. It owns what it makes: its drawables, which
// the core keeps beside their windows and hands back, its contexts, and what
// it keeps of each connection (formats, displays), freed when the window
// system says the connection closes. Of the window system it asks only the
// native handles of the window-system seam, through drawnOn().
//
// Threads: any thread may call these with a window or a context it holds
// (a program may draw from a thread of its own), but a context is current on
// one thread at a time, which the core sees to. Formats are numbered from 0
// here; Win32's numbers are these + 1.
#pragma once

#include <windows.h>

#include "format_choice.h"
#include "window_system.h"

#include <string>
#include <vector>

namespace winport {

// A GL rendering context; each GL API derives its own.
struct BackendContext {};

// What GL draws on over a window's client area; each GL API derives its own.
struct BackendDrawable {};

// A pixel format as Win32 describes it, and its traits for the closest choice.
struct PixelFormat {
    PIXELFORMATDESCRIPTOR description;
    FormatTraits traits;
};

struct GlApi {
    const char* name;  // as WINPORT_GL names it

    // Whether it draws on the calling thread's connection (GLX: the X display offers GLX); false with
    // the reason in `whyNot`.
    bool (*drawsOn)(const NativeDisplay& display, std::string& whyNot);
    // The window system closes the connection: what the GL API keeps of it goes; nothing of it is current
    // or left but the formats and the display.
    void (*closeDisplay)(const NativeDisplay& display);

    // ---- Pixel formats ----

    // How many formats draw to the window, found on the first call; 0 (after one line) for none.
    int (*formatCount)(BackendWindow& window);
    // Format 0..formatCount()-1 of the window, described on the first call for it.
    const PixelFormat& (*describedFormat)(BackendWindow& window, int index);
    // The formats that may be the closest to the request, with their traits as chooseFormat reads them;
    // false where the GL API cannot tell (and nullptr in the table): the core reads every format, as
    // describedFormat describes it.
    bool (*formatCandidates)(BackendWindow& window, const PIXELFORMATDESCRIPTOR& request, std::vector<int>& indices,
                             std::vector<FormatTraits>& traits);

    // ---- Drawables and contexts ----

    // The GL drawable of the format over the client area; nullptr after one line. `onScreen`: the window
    // shows and is not iconic.
    BackendDrawable* (*createDrawable)(BackendWindow& window, int format, int width, int height, bool onScreen);
    // The drawable follows a new client size.
    void (*fitDrawable)(BackendDrawable& drawable, int width, int height);
    // Frees the drawable before its window goes, first making no context current if `releaseContext`
    // (one draws on it).
    void (*destroyDrawable)(BackendDrawable* drawable, bool releaseContext);
    // A context for the format, made for the window it is made with (WebGL ties a context to its canvas);
    // nullptr after one line (once).
    BackendContext* (*createContext)(BackendWindow& window, int format);
    // Destroys a context that is current on no thread, or on the calling one.
    void (*deleteContext)(BackendContext* context);
    // Makes the context current on the drawable for the calling thread; false after one line.
    bool (*makeCurrent)(BackendDrawable& drawable, BackendContext& context);
    // Makes no context current on the calling thread.
    void (*releaseCurrent)();
    // Presents the drawable's back buffer.
    void (*swapBuffers)(BackendDrawable& drawable);

    // ---- Frame capture ----

    // Whether captured frames can go into `folder`, which then holds every frame whatever takes its name
    // later, and the permissions a frame's file gets there (those of a plain create under the umask, read
    // once, here); false after one line.
    bool (*checkCaptureFolder)(const std::string& folder, unsigned& permissions);

    // Writes the current context's back buffer, width × height, as a PNG `name` in that folder, whole or not
    // at all, with the file permissions `permissions` where files have them; false with the reason in `error`.
    bool (*writeFrame)(int width, int height, const std::string& name, unsigned permissions, std::string& error);
};

// The window system the chosen GL API draws on, whose native handles it asks for.
const WindowSystem& drawnOn();

}  // namespace winport
