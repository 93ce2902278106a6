// EGL on any native display: the display, its pixel formats from the configs
// that draw to windows with desktop OpenGL, and compatibility-profile
// contexts. A window system's EGL (egl_wayland.cpp) adds its native windows
// and fills the GL seam's table; an X11 EGL could add its own the same way.
#pragma once

#include "gl_api.h"

#include <EGL/egl.h>

#include <functional>
#include <vector>

namespace winport {

struct EglFormat {
    EGLConfig config;
    PixelFormat described;
};

// A native display's EGL display and formats, found on the first call for them.
struct EglDisplayFormats {
    EGLDisplay display = EGL_NO_DISPLAY;
    bool tried = false;
    std::vector<EglFormat> formats;
};

// Initialises EGL on the native display (once; later calls say how the
// first went) and lists its formats; false, or no formats, after one line
// naming the window system as `name`. A failure first calls `beforeFailing`,
// which ends the process if the window system itself has gone.
bool openEglDisplay(EglDisplayFormats& egl, EGLenum platform, void* native, const char* name,
                    const std::function<void()>& beforeFailing);
// A compatibility-profile desktop OpenGL context of the config; EGL_NO_CONTEXT if EGL gives none.
EGLContext createEglContext(EGLDisplay display, EGLConfig config);
// Makes no context current on the calling thread.
void releaseEglCurrent();
// Terminates the display; its contexts and surfaces are gone.
void closeEglDisplay(EglDisplayFormats& egl);

}  // namespace winport
