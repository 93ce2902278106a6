// Windows for the tests and benchmarks of the layer: kept off screen, and
// made ready for GL.
#pragma once

#include <windows.h>

#include <string>

namespace talo::test {

// Test windows share one X server with the windows of tests running side by
// side, all placed at the screen's corner. Redirected (Composite), a window
// keeps its whole content off screen: no other window covers what XGetImage
// reads, and none exposes it when it goes away, so the only X events a test
// window gets are those its own test caused. Before the window is shown.
void keepOffScreen(HWND window);

// A double-buffered RGBA format that draws to a window with OpenGL, with
// these bit depths.
PIXELFORMATDESCRIPTOR glRequest(BYTE colorBits, BYTE depthBits = 0, BYTE stencilBits = 0);

// A window of window_size.h's size, of a class of its own, with the closest
// pixel format to the request and a context current on it. The steps stop
// at the first that fails; the destructor deletes the context, destroys the
// window and unregisters the class, where a test has not done so itself.
class GlWindow {
public:
    enum class Showing { Hidden, OffScreen, OnScreen };

    // name: the class's, and the window's title.
    GlWindow(const wchar_t* name, const PIXELFORMATDESCRIPTOR& request, Showing showing,
             WNDPROC procedure = DefWindowProcW, HBRUSH background = nullptr);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // The context is current on the window.
    bool ready() const { return whatFailed.empty(); }
    // What failed, such as "SetPixelFormat failed"; empty when ready.
    const std::string& failure() const { return whatFailed; }

    HWND window() const { return windowHandle; }
    HDC dc() const { return dcHandle; }
    HGLRC context() const { return contextHandle; }

private:
    std::wstring className;
    bool registered = false;
    HWND windowHandle = nullptr;
    HDC dcHandle = nullptr;
    HGLRC contextHandle = nullptr;
    std::string whatFailed;
};

}  // namespace talo::test
