// Preloaded (LD_PRELOAD) into a program to measure its frame rate, its
// heap allocations per frame and the CPU time a frame costs, the same way
// whatever the program: it counts the calls of glXSwapBuffers (and of
// eglSwapBuffers in a build with Wayland), and the heap counter linked in
// beside it counts the allocations. The CPU time is the user and system time
// of all the process's threads, and of the X server's or compositor's, over
// the frames measured: unlike the frame rate, it leaves out the time a busy
// machine gives the processor to others, though not a processor slowed by
// the host's other work, which is why bench/run runs a pair's two programs
// at once on one processor.
//
// TALO_FRAME_SECONDS  how long to measure, after the first 100 frames (default 3)
// TALO_SERVER_PID     the process id of the X server or compositor the
//                     program draws on, whose CPU time is read too
// TALO_FRAME_REPORT   file that gets "FRAMES_PER_SECOND ALLOCATIONS_PER_FRAME
//                     CPU_US_PER_FRAME SERVER_CPU_US_PER_FRAME", the last nan
//                     without a server whose time can be read; the process
//                     then ends at once with status 0.
#include "heap_counter.h"

#include "next_swap.h"

#ifdef TALO_FRAME_COUNTER_EGL
#include <EGL/egl.h>
#endif

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr long warmUpFrames = 100;

// The CPU time a clock counts, in µs; nan where it cannot be read.
double cpuMicroseconds(clockid_t clock)
{
    timespec time{};
    if (clock_gettime(clock, &time) != 0)
        return std::nan("");
    return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_nsec) / 1e3;
}

// The server's CPU clock; false where TALO_SERVER_PID names no process whose
// clock can be read.
bool serverClock(clockid_t& clock)
{
    const char* text = std::getenv("TALO_SERVER_PID");
    char* end = nullptr;
    const long pid = text ? std::strtol(text, &end, 10) : 0;
    return pid > 0 && *end == '\0' && clock_getcpuclockid(static_cast<pid_t>(pid), &clock) == 0 &&
           !std::isnan(cpuMicroseconds(clock));
}

void reportAndExit(double framesPerSecond, double allocationsPerFrame, double cpuPerFrame, double serverPerFrame)
{
    const char* path = std::getenv("TALO_FRAME_REPORT");
    if (FILE* report = path ? std::fopen(path, "w") : nullptr) {
        std::fprintf(report, "%.1f %.2f %.2f %.2f\n", framesPerSecond, allocationsPerFrame, cpuPerFrame,
                     serverPerFrame);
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
    static double cpuAtStart = 0;
    static double serverAtStart = 0;
    static clockid_t server{};
    static bool serverRead = false;
    static const double seconds = [] {
        const char* text = std::getenv("TALO_FRAME_SECONDS");
        return text ? std::atof(text) : 3.0;
    }();

    ++frames;
    if (frames == warmUpFrames) {
        serverRead = serverClock(server);
        start = Clock::now();
        allocationsAtStart = heapAllocations();
        cpuAtStart = cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
        serverAtStart = serverRead ? cpuMicroseconds(server) : 0;
        return;
    }
    if (frames < warmUpFrames)
        return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (elapsed >= seconds) {
        const double measured = static_cast<double>(frames - warmUpFrames);
        const double cpu = cpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - cpuAtStart;
        const double serverCpu = serverRead ? cpuMicroseconds(server) - serverAtStart : std::nan("");
        reportAndExit(measured / elapsed, static_cast<double>(heapAllocations() - allocationsAtStart) / measured,
                      cpu / measured, serverCpu / measured);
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
