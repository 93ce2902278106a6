// The Wayland window system as the core's table has it.
#include "wayland_platform.h"

namespace winport {

extern const WindowSystem waylandWindowSystem = {
    wayland::connect,       wayland::endThread,    wayland::screenSize,    wayland::largestClientSize,
    wayland::nameForMessages, wayland::createWindow, wayland::destroyWindow, wayland::resizeWindow,
    wayland::showWindow,    wayland::hideWindow,   wayland::erase,         wayland::readEvents,
};

}  // namespace winport
