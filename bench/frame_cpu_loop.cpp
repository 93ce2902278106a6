// The CPU work of one demo frame (the pose, the bone matrices, the skinning
// of the 12 vertices), as demo_bench's frameTalo, timed by hand: the same
// program runs natively and as WebAssembly under Node, where there is no
// Google Benchmark, and bench/web/run takes the ratio of the two.
//   frame_cpu_loop [RUNS [FRAMES]]   default 11 runs of 200000 frames
// Prints one line "ns_per_frame N" a run, after one run as a warm-up (the
// WebAssembly engine compiles hot code a second time while it runs).
#include "demo_frame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using talo::bench::Demo;
using talo::bench::timeCount;
using talo::bench::timeValue;

// Read after every run, so that no frame's result is dead code.
volatile float sink;

double nanosecondsPerFrame(Demo& demo, long frames)
{
    QuadVertex skinned[12];
    float sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < frames; ++i) {
        animTime = timeValue(static_cast<int>(i % timeCount));
        demo.poseAndSkin(skinned);
        sum += skinned[11].pos[1];
    }
    const auto end = std::chrono::steady_clock::now();
    sink = sum;
    return std::chrono::duration<double, std::nano>(end - start).count() / static_cast<double>(frames);
}

long argument(int argc, char** argv, int index, long fallback)
{
    if (argc <= index)
        return fallback;
    char* end = nullptr;
    const long value = std::strtol(argv[index], &end, 10);
    if (end == argv[index] || *end != '\0' || value < 1) {
        std::fprintf(stderr, "usage: frame_cpu_loop [RUNS [FRAMES]], both whole numbers above 0\n");
        std::exit(2);
    }
    return value;
}

}  // namespace

int main(int argc, char** argv)
{
    const long runs = argument(argc, argv, 1, 11);
    const long frames = argument(argc, argv, 2, 200000);
    Demo demo;
    nanosecondsPerFrame(demo, frames);
    for (long run = 0; run < runs; ++run)
        std::printf("ns_per_frame %.2f\n", nanosecondsPerFrame(demo, frames));
    return 0;
}
