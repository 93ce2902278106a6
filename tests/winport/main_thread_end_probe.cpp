// A program whose main thread makes windows and ends with pthread_exit while
// another thread goes on: that thread sends to one of them, while the main
// thread ends ("while") or once its windows are gone ("after"), then prints
// what the send answered and whether the windows are gone (within a bound).
#include <windows.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr DWORD unchanged = 0xdeadbeef;
constexpr auto bound = std::chrono::seconds(30);

bool gone(HWND window)
{
    RECT rect;
    return !GetClientRect(window, &rect) && GetLastError() == ERROR_INVALID_WINDOW_HANDLE;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool after = argc == 2 && std::strcmp(argv[1], "after") == 0;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = L"main thread end";
    RegisterClassExW(&windowClass);
    HWND windows[2];
    for (HWND& window : windows) {
        window = CreateWindowExW(0, windowClass.lpszClassName, L"main thread end", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                 nullptr, nullptr, nullptr, nullptr);
        if (!window) {
            std::fprintf(stderr, "CreateWindowExW failed with %lu\n", static_cast<unsigned long>(GetLastError()));
            return 1;
        }
    }
    ShowWindow(windows[1], SW_SHOW);
    static std::atomic<bool> sending{false};
    std::thread([windows, after] {
        const auto giveUp = std::chrono::steady_clock::now() + bound;
        while (after && !gone(windows[0]) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sending = true;
        SetLastError(unchanged);
        const LRESULT result = SendMessageW(windows[0], WM_USER, 0, 0);
        const DWORD error = GetLastError();
        if (error == unchanged)
            std::printf("sent %ld unchanged\n", static_cast<long>(result));
        else
            std::printf("sent %ld %lu\n", static_cast<long>(result), static_cast<unsigned long>(error));
        // The send may have come between the two windows' ends.
        while (!(gone(windows[0]) && gone(windows[1])) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::printf("windows %s\n", gone(windows[0]) && gone(windows[1]) ? "gone" : "left");
        std::fflush(stdout);
        // The ending main thread may still be letting go of its connection:
        // the process ends without running its static destructors under it.
        std::_Exit(0);
    }).detach();
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (!after && !sending && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Time for the send to reach the window's queue before its thread ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(after ? 0 : 100));
    pthread_exit(nullptr);
}
