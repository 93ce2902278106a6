// A program that waits for the browser from a function its page does not
// list as waiting (web/unlisted.html): Asyncify leaves that function as it
// is, and the test tree's assertions stop the program there.
#include <windows.h>

#include <chrono>
#include <cstdio>

namespace {

// Long enough for PeekMessageW to let the browser run: a wait.
void unlistedWait()
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    MSG message;
    while (std::chrono::steady_clock::now() < end)
        PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    WNDCLASSEXW windowClass = {sizeof(WNDCLASSEXW), 0, DefWindowProcW, 0, 0, instance, nullptr, nullptr, nullptr,
                               nullptr, L"TALOUnlisted", nullptr};
    RegisterClassExW(&windowClass);
    if (!CreateWindowExW(0, L"TALOUnlisted", L"Unlisted", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 300,
                         200, nullptr, nullptr, instance, nullptr))
        return 1;
    std::puts("waiting");
    std::fflush(stdout);
    // Called through a pointer, so that no optimiser folds it into wWinMain.
    void (*volatile wait)() = unlistedWait;
    wait();
    std::puts("returned from the wait");
    return 0;
}
