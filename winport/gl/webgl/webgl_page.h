// WebGL's side of the page (web_page.js defines the entries): contexts on a
// window's canvas, which the page names by the window's handle, presenting,
// and the captured frames. The GL API's own declarations: it sees the web
// window system only through the seam.
#pragma once

#include "gl_api.h"
#include "report.h"

#include <cstdint>

namespace winport {

struct WebGLContext : BackendContext {
    int handle;   // the GL subset's handle of the WebGL context
    HWND window;  // whose canvas it draws on
};

// The traits of WebGL's drawing buffer: one probe context tells them.
struct WebGLTraits {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
};

}  // namespace winport

extern "C" {

// ---- WebGL (web_page.js) ----

// The drawing buffer's traits from a probe context on the window's canvas,
// of the first format (opaque, with depth and stencil), kept as the window's
// context if its format is that one and lost at any other; false, with
// nothing written, when the browser gives no WebGL.
bool winport_web_probe_webgl(std::uintptr_t handle, winport::WebGLTraits* traits);
// A WebGL 1 context on the window's canvas; 0 when refused.
int winport_web_create_context(std::uintptr_t handle, bool alpha, bool depth, bool stencil);
void winport_web_delete_context(int context);
// Makes the context current (0: none).
bool winport_web_make_current(int context);
// The canvas's drawing buffer follows the client size.
void winport_web_fit_canvas(std::uintptr_t handle, int width, int height);

// ---- Presenting (web_page.js; an Asyncify import) ----

// Counts a presented frame and waits for the browser's next animation frame,
// in which the page shows what was drawn.
void winport_web_present(void);

// ---- Frame capture (web_page.js) ----

// Encodes width × height RGBA rows, bottom row first, as a PNG and keeps it in
// the page under the file name `name`; false when the browser could not encode it.
bool winport_web_keep_png(const std::uint8_t* rows, int width, int height, const char* name);
}
