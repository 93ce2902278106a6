// The layer's per-frame calls beside the bare Xlib and GLX calls they stand
// on: PeekMessageW on an empty queue against XPending, SwapBuffers against
// glXSwapBuffers, on one window of the shell's size.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <GL/gl.h>

#include "internal.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

struct Layer {
    HDC dc = nullptr;
    Display* display = nullptr;
    ::Window drawable = 0;
};

// A window with a current context and nothing waiting in its queue.
Layer setUp()
{
    Layer layer;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = L"winport bench";
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, L"winport bench", L"winport bench", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 640, 480, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return layer;
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    layer.dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    if (!SetPixelFormat(layer.dc, ChoosePixelFormat(layer.dc, &pfd), &pfd) ||
        !wglMakeCurrent(layer.dc, wglCreateContext(layer.dc)))
        return layer;
    layer.display = winport::existingConnection()->display;
    layer.drawable = winport::windowOfDC(layer.dc)->glWindow;
    XSync(layer.display, False);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    return layer;
}

const Layer& layer()
{
    static const Layer theLayer = setUp();
    return theLayer;
}

void peekMessageEmptyQueue(benchmark::State& state)
{
    MSG msg;
    for (auto _ : state)
        benchmark::DoNotOptimize(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

void xPending(benchmark::State& state)
{
    Display* display = layer().display;
    for (auto _ : state)
        benchmark::DoNotOptimize(XPending(display));
}

void swapBuffers(benchmark::State& state)
{
    HDC dc = layer().dc;
    for (auto _ : state)
        benchmark::DoNotOptimize(SwapBuffers(dc));
    glFinish();
}

void glxSwapBuffers(benchmark::State& state)
{
    for (auto _ : state)
        glXSwapBuffers(layer().display, layer().drawable);
    glFinish();
}

BENCHMARK(peekMessageEmptyQueue);
BENCHMARK(xPending);
BENCHMARK(swapBuffers);
BENCHMARK(glxSwapBuffers);

// The console report, then each layer call's time over the bare call's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || mean))
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        struct Pair {
            const char* ours;
            const char* bare;
            double goal;
        };
        for (const Pair& pair : {Pair{"peekMessageEmptyQueue", "xPending", 1.1},
                                 Pair{"swapBuffers", "glxSwapBuffers", 1.1}}) {
            if (times.count(pair.ours) == 0 || times.count(pair.bare) == 0)
                continue;
            const double ratio = times[pair.ours] / times[pair.bare];
            std::printf("%s / %s = %.3f (goal at most %.2f)%s\n", pair.ours, pair.bare, ratio, pair.goal,
                        ratio <= pair.goal ? "" : ": missed");
        }
    }

private:
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!layer().display) {
        std::fprintf(stderr, "winport_bench: needs an X display with GLX\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
