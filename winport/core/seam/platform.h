// A backend of the layer: a window system and the GL API that draws on it,
// as one table the core dispatches through, chosen when the first window is
// made (by WINPORT_BACKEND, or the first whose window system answers).
#pragma once

#include "gl_api.h"
#include "window_system.h"

namespace winport {

struct Backend {
    const char* name;  // as WINPORT_BACKEND names it
    const WindowSystem* windows;
    const GlApi* gl;
    // Tried when WINPORT_BACKEND is unset; the null backend of the tests is not.
    bool automatic;
};

}  // namespace winport
