// A program for the frame capture test: frame n has its top half red n and its
// bottom half green, and the program ends when closed or after the frames
// given on the command line, printing how many it presented. A second number
// is the frame before which it waits (120 s at most) for its window to be
// iconified, so that the frames from there on are drawn while it is.
// Setting the umask while it runs is said on stderr.
#include <windows.h>

#include <GL/gl.h>

#include "test_window.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cwchar>

namespace {

std::atomic<bool> running{false};

}  // namespace

// The umask is the process's: set for a moment while the program runs, even
// set back, it gives the files another thread creates that moment the wrong
// mode. Before main no thread of the program runs.
extern "C" mode_t umask(mode_t mask) noexcept
{
    if (running) {
        static const char line[] = "the umask was set while the program ran\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    }
    return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace {

LRESULT CALLBACK probeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

void drawFrame(int frame, int width, int height)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, height / 2, width, height - height / 2);
    glClearColor(static_cast<float>(frame % 256) / 255.0f, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, width, height / 2);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int)
{
    running = true;
    wchar_t* rest = nullptr;
    const long frames = std::wcstol(commandLine, &rest, 10);
    const long iconicFrom = *rest ? std::wcstol(rest, nullptr, 10) : -1;
    const talo::test::GlWindow gl(L"capture probe", talo::test::glRequest(32), talo::test::GlWindow::Showing::OnScreen,
                                  probeProc);
    // As the demo does: 1 without a window, 2 without GL.
    if (!gl.window())
        return 1;
    if (!gl.ready())
        return 2;
    RECT client = {};
    GetClientRect(gl.window(), &client);

    int presented = 0;
    const auto start = std::chrono::steady_clock::now();
    MSG msg = {};
    while (msg.message != WM_QUIT && presented < frames) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        } else if (presented == iconicFrom && !IsIconic(gl.window())) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120)) {
                std::printf("never iconified\n");
                return 3;
            }
        } else {
            drawFrame(presented, client.right, client.bottom);
            SwapBuffers(gl.dc());
            ++presented;
        }
    }
    std::printf("%d\n", presented);
    return 0;
}
