#include "window_system_driver.h"

#include <gtest/gtest.h>

#include "null_backend.h"
#include "winport_testing.h"
#include "xwin_client.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace talo::test {

namespace {

class X11 : public WindowSystem {
public:
    const char* unavailable() const override
    {
        return std::getenv("DISPLAY") ? nullptr : "these tests need an X server";
    }
    void settle() override
    {
        if (Display* display = winport::testing::display())
            XSync(display, False);
    }
    void close(HWND window) override { xwin({"close", id(window)}); }
    void resize(HWND window, int width, int height) override
    {
        xwin({"resize", id(window), std::to_string(width), std::to_string(height)});
    }
    const char* cannot(Request request) const override
    {
        return request == Request::maximize ? "X11: the layer's backend reads no _NET_WM_STATE_MAXIMIZED_*, and xwin, "
                                              "no window manager, sets none"
                                            : nullptr;
    }
    void maximize(HWND, int, int) override { ADD_FAILURE() << cannot(Request::maximize); }
    void unmaximize(HWND, int, int) override { ADD_FAILURE() << cannot(Request::maximize); }
    void iconify(HWND window) override { xwin({"iconify", id(window)}); }
    void restore(HWND window) override { xwin({"restore", id(window)}); }
    void destroy(HWND window) override { xwin({"destroy", id(window)}); }
    // The server exposes the window as if it had been uncovered, without
    // covering the windows of other tests.
    void expose(HWND window) override
    {
        XClearArea(winport::testing::display(), winport::testing::xWindowOf(window), 0, 0, 0, 0, True);
    }

private:
    static std::string id(HWND window)
    {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(winport::testing::xWindowOf(window)));
        return text;
    }
};

class Null : public WindowSystem {
public:
    const char* unavailable() const override { return nullptr; }
    void settle() override {}
    void close(HWND window) override { winport::null::requestClose(window); }
    void resize(HWND window, int width, int height) override { winport::null::resize(window, width, height); }
    void maximize(HWND window, int width, int height) override { winport::null::maximize(window, true, width, height); }
    void unmaximize(HWND window, int width, int height) override
    {
        winport::null::maximize(window, false, width, height);
    }
    void iconify(HWND window) override { winport::null::iconify(window, true); }
    void restore(HWND window) override { winport::null::iconify(window, false); }
    void destroy(HWND window) override { winport::null::destroyByAnotherClient(window); }
    void expose(HWND window) override
    {
        RECT client = {};
        GetClientRect(window, &client);
        winport::null::expose(window, client);
    }
};

}  // namespace

#if TALO_TEST_WAYLAND
WindowSystem& waylandWindowSystem();  // window_system_driver_wayland.cpp
#endif

WindowSystem& windowSystem()
{
    static X11 x11;
    static Null null;
    const char* name = std::getenv("WINPORT_BACKEND");
    const std::string backend = name ? name : "";
#if TALO_TEST_WAYLAND
    if (backend == "wayland")
        return waylandWindowSystem();
#endif
    return backend == "null" ? static_cast<WindowSystem&>(null) : x11;
}

}  // namespace talo::test
