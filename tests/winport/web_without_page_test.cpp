// The web backend where no page is: a program run under Node gets no
// window, as a Linux program without a display gets none, and the calls
// fail with the errors Win32 gives them.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

LRESULT CALLBACK passOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(WebWithoutPage, CreateWindowExWFailsAsWithoutADisplay)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = passOn;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"WebWithoutPage";
    ASSERT_NE(RegisterClassExW(&windowClass), 0);

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt == 0 ? "first window" : "second window");
        SetLastError(0);
        testing::internal::CaptureStderr();
        const HWND window = CreateWindowExW(0, L"WebWithoutPage", L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                            CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(window, nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
        // Said once, as the X backend says it once.
        EXPECT_EQ(said,
                  attempt == 0 ? "winport: no window system: no page to show windows on (not in a browser)\n" : "");
    }
    EXPECT_TRUE(UnregisterClassW(L"WebWithoutPage", instance));
}

}  // namespace
