// EGL on the Wayland window system's connections and windows.
#pragma once

#include "gl_api.h"

namespace winport {

extern const GlApi eglWaylandApi;

}  // namespace winport
