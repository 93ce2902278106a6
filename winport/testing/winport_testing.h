// What the layer's tests and benchmarks see behind the Win32 handles: the X
// connection and the X windows, which the X11 window system keeps, the GLX
// drawables, which GLX keeps, the GL API chosen, and a few limits and
// settings of the layer. Programs never include this; only the target winport_testing
// puts it on the include path.
#pragma once

#include <windows.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

namespace winport {

struct FormatTraits;  // format_choice.h

namespace testing {

// The calling thread's X connection, or nullptr while none is open.
Display* display();

// The top-level X window of a live window (its X size is the client area),
// or 0 for any other handle.
::Window xWindowOf(HWND window);

// The GLX window that GL draws on through a window's DC, or 0 for any other
// handle, before the DC has a pixel format, and where GL is not GLX.
GLXDrawable glDrawableOf(HDC dc);

// The GL API chosen ("glx", "egl", …), or nullptr before the first window.
const char* glApiName();

// How many windows can live at once.
unsigned maxWindows();

// Whether SwapBuffers captures frames: read from the capture settings when
// the first window is made.
bool captureEnabled();

// Pixel format 1..count of a DC's window as describing it reads it, every
// size included; or nullptr for any other number or DC.
const FormatTraits* formatTraits(HDC dc, int number);

}  // namespace testing
}  // namespace winport
