// The display connection in processes of their own: a server lost while the
// program runs, and one that resets every connection while setting it up.
#include "winport_fixture.h"

#include "process.h"
#include "window_size.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace talo::test {
namespace {

// A window of a class of its own that default processing alone serves.
HWND createPlainWindow(const wchar_t* name)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = name;
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, name, name, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, windowWidth, windowHeight,
                           nullptr, nullptr, nullptr, nullptr);
}

// The layer opening its display: each death test's child needs the layer
// without a connection yet, which a child forked from this process, after
// the cases before, does not have; "threadsafe" runs the binary afresh.
class WinportConnection : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(WinportConnection, ALostServerEndsTheProcessWithOneLine)
{
    EXPECT_EXIT(
        {
            auto server = std::make_unique<XServer>(std::vector<std::string>{});
            setenv("DISPLAY", server->display().c_str(), 1);
            HWND window = createPlainWindow(L"lost");
            if (!window)
                std::exit(100);
            ShowWindow(window, SW_SHOW);
            server.reset();
            MSG msg;
            const auto giveUp = std::chrono::steady_clock::now() + waitLimit;
            while (std::chrono::steady_clock::now() < giveUp)
                PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
            std::fprintf(stderr, "the layer did not notice the lost server within %d s\n",
                         static_cast<int>(waitLimit.count()));
            std::exit(102);
        },
        ::testing::ExitedWithCode(1), "winport: lost the connection to X display :[0-9]+");
}

// A server lost while Mesa sets GL up on the connection (its first GLX calls
// take tens of milliseconds): the same one line at every moment, never a
// fault. The delays count from the first GL call.
TEST_F(WinportConnection, AServerLostWhileGlIsSetUpEndsTheProcessWithOneLine)
{
    for (const int delayMs : {0, 4, 8, 12, 16, 20, 25, 30, 35, 40, 50, 60, 70, 80, 100, 130}) {
        SCOPED_TRACE(testing::Message() << "the server killed " << delayMs << " ms into the GL set-up");
        EXPECT_EXIT(
            {
                auto server = std::make_unique<XServer>(std::vector<std::string>{});
                setenv("DISPLAY", server->display().c_str(), 1);
                setenv("WINPORT_BACKEND", "x11", 1);
                if (!createPlainWindow(L"connected"))
                    std::exit(100);
                std::thread killer([&server, delayMs] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                    server.reset();
                });
                killer.detach();
                GlWindow gl(L"set up", glRequest(32, 24, 8), GlWindow::Showing::OffScreen);
                MSG msg;
                const auto giveUp = std::chrono::steady_clock::now() + waitLimit;
                while (std::chrono::steady_clock::now() < giveUp) {
                    SwapBuffers(gl.dc());
                    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
                }
                std::fprintf(stderr, "the layer did not notice the lost server within %d s\n",
                             static_cast<int>(waitLimit.count()));
                std::exit(102);
            },
            ::testing::ExitedWithCode(1), "^winport: lost the connection to X display :[0-9]+\n$");
    }
}

// A display whose server resets every connection while setting it up, as
// one does while it resets itself after its last client left: the layer
// tries five times, then says why.
TEST_F(WinportConnection, AConnectionResetWhileSettingUpIsTriedAgain)
{
    EXPECT_EXIT(
        {
            // The abstract socket that Xlib tries first for display :N.
            const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
            int number = 900;
            for (;; ++number) {
                if (number == 1000)
                    std::exit(100);
                const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
                sockaddr_un address = {};
                address.sun_family = AF_UNIX;
                std::memcpy(address.sun_path + 1, name.data(), name.size());
                const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
                if (bind(listener, reinterpret_cast<const sockaddr*>(&address), length) == 0)
                    break;
            }
            listen(listener, 8);
            static std::atomic<int> accepted{0};
            std::thread([listener] {
                for (;;) {
                    const int client = accept(listener, nullptr, nullptr);
                    ++accepted;
                    // Closed with the client's set-up request unread: the client sees a reset.
                    char byte = 0;
                    recv(client, &byte, 1, MSG_PEEK);
                    close(client);
                }
            }).detach();
            setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            if (createPlainWindow(L"reset"))
                std::exit(101);
            std::exit(accepted.load());
        },
        ::testing::ExitedWithCode(5), "^winport: no window system: (WAYLAND_DISPLAY is not set; )?cannot open X display :9[0-9][0-9]\n$");
}

}  // namespace
}  // namespace talo::test
