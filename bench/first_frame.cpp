// Preloaded by first_frame_launch into a program to measure its start-up
// the same way whatever the program: from the exec to the first frame
// presented, that is once the first glXSwapBuffers has returned and the X
// server has handled everything sent before it.
//
// TALO_EXEC_NS          CLOCK_MONOTONIC nanoseconds at the exec (the launcher sets it)
// TALO_STARTUP_REPORT   file that gets "MILLISECONDS"; the process then ends
//                       at once with status 0.
#include "next_swap.h"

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

}  // namespace

extern "C" {

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    nextGlXSwapBuffers(display, drawable);
    XSync(display, False);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    reportAndExit(now.tv_sec * 1000000000LL + now.tv_nsec);
}

}  // extern "C"
