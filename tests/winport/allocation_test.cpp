// The layer's own code allocates nothing per pass of a message loop. Every
// heap allocation of the process is counted, C and C++ alike: Xlib and Mesa
// allocate with malloc, so counting operator new alone would miss them.
#include <gtest/gtest.h>

#include <windows.h>

#include <GL/gl.h>

#include "heap_counter.h"
#include "test_window.h"
#include "winport_testing.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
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
        gl.emplace(L"allocations", talo::test::glRequest(32, 24), talo::test::GlWindow::Showing::OffScreen,
                   DefWindowProcW, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ASSERT_TRUE(gl->ready()) << gl->failure();
        ASSERT_TRUE(captureOn && winport::testing::captureEnabled());
        // The first frames and the server's answers to the mapping.
        for (int i = 0; i < 20; ++i)
            frame();
        XSync(winport::testing::display(), False);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    void frame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(gl->dc());
    }

    std::optional<talo::test::GlWindow> gl;
};

constexpr int passes = 10000;

TEST_F(Allocations, NoneInPeekingAnEmptyQueueAndDispatching)
{
    HWND window = gl->window();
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
    HDC dc = gl->dc();
    Display* display = winport::testing::display();
    const GLXDrawable drawable = winport::testing::glDrawableOf(dc);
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
