// The accessors of winport_testing.h: the core's tables and settings, and
// what the X11 backend keeps of the connection and the windows.
#include "winport_testing.h"

#include "internal.h"
#include "x11_platform.h"

namespace winport::testing {

Display* display()
{
    const Connection* c = existingConnection();
    return c ? c->display : nullptr;
}

::Window xWindowOf(HWND handle)
{
    const WindowData* window = findWindow(handle);
    return window ? window->backend->xWindow : 0;
}

GLXDrawable glDrawableOf(HDC dc)
{
    const WindowData* window = windowOfDC(dc);
    return window ? window->backend->glDrawable : 0;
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
