// Preloaded (LD_PRELOAD) into a program for bench/startup: the time from the
// start of the process to its first presented frame, measured the same way
// whatever the program. The kernel's start time of the process (in
// /proc/self/stat, on the boot-time clock) is compared with the clock after
// the first glXSwapBuffers has returned.
//
// TALO_FIRST_FRAME_REPORT  file that gets the milliseconds; the process then
//                          ends at once with status 0.
#include <GL/glx.h>

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Field 22 of /proc/self/stat, in clock ticks since boot; the command name in
// field 2 may hold spaces, so the fields are counted after its closing ')'.
double startMilliseconds()
{
    char text[1024] = {};
    FILE* stat = std::fopen("/proc/self/stat", "r");
    if (!stat)
        return -1;
    const std::size_t length = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[length] = '\0';
    const char* field = std::strrchr(text, ')');
    unsigned long long ticks = 0;
    // Fields 3 to 21 are skipped whole, whatever their types.
    if (!field || std::sscanf(field + 1, "%*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
                              &ticks) != 1)
        return -1;
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void reportAndExit()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double start = startMilliseconds();
    const char* path = std::getenv("TALO_FIRST_FRAME_REPORT");
    FILE* report = path && start >= 0 ? std::fopen(path, "w") : nullptr;
    if (!report) {
        std::fprintf(stderr, "first_frame_timer: cannot read the start time or write TALO_FIRST_FRAME_REPORT\n");
        _exit(1);
    }
    std::fprintf(report, "%.1f\n", static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6 - start);
    std::fclose(report);
    _exit(0);
}

} // namespace

extern "C" {

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    using Swap = void (*)(Display*, GLXDrawable);
    const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    next(display, drawable);
    reportAndExit();
}

} // extern "C"
