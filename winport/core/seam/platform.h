// A backend of the layer: a window system and the GL APIs that draw on it,
// as tables the core dispatches through, chosen when the first window is
// made: the window system by WINPORT_BACKEND, or the first that answers; then
// its GL API by WINPORT_GL, or the first that draws on the connection.
#pragma once

#include "gl_api.h"
#include "window_system.h"

namespace winport {

struct Backend {
    const char* name;  // as WINPORT_BACKEND names it
    const WindowSystem* windows;
    const GlApi* const* gls;  // in the order tried, ending with nullptr
    // Tried when WINPORT_BACKEND is unset; the null backend of the tests is not.
    bool automatic;
};

}  // namespace winport
