// GLX on the X11 window system's displays, through the native handles of the
// window-system seam: the GL seam's functions in glxGl, and what its sources
// share.
#pragma once

#include "gl_api.h"
#include "report.h"
#include "x11_error_trap.h"
#include "x11_loss_guard.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <mutex>
#include <string>
#include <vector>

namespace winport {

struct DisplayFormats;  // glx_formats.cpp

// What GLX keeps of one X connection: its formats, found on the first call
// for them. Freed when the window system closes the connection.
struct GlxDisplay {
    NativeDisplay native;
    Display* display;
    int screen;
    DisplayFormats* formats;
};

// The display of a window, its GlxDisplay made on the first call for it.
GlxDisplay& glxDisplayOf(BackendWindow& window);

// What GL draws on over a window's client area: a GLX window of the window
// system's GL window. Mesa frees what it keeps for a drawable only when the
// drawable is a GLX one destroyed as such.
struct GlxDrawable : BackendDrawable {
    BackendWindow* window;
    Display* display;
    ::Window native;
    GLXWindow drawable;
};

// A GLX context and the display it was made on, which it holds open.
struct GlxContext : BackendContext {
    GLXContext context;
    NativeDisplay display;
};

namespace glx {
int formatCount(BackendWindow& window);
const PixelFormat& describedFormat(BackendWindow& window, int index);
bool formatCandidates(BackendWindow& window, const PIXELFORMATDESCRIPTOR& request, std::vector<int>& indices,
                      std::vector<FormatTraits>& traits);
void freeFormats(DisplayFormats* formats);
}  // namespace glx

// The config and visual of format 0..formatCount()-1 on a display.
GLXFBConfig configOf(const GlxDisplay& display, int format);
const XVisualInfo& visualOf(const GlxDisplay& display, int format);

// Held around the GLX calls that set Mesa up: its driver's first call on a
// connection and the making of a context. Those of two connections at once
// race inside Mesa.
std::mutex& glxSetUpLock();

}  // namespace winport
