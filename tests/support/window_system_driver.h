// The window system a test of the layer runs on, the one WINPORT_BACKEND
// names (X11 unless it says null or wayland), and what a test makes it tell
// of a window, as the user or another client would: through the X test
// client on X11, through the tests' weston module on Wayland, told to the
// null backend straight away.
#pragma once

#include <windows.h>

namespace talo::test {

// What a test asks the window system to do to a window.
enum class Request { close, resize, maximize, iconify, restore, destroy, expose };

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Why the cases cannot run here (no X server, no weston), or nullptr.
    virtual const char* unavailable() const = 0;
    // Why this window system cannot be asked it, for GTEST_SKIP(), or nullptr.
    virtual const char* cannot(Request) const { return nullptr; }
    // Lets the answers to everything asked so far arrive (the X server's,
    // the compositor's).
    virtual void settle() = 0;
    virtual void close(HWND window) = 0;
    virtual void resize(HWND window, int width, int height) = 0;
    // Fills the screen with the window, or gives it its own size back; the
    // client size it then has.
    virtual void maximize(HWND window, int width, int height) = 0;
    virtual void unmaximize(HWND window, int width, int height) = 0;
    virtual void iconify(HWND window) = 0;
    virtual void restore(HWND window) = 0;
    // As another client destroys it.
    virtual void destroy(HWND window) = 0;
    // The whole client area, as uncovered.
    virtual void expose(HWND window) = 0;
};

WindowSystem& windowSystem();

}  // namespace talo::test
