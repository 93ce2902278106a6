// The accessors of winport_testing.h, for the layer's tests and benchmarks.
#include "winport_testing.h"

#include "internal.h"

namespace winport::testing {

// Null while no connection exists; asking for it does not open one.
Display* display()
{
    const Connection* c = existingConnection();
    return c ? c->display : nullptr;
}

::Window xWindowOf(HWND handle)
{
    const WindowData* window = findWindow(handle);
    return window ? window->xWindow : 0;
}

// Gives 0 both for a DC without a window and for a window that has no GL drawable yet.
GLXDrawable glDrawableOf(HDC dc)
{
    const WindowData* window = windowOfDC(dc);
    return window ? window->glDrawable : 0;
}

bool captureEnabled() { return winport::captureEnabled; }

// Points into the format's own entry, so nothing is copied; null when no format has that number.
const FormatTraits* formatTraits(int number)
{
    const PixelFormat* format = numberedFormat(number);
    return format ? &format->traits : nullptr;
}

}  // namespace winport::testing
