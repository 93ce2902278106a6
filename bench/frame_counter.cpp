// Preloaded (LD_PRELOAD) into a program to measure its frame rate and its
// heap allocations per frame, the same way whatever the program: it counts
// the calls of glXSwapBuffers (and of eglSwapBuffers in a build with
// Wayland), and the heap counter linked in beside it
// counts the allocations.
//
// TALO_FRAME_SECONDS  how long to measure, after the first 100 frames (default 3)
// TALO_FRAME_REPORT   file that gets "FRAMES_PER_SECOND ALLOCATIONS_PER_FRAME";
//                     the process then ends at once with status 0.
#include "heap_counter.h"

#include "next_swap.h"

#ifdef TALO_FRAME_COUNTER_EGL
#include <EGL/egl.h>
#endif

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr long warmUpFrames = 100;

void reportAndExit(double framesPerSecond, double allocationsPerFrame)
{
    const char* path = std::getenv("TALO_FRAME_REPORT");
    if (FILE* report = path ? std::fopen(path, "w") : nullptr) {
        std::fprintf(report, "%.1f %.2f\n", framesPerSecond, allocationsPerFrame);
        std::fclose(report);
    } else {
        std::fprintf(stderr, "frame_counter: cannot write TALO_FRAME_REPORT\n");
    }
    _exit(0);
}

void countFrame()
{
    using Clock = std::chrono::steady_clock;
    static long frames = 0;
    static Clock::time_point start;
    static std::size_t allocationsAtStart = 0;
    static const double seconds = [] {
        const char* text = std::getenv("TALO_FRAME_SECONDS");
        return text ? std::atof(text) : 3.0;
    }();

    ++frames;
    if (frames == warmUpFrames) {
        start = Clock::now();
        allocationsAtStart = heapAllocations();
        return;
    }
    if (frames < warmUpFrames)
        return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (elapsed >= seconds) {
        const double measured = static_cast<double>(frames - warmUpFrames);
        reportAndExit(measured / elapsed, static_cast<double>(heapAllocations() - allocationsAtStart) / measured);
    }
}

}  // namespace

extern "C" {

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    nextGlXSwapBuffers(display, drawable);
    countFrame();
}

#ifdef TALO_FRAME_COUNTER_EGL
EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface)
{
    using Swap = EGLBoolean (*)(EGLDisplay, EGLSurface);
    static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
    const EGLBoolean swapped = next(display, surface);
    countFrame();
    return swapped;
}
#endif

}  // extern "C"
