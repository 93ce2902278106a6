// The layer's per-frame calls beside the bare Xlib and GLX calls they stand
// on: PeekMessageW on an empty queue against XPending, SwapBuffers against
// glXSwapBuffers, on one window of the shell's size.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <GL/gl.h>

#include "internal.h"
#include "x11_platform.h"
#include "ratio_reporter.h"

#include <cstdio>

namespace {

// What the paired benchmarks share: dc for the Win32 side, display and drawable for the bare side.
// A null display marks a failed setup, even when dc is already set.
struct Layer {
    HDC dc = nullptr;
    Display* display = nullptr;
    GLXDrawable drawable = 0;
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
    // The pixel format has to be set before a context can be created on the DC.
    if (!SetPixelFormat(layer.dc, ChoosePixelFormat(layer.dc, &pfd), &pfd) ||
        !wglMakeCurrent(layer.dc, wglCreateContext(layer.dc)))
        return layer;
    layer.display = winport::existingConnection()->display;
    layer.drawable = winport::windowOfDC(layer.dc)->backend->glDrawable;
    // Waits until the server has handled the window's requests, so the events they caused reach
    // the drain below instead of a timed loop.
    XSync(layer.display, False);
    MSG msg;
    // Dispatching matters as well as removing: WM_PAINT stays pending until DefWindowProcW
    // validates the window.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    return layer;
}

const Layer& layer()
{
    // Built on the first call, which main makes before any timing starts.
    static const Layer theLayer = setUp();
    return theLayer;
}

// Never calls layer() itself, so it depends on main having opened the window and emptied the
// queue.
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
    // Outside the timed loop: waits for outstanding GL work so that it does not run into the next
    // benchmark.
    glFinish();
}

void glxSwapBuffers(benchmark::State& state)
{
    Display* display = layer().display;
    const GLXDrawable drawable = layer().drawable;
    for (auto _ : state)
        glXSwapBuffers(display, drawable);
    glFinish();
}

// The function names are the keys main's goals look up; after a rename on one side only, that
// ratio is silently left out.
BENCHMARK(peekMessageEmptyQueue);
BENCHMARK(xPending);
BENCHMARK(swapBuffers);
BENCHMARK(glxSwapBuffers);

}  // namespace

int main(int argc, char** argv)
{
    if (!layer().display) {
        std::fprintf(stderr, "winport_bench: needs an X display with GLX\n");
        return 1;
    }
    // With a limit of 1.1, 210 ns over 200 ns gives 1.05 and passes, while 230 ns gives 1.15 and
    // prints "missed"; the exit status is 0 either way.
    return runBenchmarksWithRatios(argc, argv,
                                   {{"PeekMessageW ÷ XPending", "peekMessageEmptyQueue", "xPending", 1.1},
                                    {"SwapBuffers ÷ glXSwapBuffers", "swapBuffers", "glxSwapBuffers", 1.1}});
}
