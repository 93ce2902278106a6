// The layer's own code allocates nothing per pass of a message loop. Every
// heap allocation of the process is counted, C and C++ alike: Xlib and Mesa
// allocate with malloc, so counting operator new alone would miss them.
#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include "heap_counter.h"
#include "internal.h"
#include "x11_platform.h"
#include "off_screen.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

// Capture on, its first frame beyond every frame here: the frames it does not
// capture allocate nothing either. Set before the first window reads it.
const bool captureOn = setenv("TALO_CAPTURE_DIR", ::testing::TempDir().c_str(), 1) == 0 &&
                       setenv("TALO_CAPTURE_FIRST", "1000000000", 1) == 0;

// A shown window with a current context, as the shell leaves it; each case
// gets its own and takes it down again.
class Allocations : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server";
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_OWNDC;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = L"allocations";
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        ASSERT_NE(RegisterClassExW(&windowClass), 0);
        window = CreateWindowExW(0, L"allocations", L"allocations", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                 CW_USEDEFAULT, 640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(captureOn && winport::captureEnabled);
        keepOffScreen(window);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        dc = GetDC(window);
        PIXELFORMATDESCRIPTOR pfd = {};
        pfd.nSize = sizeof pfd;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.cColorBits = 32;
        pfd.cDepthBits = 24;
        ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
        context = wglCreateContext(dc);
        ASSERT_TRUE(wglMakeCurrent(dc, context));
        // The first frames and the server's answers to the mapping.
        for (int i = 0; i < 20; ++i)
            frame();
        XSync(winport::existingConnection()->display, False);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    void TearDown() override
    {
        wglMakeCurrent(nullptr, nullptr);
        if (context)
            wglDeleteContext(context);
        if (window)
            DestroyWindow(window);
        UnregisterClassW(L"allocations", nullptr);
    }

    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(dc);
    }

    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;
};

constexpr int passes = 10000;

TEST_F(Allocations, NoneInPeekingAnEmptyQueueAndDispatching)
{
    struct Case {
        const char* name;
        bool post;  // a message posted and taken each pass, or an empty queue
    };
    for (const Case c : {Case{"empty queue", false}, Case{"posted message", true}}) {
        SCOPED_TRACE(c.name);
        MSG msg = {window, WM_USER, 0, 0, 0, {0, 0}};
        const std::size_t before = heapAllocations();
        for (int i = 0; i < passes; ++i) {
            if (c.post)
                PostMessageW(window, WM_USER, 0, 0);
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                msg = {window, WM_USER, 0, 0, 0, {0, 0}};
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        EXPECT_EQ(heapAllocations() - before, 0u);
    }
}

// The count that most frames show; a frame now and then also counts an
// allocation of one of Mesa's worker threads.
std::size_t usualCount(const std::vector<std::size_t>& counts)
{
    std::map<std::size_t, int> frequency;
    for (std::size_t count : counts)
        ++frequency[count];
    return std::max_element(frequency.begin(), frequency.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// Mesa allocates inside its swap and a counter cannot tell whose allocation
// it is, so the same frames are counted around a bare glXSwapBuffers.
TEST_F(Allocations, SwapBuffersAllocatesWhatTheBareGlxSwapDoes)
{
    constexpr int frames = 200;
    Display* display = winport::existingConnection()->display;
    const GLXDrawable drawable = winport::windowOfDC(dc)->backend->glDrawable;
    std::vector<std::size_t> ours, bare;
    for (int i = 0; i < frames; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        const std::size_t beforeOurs = heapAllocations();
        SwapBuffers(dc);
        ours.push_back(heapAllocations() - beforeOurs);

        glClear(GL_COLOR_BUFFER_BIT);
        const std::size_t beforeBare = heapAllocations();
        glXSwapBuffers(display, drawable);
        bare.push_back(heapAllocations() - beforeBare);
    }
    EXPECT_EQ(usualCount(ours), usualCount(bare));
}

}  // namespace
