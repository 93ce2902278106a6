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
    {Request::maximize, "Wayland: the layer's backend reads no maximised state from xdg_toplevel's configure, and the "
                        "tests' weston module maximises nothing"},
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
    // The module sizes the window's geometry, which holds the title bar
    // libdecor draws above the client area.
    void resize(HWND window, int width, int height) override
    {
        int geometryHeight = 0;
        RECT client = {};
        if (!mapped(&geometryHeight) || !GetClientRect(window, &client))
            return;
        const int bar = geometryHeight - static_cast<int>(client.bottom);
        expectOk("resize " + std::to_string(width) + " " + std::to_string(height + bar));
    }
    void maximize(HWND, int, int) override { ADD_FAILURE() << cannot(Request::maximize); }
    void unmaximize(HWND, int, int) override { ADD_FAILURE() << cannot(Request::maximize); }
    void iconify(HWND) override { ADD_FAILURE() << cannot(Request::iconify); }
    void restore(HWND) override { ADD_FAILURE() << cannot(Request::restore); }
    void destroy(HWND) override { ADD_FAILURE() << cannot(Request::destroy); }
    void expose(HWND) override { ADD_FAILURE() << cannot(Request::expose); }

private:
    static void expectOk(const std::string& command)
    {
        if (Weston* weston = processWeston()) {
            EXPECT_EQ(weston->command(command), "ok") << command;
        }
    }

    // Waits until the module finds the window, which must be mapped; its
    // geometry's height in `height`.
    static bool mapped(int* height = nullptr)
    {
        Weston* weston = processWeston();
        if (!weston) {
            ADD_FAILURE() << "no weston for the Wayland backend";
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + mapLimit;
        for (;;) {
            if (const std::optional<Placement> placed = weston->query()) {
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
