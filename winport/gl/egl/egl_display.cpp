// EGL displays, formats and contexts, the same on every native window system.
#include "egl_display.h"

#include "report.h"

#include <mutex>

namespace winport {

namespace {

EGLint attribute(EGLDisplay display, EGLConfig config, EGLint name)
{
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

// Channels in the order of a little-endian pixel: blue lowest unless the
// native format's code names red first after its padding (XBGR, ABGR).
void describe(EGLDisplay display, EglFormat& format)
{
    const EGLConfig config = format.config;
    FormatTraits& traits = format.described.traits;
    traits.rgba = attribute(display, config, EGL_COLOR_BUFFER_TYPE) == EGL_RGB_BUFFER;
    // An EGL window surface renders to its back buffer and presents it.
    traits.doubleBuffer = true;
    traits.slow = attribute(display, config, EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG;
    traits.colorBits = attribute(display, config, EGL_BUFFER_SIZE);
    traits.redBits = attribute(display, config, EGL_RED_SIZE);
    traits.greenBits = attribute(display, config, EGL_GREEN_SIZE);
    traits.blueBits = attribute(display, config, EGL_BLUE_SIZE);
    traits.alphaBits = attribute(display, config, EGL_ALPHA_SIZE);
    traits.depthBits = attribute(display, config, EGL_DEPTH_SIZE);
    traits.stencilBits = attribute(display, config, EGL_STENCIL_SIZE);
    traits.samples = attribute(display, config, EGL_SAMPLES);

    const auto fourcc = static_cast<unsigned>(attribute(display, config, EGL_NATIVE_VISUAL_ID));
    const bool redLowest = ((fourcc >> 8) & 0xff) == 'B';
    const int red = traits.redBits, green = traits.greenBits, blue = traits.blueBits;
    format.described.description = describedAs(traits, redLowest
                                                           ? ChannelShifts{0, red, red + green, red + green + blue}
                                                           : ChannelShifts{blue + green, blue, 0, red + green + blue});
}

void listFormats(EglDisplayFormats& egl, const char* name)
{
    EGLint count = 0;
    eglGetConfigs(egl.display, nullptr, 0, &count);
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    eglGetConfigs(egl.display, configs.data(), count, &count);
    for (EGLint i = 0; i < count; ++i) {
        const EGLConfig config = configs[static_cast<std::size_t>(i)];
        if (!(attribute(egl.display, config, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) ||
            !(attribute(egl.display, config, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT))
            continue;
        egl.formats.push_back({config, {}});
        describe(egl.display, egl.formats.back());
    }
    if (egl.formats.empty())
        report("%s offers no EGL config that draws to a window with OpenGL", name);
}

// Held around the EGL calls that set Mesa up or take it down: a display's
// initialising and ending, and the making of a context. Those of two
// threads' displays at once race inside Mesa's driver.
std::mutex& driverSetUpLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

bool openEglDisplay(EglDisplayFormats& egl, EGLenum platform, void* native, const char* name,
                    const std::function<void()>& beforeFailing)
{
    if (egl.tried)
        return egl.display != EGL_NO_DISPLAY;
    egl.tried = true;
    std::unique_lock<std::mutex> hold(driverSetUpLock());
    const EGLDisplay display = eglGetPlatformDisplay(platform, native, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        hold.unlock();
        const unsigned error = static_cast<unsigned>(eglGetError());
        beforeFailing();
        report("%s: EGL cannot be initialised on it (error 0x%x)", name, error);
        return false;
    }
    egl.display = display;
    listFormats(egl, name);
    return true;
}

EGLContext createEglContext(EGLDisplay display, EGLConfig config)
{
    // The API is the calling thread's.
    if (!eglBindAPI(EGL_OPENGL_API))
        return EGL_NO_CONTEXT;
    const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                    EGL_NONE};
    std::lock_guard<std::mutex> hold(driverSetUpLock());
    return eglCreateContext(display, config, EGL_NO_CONTEXT, compatibility);
}

void releaseEglCurrent()
{
    const EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void closeEglDisplay(EglDisplayFormats& egl)
{
    std::lock_guard<std::mutex> hold(driverSetUpLock());
    if (egl.display != EGL_NO_DISPLAY)
        eglTerminate(egl.display);
    egl.display = EGL_NO_DISPLAY;
}

}  // namespace winport
