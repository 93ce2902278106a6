// The Wayland window system as the core's table has it.
#include "wayland_platform.h"

namespace winport {

// Fills the table of function pointers through which the core reaches the Wayland functions, built
// once when the constant is initialised.
extern const WindowSystem waylandWindowSystem = [] {
    WindowSystem t{};
    t.connect = wayland::connect;
    t.endThread = wayland::endThread;
    t.screenSize = wayland::screenSize;
    t.largestClientSize = wayland::largestClientSize;
    t.nameForMessages = wayland::nameForMessages;
    t.createWindow = wayland::createWindow;
    t.destroyWindow = wayland::destroyWindow;
    t.resizeWindow = wayland::resizeWindow;
    t.showWindow = wayland::showWindow;
    t.hideWindow = wayland::hideWindow;
    t.erase = wayland::erase;
    t.nativeDisplay = wayland::nativeDisplay;
    t.displayOf = wayland::displayOf;
    t.openGlWindow = wayland::openGlWindow;
    t.closeGlWindow = wayland::closeGlWindow;
    t.beforePresent = wayland::beforePresent;
    t.endIfLost = wayland::endIfLost;
    // Hold and release go straight to the per-thread connection counter, so a connection whose
    // thread has ended stays open until its last use is released.
    t.holdDisplay = WaylandConnections::hold;
    t.releaseDisplay = WaylandConnections::unhold;
    t.readEvents = wayland::readEvents;
    return t;
}();

}  // namespace winport
