// What differs between EGL's platforms: the native window a surface draws
// on, and where a native visual keeps its channels.
#include "egl_display.h"

#include "x11_error_trap.h"
#include "x11_visual.h"

#include <X11/Xutil.h>
#include <wayland-egl.h>

#include <algorithm>

namespace winport {

// X11's surfaces take the window system's child window by its id's address;
// Wayland's an wl_egl_window over the surface, which EGL resizes.
EglNativeWindow openNativeWindow(const NativeDisplay& display, const NativeWindow& native, int width, int height)
{
    EglNativeWindow window = {native.window, nullptr};
    if (display.platform == NativePlatform::wayland)
        window.own = wl_egl_window_create(reinterpret_cast<wl_surface*>(native.window), std::max(width, 1),
                                          std::max(height, 1));
    return window;
}

void* surfaceHandle(EglNativeWindow& window) { return window.own ? window.own : &window.window; }

void fitNativeWindow(EglNativeWindow& window, int width, int height)
{
    if (window.own)
        wl_egl_window_resize(static_cast<wl_egl_window*>(window.own), std::max(width, 1), std::max(height, 1), 0, 0);
}

void closeNativeWindow(EglNativeWindow& window)
{
    if (window.own)
        wl_egl_window_destroy(static_cast<wl_egl_window*>(window.own));
    window.own = nullptr;
}

// EGL on X11 makes a context current on a window another client destroyed;
// the server says it is gone.
bool nativeWindowThere(const NativeDisplay& display, const EglNativeWindow& window)
{
    if (display.platform != NativePlatform::x11)
        return true;
    Display* x = static_cast<Display*>(display.display);
    XErrorTrap trap(x);
    XWindowAttributes attributes = {};
    XGetWindowAttributes(x, static_cast<::Window>(window.window), &attributes);
    return !trap.failed();
}

bool nativeShifts(const NativeDisplay& display, EGLint visual, const FormatTraits& traits, ChannelShifts& shifts)
{
    if (display.platform == NativePlatform::x11) {
        XVisualInfo wanted = {};
        wanted.visualid = static_cast<VisualID>(visual);
        wanted.screen = display.screen;
        int count = 0;
        XVisualInfo* found =
            XGetVisualInfo(static_cast<Display*>(display.display), VisualIDMask | VisualScreenMask, &wanted, &count);
        if (!found)
            return false;
        shifts = channelShifts(*found->visual);
        XFree(found);
        return true;
    }
    // A DRM format code: channels in the order of a little-endian pixel, blue
    // lowest unless the code names red first after its padding (XBGR, ABGR).
    const auto fourcc = static_cast<unsigned>(visual);
    const bool redLowest = ((fourcc >> 8) & 0xff) == 'B';
    const int red = traits.redBits, green = traits.greenBits, blue = traits.blueBits;
    shifts = redLowest ? ChannelShifts{0, red, red + green, red + green + blue}
                       : ChannelShifts{blue + green, blue, 0, red + green + blue};
    return true;
}

}  // namespace winport
