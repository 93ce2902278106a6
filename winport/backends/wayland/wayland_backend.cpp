// The Wayland window system with EGL, as the core's table has it.
#include "egl_wayland.h"
#include "wayland_platform.h"

namespace winport {

namespace {
const WindowSystem waylandWindowSystem = {
    wayland::connect,       wayland::endThread,    wayland::screenSize,    wayland::largestClientSize,
    wayland::nameForMessages, wayland::createWindow, wayland::destroyWindow, wayland::resizeWindow,
    wayland::showWindow,    wayland::hideWindow,   wayland::erase,         wayland::readEvents,
};
}  // namespace

extern const Backend waylandBackend = {"wayland", &waylandWindowSystem, &eglWaylandApi, true};

}  // namespace winport
