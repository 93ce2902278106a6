// EGL displays and their formats, the same on every native window system.
#include "egl_display.h"

#include "report.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <memory>

namespace winport {

namespace {

// Every display EGL has been asked about, until the window system closes it;
// at the process's end what is open goes with it, as the connections do.
std::mutex displaysLock;
// Held by a reference to a heap vector that is never deleted, so no destructor runs at exit while
// another thread may still use a display. Each entry has its own allocation, so references from
// eglDisplayOf stay valid when the vector grows or another entry is erased.
std::vector<std::unique_ptr<EglDisplay>>& displays = *new std::vector<std::unique_ptr<EglDisplay>>;

// A query that fails leaves the value at 0, which reads as no bits or no flags.
EGLint attribute(EGLDisplay display, EGLConfig config, EGLint name)
{
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

// An EGL window surface renders to its back buffer and presents it: every
// format is double-buffered.
bool describe(const EglDisplay& egl, EglFormat& format)
{
    const EGLDisplay display = egl.display;
    const EGLConfig config = format.config;
    FormatTraits& traits = format.described.traits;
    traits.rgba = attribute(display, config, EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER;
    traits.doubleBuffer = true;
    traits.slow = attribute(display, config, EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG;
    // EGL counts alpha in the buffer size: 8 bits each of red, green, blue and alpha give 32, and
    // 24 without alpha.
    traits.colorBits = attribute(display, config, EGL_BUFFER_SIZE);
    traits.redBits = attribute(display, config, EGL_RED_SIZE);
    traits.greenBits = attribute(display, config, EGL_GREEN_SIZE);
    traits.blueBits = attribute(display, config, EGL_BLUE_SIZE);
    traits.alphaBits = attribute(display, config, EGL_ALPHA_SIZE);
    traits.depthBits = attribute(display, config, EGL_DEPTH_SIZE);
    traits.stencilBits = attribute(display, config, EGL_STENCIL_SIZE);
    traits.samples = attribute(display, config, EGL_SAMPLES);
    format.visual = attribute(display, config, EGL_NATIVE_VISUAL_ID);
    ChannelShifts shifts = {};
    // Needs the channel sizes read above, as the shifts may be worked out from them. On false,
    // listFormats drops the config.
    if (!nativeShifts(egl.native, format.visual, traits, shifts))
        return false;
    format.described.description = describedAs(traits, shifts);
    return true;
}

// Asks for the number of configs first, then fetches that many; the second call sets the count to
// what was really written. The order EGL gives is kept, and the position in the list is the format
// index used everywhere else.
void listFormats(EglDisplay& egl, const char* name)
{
    EGLint count = 0;
    eglGetConfigs(egl.display, nullptr, 0, &count);
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    eglGetConfigs(egl.display, configs.data(), count, &count);
    for (EGLint i = 0; i < count; ++i) {
        const EGLConfig config = configs[static_cast<std::size_t>(i)];
        // Both attributes are bit masks, so a config that also serves pbuffers or OpenGL ES still
        // passes.
        if (!(attribute(egl.display, config, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) ||
            !(attribute(egl.display, config, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT))
            continue;
        EglFormat format = {config, 0, {}};
        if (describe(egl, format))
            egl.formats.push_back(format);
    }
    if (egl.formats.empty())
        report("%s offers no EGL config that draws to a window with OpenGL", name);
}

// Everything but X11 is taken for Wayland, which holds because drawsOn accepts only these two.
EGLenum platformOf(const NativeDisplay& native)
{
    return native.platform == NativePlatform::x11 ? EGL_PLATFORM_X11_KHR : EGL_PLATFORM_WAYLAND_KHR;
}

// A failure first asks the window system whether it has gone, which is then the line to give.
void open(EglDisplay& egl)
{
    const std::string name = drawnOn().nameForMessages();
    // Kept through listFormats on success; a unique_lock, so that the failure path can let go
    // early.
    std::unique_lock<std::mutex> hold(driverSetUpLock());
    const EGLDisplay display = eglGetPlatformDisplay(platformOf(egl.native), egl.native.display, nullptr);
    if (display == EGL_NO_DISPLAY ||
        !settingUp(egl.native, [display] { return eglInitialize(display, nullptr, nullptr); })) {
        // Released first, so that checking for a lost connection and reporting do not hold up
        // other threads' set-up.
        hold.unlock();
        const unsigned error = static_cast<unsigned>(eglGetError());
        drawnOn().endIfLost(egl.native);
        report("%s: EGL cannot be initialised on it (error 0x%x)", name.c_str(), error);
        return;
    }
    // Set only after a successful start: otherwise it stays EGL_NO_DISPLAY with no formats, and
    // closeEglDisplay knows there is nothing to terminate.
    egl.display = display;
    listFormats(egl, name.c_str());
}

}  // namespace

// A local static is built on first use, even when two threads arrive together. The mutex is not
// recursive, so no caller may hold it when calling eglDisplayOf.
std::mutex& driverSetUpLock()
{
    static std::mutex lock;
    return lock;
}

// Connections are told apart by their native display pointer alone. The list stays locked while a
// new display opens, so a second thread asking for the same one waits and then finds it ready.
EglDisplay& eglDisplayOf(BackendWindow& window)
{
    const NativeDisplay native = drawnOn().displayOf(window);
    std::lock_guard<std::mutex> hold(displaysLock);
    for (const auto& display : displays)
        if (display->native.display == native.display)
            return *display;
    // Stored before opening and kept if that fails, so later calls find the entry and do not try
    // again.
    displays.push_back(std::make_unique<EglDisplay>());
    EglDisplay& egl = *displays.back();
    egl.native = native;
    open(egl);
    return egl;
}

// Takes the entry out of the list under one lock, then terminates it under the other, so other
// threads can look up their displays meanwhile. References to this display end here, and a
// connection EGL was never asked about is passed over.
void closeEglDisplay(const NativeDisplay& native)
{
    std::unique_ptr<EglDisplay> closing;
    {
        std::lock_guard<std::mutex> hold(displaysLock);
        const auto found = std::find_if(displays.begin(), displays.end(),
                                        [&native](const auto& d) { return d->native.display == native.display; });
        if (found == displays.end())
            return;
        closing = std::move(*found);
        displays.erase(found);
    }
    std::lock_guard<std::mutex> hold(driverSetUpLock());
    if (closing->display != EGL_NO_DISPLAY)
        eglTerminate(closing->display);
}

}  // namespace winport
