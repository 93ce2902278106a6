// The GL seam: pixel formats, the drawable over a window's client area,
// contexts, making them current, presenting, and reading a frame back. A GL
// API (GLX, EGL, WebGL, the null one of the tests) fills one GlApi table for the
// window systems it draws on; its functions take the window system's own
// BackendWindow.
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

// A pixel format as Win32 describes it, and its traits for the closest choice.
struct PixelFormat {
    PIXELFORMATDESCRIPTOR description;
    FormatTraits traits;
};

struct GlApi {
    // ---- Pixel formats ----

    // How many formats draw to the window, found on the first call; 0 (after one line) for none.
    int (*formatCount)(BackendWindow& window);
    // Format 0..formatCount()-1 of the window, described on the first call for it.
    const PixelFormat& (*describedFormat)(BackendWindow& window, int index);
    // The formats that may be the closest to the request, with their traits as chooseFormat reads them;
    // nullptr in the table: every format, as describedFormat describes it.
    void (*formatCandidates)(BackendWindow& window, const PIXELFORMATDESCRIPTOR& request, std::vector<int>& indices,
                             std::vector<FormatTraits>& traits);

    // ---- Drawables and contexts ----

    // The GL drawable of the format over the client area; false after one line. `onScreen`: the window
    // shows and is not iconic.
    bool (*createDrawable)(BackendWindow& window, int format, int width, int height, bool onScreen);
    // The GL drawable follows a new client size; nothing without a drawable.
    void (*fitDrawable)(BackendWindow& window, int width, int height);
    // Frees the window's drawable before the window goes, first making no context current if
    // `releaseContext` (one draws on it).
    void (*destroyDrawable)(BackendWindow& window, bool releaseContext);
    // A context for the format, made for the window it is made with (WebGL ties a context to its canvas);
    // nullptr after one line (once).
    BackendContext* (*createContext)(BackendWindow& window, int format);
    // Destroys a context that is current on no thread, or on the calling one.
    void (*deleteContext)(BackendContext* context);
    // Makes the context current on the window's drawable for the calling thread; false after one line.
    bool (*makeCurrent)(BackendWindow& window, BackendContext& context);
    // Makes no context current on the calling thread.
    void (*releaseCurrent)();
    // Presents the back buffer of the window's drawable.
    void (*swapBuffers)(BackendWindow& window);

    // ---- Frame capture ----

    // Whether captured frames can go into `folder`, which then holds every frame whatever takes its name
    // later, and the permissions a frame's file gets there (those of a plain create under the umask, read
    // once, here); false after one line.
    bool (*checkCaptureFolder)(const std::string& folder, unsigned& permissions);

    // Writes the current context's back buffer, width × height, as a PNG `name` in that folder, whole or not
    // at all, with the file permissions `permissions` where files have them; false with the reason in `error`.
    bool (*writeFrame)(int width, int height, const std::string& name, unsigned permissions, std::string& error);
};

}  // namespace winport
