// The X11 window system as the core's table has it.
#include "x11_platform.h"

namespace winport {

// X keeps sizes and positions in 16 bits, up to 32767, but llvmpipe draws on
// at most GL_MAX_VIEWPORT_DIMS, 16384 (the least texture size of GL 4.1 on):
// a wider drawable shows a smaller picture, and presenting one of 32767 × 32767
// overflows Xlib's request. 16384 × 16384 presents (about 2 GB, a second).
int x11::largestClientSize() { return 16384; }

extern const WindowSystem x11WindowSystem = {
    x11::connect,         x11::endThread,    x11::screenSize,    x11::largestClientSize,
    x11::nameForMessages, x11::createWindow, x11::destroyWindow, x11::resizeWindow,
    x11::showWindow,      x11::hideWindow,   x11::erase,         x11::readEvents,
};

}  // namespace winport
