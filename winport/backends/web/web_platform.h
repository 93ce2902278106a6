// The web backend's own state and the page's side of it: each window is an
// element of the page drawn as a window (title bar, close and minimise
// buttons, the canvas as its client area), on which GL draws through the
// OpenGL subset on WebGL 1 (winport/gl/webgl, whose entries it declares
// itself). The page's side is JavaScript (web_page.js); these are its
// entries, and the window's handle names it there.
#pragma once

#include "platform.h"
#include "report.h"

#include <cstdint>

namespace winport {

// The page names a window by the core's handle: nothing more to keep.
inline std::uintptr_t pageKey(const BackendWindow& window) { return reinterpret_cast<std::uintptr_t>(window.handle); }

// What the page tells of its window, as readEvents hands it over.
enum class PageEvent : int {
    none = 0,
    resized = 1,  // width × height: the new client size
    iconic = 2,   // width: 1 for minimised or the page hidden, 0 for shown again
    close = 3,    // the title bar's close button
    lost = 4,     // the browser lost the canvas's WebGL context
    maximized = 5,    // width × height: the client size filling the page
    unmaximized = 6,  // width × height: the client size given back
};

}  // namespace winport

extern "C" {

// ---- Windows (web_page.js) ----

// Whether there is a page to put windows on: none under Node.
bool winport_web_connect(void);

// The window element, not shown yet, with the frame around the client area
// as AdjustWindowRectEx gives it.
void winport_web_create_window(std::uintptr_t handle, const char* title, int clientWidth, int clientHeight,
                               int frameLeft, int frameTop, int frameRight, int frameBottom);
void winport_web_destroy_window(std::uintptr_t handle);
// The element and its canvas take the client size the core chose.
void winport_web_resize_window(std::uintptr_t handle, int clientWidth, int clientHeight);
void winport_web_show_window(std::uintptr_t handle, bool shown);
// The canvas's background shows the class brush until GL draws on it.
void winport_web_erase(std::uintptr_t handle, int grey);
// The oldest event the page has kept, into `handle` and `event` (width, height
// after the kind); PageEvent::none when there is none.
int winport_web_next_event(std::uintptr_t* handle, int* width, int* height);
// The page's size in CSS pixels, no smaller than 800 x 600: the screen a window of it can fill.
void winport_web_screen_size(int* width, int* height);

// ---- Yielding (web_page.js; an Asyncify import) ----

// Lets the browser run its events if the program has not let it for a while.
void winport_web_yield(void);

}
