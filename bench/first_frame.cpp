// Preloaded by first_frame_launch into a program to measure its start-up
// the same way whatever the program: from the exec to the first frame
// presented, that is once the first glXSwapBuffers has returned and the X
// server has handled everything sent before it. Built with
// TALO_FIRST_FRAME_WAYLAND (the module first_frame_wayland), the same for a
// Wayland client: once the first eglSwapBuffers has returned and the
// compositor has handled everything sent before it.
//
// TALO_EXEC_NS          CLOCK_MONOTONIC nanoseconds at the exec (the launcher sets it)
// TALO_STARTUP_REPORT   file that gets "MILLISECONDS"; the process then ends
//                       at once with status 0.
#ifdef TALO_FIRST_FRAME_WAYLAND
#include <EGL/egl.h>
#include <dlfcn.h>
#include <wayland-client.h>
#else
#include "next_swap.h"
#endif

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* reason)
{
    std::fprintf(stderr, "first_frame: %s\n", reason);
    _exit(1);
}

[[noreturn]] void reportAndExit(long long presentedNs)
{
    const char* exec = std::getenv("TALO_EXEC_NS");
    char* end = nullptr;
    const long long execNs = exec ? std::strtoll(exec, &end, 10) : 0;
    if (!exec || end == exec || *end)
        fail("TALO_EXEC_NS holds no time: start the program with first_frame_launch");
    const char* path = std::getenv("TALO_STARTUP_REPORT");
    FILE* report = path ? std::fopen(path, "w") : nullptr;
    if (!report)
        fail("cannot write TALO_STARTUP_REPORT");
    std::fprintf(report, "%.3f\n", static_cast<double>(presentedNs - execNs) / 1e6);
    std::fclose(report);
    _exit(0);
}

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

#ifdef TALO_FIRST_FRAME_WAYLAND
// The program's connection, for the round trip after its first frame.
wl_display* connection = nullptr;
#endif

}  // namespace

extern "C" {

#ifndef TALO_FIRST_FRAME_WAYLAND
void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    nextGlXSwapBuffers(display, drawable);
    XSync(display, False);
    reportAndExit(monotonicNs());
}
#else
wl_display* wl_display_connect(const char* name)
{
    using Connect = wl_display* (*)(const char*);
    static const Connect next = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "wl_display_connect"));
    connection = next(name);
    return connection;
}

EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface)
{
    using Swap = EGLBoolean (*)(EGLDisplay, EGLSurface);
    static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
    if (!next(display, surface))
        fail("the first eglSwapBuffers failed");
    if (!connection)
        fail("the program swapped before it connected to a compositor");
    // On a queue of its own: the program's handlers see nothing of it.
    wl_event_queue* queue = wl_display_create_queue(connection);
    if (wl_display_roundtrip_queue(connection, queue) < 0)
        fail("lost the compositor after the first frame");
    reportAndExit(monotonicNs());
}
#endif

}  // extern "C"
