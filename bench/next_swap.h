// For a module preloaded to watch a program's frames: the glXSwapBuffers
// that its own one stands in front of.
#pragma once

#include <GL/glx.h>

#include <dlfcn.h>

inline void nextGlXSwapBuffers(Display* display, GLXDrawable drawable)
{
    using Swap = void (*)(Display*, GLXDrawable);
    static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    next(display, drawable);
}
