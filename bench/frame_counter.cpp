// Preloaded (LD_PRELOAD) into a program to measure its frame rate and its
// heap allocations per frame, the same way whatever the program: it counts
// the calls of glXSwapBuffers and of malloc, calloc and realloc.
//
// TALO_FRAME_SECONDS  how long to measure, after the first 100 frames (default 3)
// TALO_FRAME_REPORT   file that gets "FRAMES_PER_SECOND ALLOCATIONS_PER_FRAME";
//                     the process then ends at once with status 0.
#include <GL/glx.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* pointer, std::size_t size);

namespace {

std::atomic<unsigned long long> allocations{0};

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
    static unsigned long long allocationsAtStart = 0;
    static const double seconds = [] {
        const char* text = std::getenv("TALO_FRAME_SECONDS");
        return text ? std::atof(text) : 3.0;
    }();

    ++frames;
    if (frames == warmUpFrames) {
        start = Clock::now();
        allocationsAtStart = allocations.load();
        return;
    }
    if (frames < warmUpFrames)
        return;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (elapsed >= seconds) {
        const double measured = static_cast<double>(frames - warmUpFrames);
        reportAndExit(measured / elapsed,
                      static_cast<double>(allocations.load() - allocationsAtStart) / measured);
    }
}

} // namespace

extern "C" {

void* malloc(std::size_t size)
{
    ++allocations;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    ++allocations;
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size)
{
    ++allocations;
    return __libc_realloc(pointer, size);
}

void glXSwapBuffers(Display* display, GLXDrawable drawable)
{
    using Swap = void (*)(Display*, GLXDrawable);
    static const Swap next = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    next(display, drawable);
    countFrame();
}

} // extern "C"
