// The Wayland backend's side of window_system_driver.h: what a user does to
// a window goes through the tests' weston module, on the weston the process
// started for itself (weston_environment.h). The module acts on the only
// mapped window, which is what a case on this backend shows.
//
// What differs from X11, each with its reason (docs/winport.md's Wayland
// section holds the same table):
//   position    no case asks for it: the core keeps the position the program
//               gave, and xdg-shell tells a client nothing of where its
//               window is
//   iconify,    xdg-shell has set_minimized but never tells the client its
//   restore     window is minimised or restored, so no WM_SIZE comes
//   destroy     no client can destroy another's surface; only the compositor
//               leaving ends them all, the lost-compositor line
//   expose      the compositor keeps the client's last buffer and never asks
//               it to draw again: nothing is ever exposed
#include "window_system_driver.h"

#include "weston_environment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace talo::test {
namespace {

// Generous: weston maps a window within its next repaint.
constexpr auto mapLimit = std::chrono::seconds(10);

struct Difference {
    Request request;
    const char* why;
};
constexpr Difference differences[] = {
    {Request::iconify, "Wayland: xdg-shell never tells a client its window is minimised"},
    {Request::restore, "Wayland: xdg-shell never tells a client its window is minimised or restored"},
    {Request::destroy, "Wayland: no client can destroy another client's window"},
    {Request::expose, "Wayland: the compositor keeps the client's buffer and exposes nothing"},
};

class Wayland : public WindowSystem {
public:
    const char* unavailable() const override
    {
        return processWeston() ? nullptr : "these tests need the weston the process starts";
    }
    const char* cannot(Request request) const override
    {
        for (const Difference& difference : differences)
            if (difference.request == request)
                return difference.why;
        return nullptr;
    }

    // weston reads the layer's requests before the module's line that came
    // after them, and sends its answers before it reads the next line: two
    // round trips of the module's leave every answer in the layer's socket.
    void settle() override
    {
        if (Weston* weston = processWeston()) {
            weston->command("query");
            weston->command("query");
        }
    }
    void close(HWND) override
    {
        if (mapped())
            expectOk("close");
    }
    void resize(HWND window, int width, int height) override { sized("resize", window, width, height); }
    // The size of the window before goes with the restore, as mutter sends it.
    void maximize(HWND window, int width, int height) override { sized("maximize", window, width, height); }
    void unmaximize(HWND window, int width, int height) override { sized("restore", window, width, height); }
    void iconify(HWND) override { ADD_FAILURE() << cannot(Request::iconify); }
    void restore(HWND) override { ADD_FAILURE() << cannot(Request::restore); }
    void destroy(HWND) override { ADD_FAILURE() << cannot(Request::destroy); }
    void expose(HWND) override { ADD_FAILURE() << cannot(Request::expose); }

private:
    // The module sizes the window's geometry, which holds the title bar
    // libdecor draws above the client area. The bar is measured on the
    // window's first request, while the geometry has its size: a window GL
    // does not draw commits no buffer of a later size.
    void sized(const std::string& command, HWND window, int width, int height)
    {
        auto known = bars.find(window);
        if (known == bars.end()) {
            RECT client = {};
            int geometryHeight = 0;
            if (!GetClientRect(window, &client) || !mapped(&geometryHeight, static_cast<int>(client.right)))
                return;
            known = bars.emplace(window, geometryHeight - static_cast<int>(client.bottom)).first;
        }
        const int bar = known->second;
        expectOk(command + " " + std::to_string(width) + " " + std::to_string(height + bar));
    }
    std::map<HWND, int> bars;

    static void expectOk(const std::string& command)
    {
        if (Weston* weston = processWeston()) {
            EXPECT_EQ(weston->command(command), "ok") << command;
        }
    }

    // Waits until the module finds the window, which must be mapped, and at
    // that width when one is given; its geometry's height in `height`.
    static bool mapped(int* height = nullptr, int width = 0)
    {
        Weston* weston = processWeston();
        if (!weston) {
            ADD_FAILURE() << "no weston for the Wayland backend";
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + mapLimit;
        for (;;) {
            const std::optional<Placement> placed = weston->query();
            if (placed && (!width || placed->width == width)) {
                if (height)
                    *height = placed->height;
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::string answer = weston->command("query");
        ADD_FAILURE() << "weston has no one window mapped: " << answer;
        return false;
    }
};

}  // namespace

WindowSystem& waylandWindowSystem()
{
    static Wayland wayland;
    return wayland;
}

}  // namespace talo::test
