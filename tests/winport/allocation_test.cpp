// The layer's own code allocates nothing per pass of a message loop. Every
// heap allocation of the process is counted, C and C++ alike: Xlib and Mesa
// allocate with malloc, so replacing operator new alone would miss them.
#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include "internal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <vector>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* pointer);
}

namespace {
std::atomic<long> allocations{0};
}

// glibc lets a program replace its allocator; these count and forward.
extern "C" {
void* malloc(std::size_t size)
{
    ++allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    ++allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size)
{
    ++allocations;
    return __libc_realloc(pointer, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    ++allocations;
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** pointer, std::size_t alignment, std::size_t size)
{
    *pointer = memalign(alignment, size);
    return *pointer ? 0 : ENOMEM;
}
void free(void* pointer) { __libc_free(pointer); }
}

namespace {

// A shown window with a current context, as the shell leaves it.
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
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        dc = GetDC(window);
        PIXELFORMATDESCRIPTOR pfd = {};
        pfd.nSize = sizeof pfd;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.cColorBits = 32;
        pfd.cDepthBits = 24;
        ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
        ASSERT_TRUE(wglMakeCurrent(dc, wglCreateContext(dc)));
        // The first frames and the server's answers to the mapping.
        for (int i = 0; i < 20; ++i)
            frame();
        XSync(winport::existingConnection()->display, False);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(dc);
    }

    HWND window = nullptr;
    HDC dc = nullptr;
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
        const long before = allocations;
        for (int i = 0; i < passes; ++i) {
            if (c.post)
                PostMessageW(window, WM_USER, 0, 0);
            if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                msg = {window, WM_USER, 0, 0, 0, {0, 0}};
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        EXPECT_EQ(allocations - before, 0);
    }
}

// The count that most frames show; a frame now and then also counts an
// allocation of one of Mesa's worker threads.
long usualCount(const std::vector<long>& counts)
{
    std::map<long, int> frequency;
    for (long count : counts)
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
    const ::Window drawable = winport::windowOfDC(dc)->glWindow;
    std::vector<long> ours, bare;
    for (int i = 0; i < frames; ++i) {
        glClear(GL_COLOR_BUFFER_BIT);
        const long beforeOurs = allocations;
        SwapBuffers(dc);
        ours.push_back(allocations - beforeOurs);

        glClear(GL_COLOR_BUFFER_BIT);
        const long beforeBare = allocations;
        glXSwapBuffers(display, drawable);
        bare.push_back(allocations - beforeBare);
    }
    EXPECT_EQ(usualCount(ours), usualCount(bare));
}

}  // namespace
