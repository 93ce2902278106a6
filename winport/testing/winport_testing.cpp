// The accessors of winport_testing.h: the core's tables and settings, what
// the X11 window system keeps of the connection and the windows, and GLX's
// drawables.
#include "winport_testing.h"

#include "glx_platform.h"
#include "internal.h"
#include "x11_platform.h"

#include <string>

namespace winport::testing {

Display* display()
{
    const Connection* c = existingConnection();
    return c ? c->display : nullptr;
}

// The X11 backend's windows, where it is the backend chosen.
const X11Window* x11WindowOf(const WindowData* window)
{
    const bool onX11 = platform() && std::string(platform()->name) == "x11";
    return window && onX11 ? static_cast<const X11Window*>(window->backend) : nullptr;
}

::Window xWindowOf(HWND handle)
{
    const X11Window* window = x11WindowOf(findWindow(handle));
    return window ? window->xWindow : 0;
}

GLXDrawable glDrawableOf(HDC dc)
{
    const WindowData* window = windowOfDC(dc);
    const bool onGlx = x11WindowOf(window) && std::string(glApi().name) == "glx";
    return onGlx && window->drawable ? static_cast<const GlxDrawable*>(window->drawable)->drawable : 0;
}

const char* glApiName() { return platform() ? glApi().name : nullptr; }

unsigned maxWindows() { return winport::maxWindows; }

bool captureEnabled() { return winport::captureEnabled; }

const FormatTraits* formatTraits(HDC dc, int number)
{
    WindowData* window = windowOfDC(dc);
    const PixelFormat* format = window ? numberedFormat(*window, number) : nullptr;
    return format ? &format->traits : nullptr;
}

}  // namespace winport::testing
