// The window system a test of the layer runs on, the one WINPORT_BACKEND
// names (X11 unless it says null), and what a test makes it tell of a
// window, as the user or another client would: through the X test client on
// X11, told to the null backend straight away.
#pragma once

#include <windows.h>

namespace talo::test {

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // The null backend: windows on no server.
    virtual bool isNull() const = 0;
    // Lets the answers to everything asked so far arrive (the X server's).
    virtual void settle() = 0;
    virtual void close(HWND window) = 0;
    virtual void resize(HWND window, int width, int height) = 0;
    // Fills the screen with the window, or gives it its own size back; the
    // client size it then has. False where the window system cannot be made to.
    virtual bool maximize(HWND window, int width, int height) = 0;
    virtual bool unmaximize(HWND window, int width, int height) = 0;
    virtual void iconify(HWND window) = 0;
    virtual void restore(HWND window) = 0;
    // As another client destroys it.
    virtual void destroy(HWND window) = 0;
    // The whole client area, as uncovered.
    virtual void expose(HWND window) = 0;
};

WindowSystem& windowSystem();

}  // namespace talo::test
