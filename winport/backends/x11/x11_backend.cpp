// The X11 window system as the core's table has it.
#include "x11_platform.h"

namespace winport {

// X keeps sizes and positions in 16 bits, up to 32767, but llvmpipe draws on
// at most GL_MAX_VIEWPORT_DIMS, 16384 (the least texture size of GL 4.1 on):
// a wider drawable shows a smaller picture, and presenting one of 32767 × 32767
// overflows Xlib's request. 16384 × 16384 presents (about 2 GB, a second).
int x11::largestClientSize() { return 16384; }

namespace {
// Every frame may be presented: X shows a hidden window's when it maps.
bool presentAlways(BackendWindow&) { return true; }
}  // namespace

extern const WindowSystem x11WindowSystem = [] {
    WindowSystem t{};
    t.connect = x11::connect;
    t.endThread = x11::endThread;
    t.screenSize = x11::screenSize;
    t.largestClientSize = x11::largestClientSize;
    t.nameForMessages = x11::nameForMessages;
    t.createWindow = x11::createWindow;
    t.destroyWindow = x11::destroyWindow;
    t.resizeWindow = x11::resizeWindow;
    t.showWindow = x11::showWindow;
    t.hideWindow = x11::hideWindow;
    t.erase = x11::erase;
    t.nativeDisplay = x11::nativeDisplay;
    t.displayOf = x11::displayOf;
    t.openGlWindow = x11::openGlWindow;
    t.closeGlWindow = x11::closeGlWindow;
    t.beforePresent = presentAlways;
    t.endIfLost = x11::endIfLost;
    t.holdDisplay = X11Connections::hold;
    t.releaseDisplay = X11Connections::unhold;
    t.readEvents = x11::readEvents;
    return t;
}();

}  // namespace winport
