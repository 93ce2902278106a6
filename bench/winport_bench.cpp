// The layer's per-frame calls beside the bare Xlib and GLX calls they stand
// on: PeekMessageW on an empty queue against XPending, SwapBuffers against
// glXSwapBuffers, on one window of the shell's size.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <GL/gl.h>

#include "ratio_reporter.h"
#include "test_window.h"
#include "winport_testing.h"

#include <cstdio>

namespace {

// The window main makes, its context current, and what lies under it.
struct Layer {
    HDC dc = nullptr;
    Display* display = nullptr;
    GLXDrawable drawable = 0;
};
Layer layer;

void peekMessageEmptyQueue(benchmark::State& state)
{
    MSG msg;
    for (auto _ : state)
        benchmark::DoNotOptimize(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

void xPending(benchmark::State& state)
{
    Display* display = layer.display;
    for (auto _ : state)
        benchmark::DoNotOptimize(XPending(display));
}

void swapBuffers(benchmark::State& state)
{
    HDC dc = layer.dc;
    for (auto _ : state)
        benchmark::DoNotOptimize(SwapBuffers(dc));
    glFinish();
}

void glxSwapBuffers(benchmark::State& state)
{
    Display* display = layer.display;
    const GLXDrawable drawable = layer.drawable;
    for (auto _ : state)
        glXSwapBuffers(display, drawable);
    glFinish();
}

BENCHMARK(peekMessageEmptyQueue);
BENCHMARK(xPending);
BENCHMARK(swapBuffers);
BENCHMARK(glxSwapBuffers);

}  // namespace

int main(int argc, char** argv)
{
    const talo::test::GlWindow window(L"winport bench", talo::test::glRequest(32, 24, 8),
                                      talo::test::GlWindow::Showing::OnScreen);
    if (!window.ready()) {
        std::fprintf(stderr, "winport_bench: needs an X display with GLX (%s)\n", window.failure().c_str());
        return 1;
    }
    layer = {window.dc(), winport::testing::display(), winport::testing::glDrawableOf(window.dc())};
    // Nothing left waiting in the queue.
    XSync(layer.display, False);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    return runBenchmarksWithRatios(argc, argv,
                                   {{"PeekMessageW ÷ XPending", "peekMessageEmptyQueue", "xPending", 1.1},
                                    {"SwapBuffers ÷ glXSwapBuffers", "swapBuffers", "glxSwapBuffers", 1.1}});
}
