// EGL on the native displays of the window-system seam (X11's and
// Wayland's): what it keeps of each, its pixel formats from the configs that
// draw to windows with desktop OpenGL, and the native windows of each
// platform that its surfaces draw on.
#pragma once

#include "gl_api.h"
#include "x11_loss_guard.h"
#include "x11_pipe_guard.h"

#include <EGL/egl.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace winport {

struct EglFormat {
    EGLConfig config;
    EGLint visual;  // the config's native visual: an X visual id, a DRM format code
    PixelFormat described;
};

// What EGL keeps of one connection, until the window system closes it.
struct EglDisplay {
    NativeDisplay native;
    EGLDisplay display = EGL_NO_DISPLAY;
    std::vector<EglFormat> formats;
};

// The display of the window's connection, initialised and its formats
// listed on the first call for it (a failure told then in one line, and no
// formats after).
EglDisplay& eglDisplayOf(BackendWindow& window);
// Terminates the display of a connection that closes, if EGL has one.
void closeEglDisplay(const NativeDisplay& native);
// Held around the EGL calls that set Mesa up or take it down: a display's
// initialising and ending, and the making of a context. Those of two
// threads' displays at once race inside Mesa's driver.
std::mutex& driverSetUpLock();

// An EGL call that may write to the window system's connection: one that
// finds the connection gone ends the process with the window system's line,
// not by SIGPIPE.
template <typename Call>
auto onConnection(const NativeDisplay& native, Call call)
{
    PipeGuard guard;
    const auto result = call();
    if (guard.broken())
        drawnOn().endIfLost(native);
    return result;
}

// One of Mesa's set-up calls (initialising, making a context, a surface, or
// one current): on X11 Mesa faults there on replies of a server that has
// gone, which is then told as the loss (LossGuard).
template <typename Call>
auto settingUp(const NativeDisplay& native, Call call)
{
    std::optional<LossGuard> guard;
    if (native.platform == NativePlatform::x11)
        guard.emplace(static_cast<Display*>(native.display));
    return onConnection(native, call);
}

// The native window of a platform that an EGL window surface draws on.
struct EglNativeWindow {
    std::uintptr_t window;  // the window system's native window
    void* own;              // what EGL made for it (Wayland's wl_egl_window)
};
// Makes it over the window system's GL window.
EglNativeWindow openNativeWindow(const NativeDisplay& display, const NativeWindow& window, int width, int height);
// What eglCreatePlatformWindowSurface takes of it.
void* surfaceHandle(EglNativeWindow& window);
void fitNativeWindow(EglNativeWindow& window, int width, int height);
void closeNativeWindow(EglNativeWindow& window);
// Whether the native window is still there (another client may destroy an X window).
bool nativeWindowThere(const NativeDisplay& display, const EglNativeWindow& window);
// Where the channels of a config's native visual sit; false when no window of the platform shows it.
bool nativeShifts(const NativeDisplay& display, EGLint visual, const FormatTraits& traits, ChannelShifts& shifts);

}  // namespace winport
