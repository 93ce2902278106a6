// The accessors of winport_testing.h: the core's tables and settings, and
// what the X11 backend keeps of the connection and the windows.
#include "winport_testing.h"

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
    const X11Window* window = x11WindowOf(windowOfDC(dc));
    return window ? window->glDrawable : 0;
}

unsigned maxWindows() { return winport::maxWindows; }

bool captureEnabled() { return winport::captureEnabled; }

const FormatTraits* formatTraits(HDC dc, int number)
{
    WindowData* window = windowOfDC(dc);
    const PixelFormat* format = window ? numberedFormat(*window, number) : nullptr;
    return format ? &format->traits : nullptr;
}

}  // namespace winport::testing
