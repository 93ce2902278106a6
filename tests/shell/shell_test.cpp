// The shell on a real X server: set-up, the loop and its hooks, size changes,
// closing and teardown. ctest runs each case in a process of its own, since
// the window outlives its application object.
#include "recording_app.h"
#include "window_size.h"
#include "xwin_client.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>

namespace talo::test {
namespace {

using Hook = RecordingApp::Hook;
using Entry = RecordingApp::Entry;
using Viewport = std::array<GLint, 4>;

class Shell : public testing::Test {
protected:
    // A case that destroyed its application object left its window behind:
    // a fresh object takes the window over to discard it.
    void TearDown() override
    {
        if (!app) {
            app = std::make_unique<RecordingApp>();
            app->hWnd = windowOfDestroyedApp;
        }
        app->discardWindow();
    }

    std::vector<Entry>::const_iterator findEvent(UINT message, std::size_t from = 0) const
    {
        return std::find_if(app->log.begin() + static_cast<std::ptrdiff_t>(from), app->log.end(),
                            [&](const Entry& e) { return e.hook == Hook::event && e.message == message; });
    }

    bool received(UINT message) const { return findEvent(message) != app->log.end(); }

    std::size_t indexOfRender(int n) const
    {
        int seen = 0;
        for (std::size_t i = 0; i < app->log.size(); ++i) {
            if (app->log[i].hook == Hook::render && ++seen == n)
                return i;
        }
        return app->log.size();
    }

    std::unique_ptr<RecordingApp> app = std::make_unique<RecordingApp>();
    // The window of an application object a case destroyed itself.
    HWND windowOfDestroyedApp = nullptr;
};

TEST_F(Shell, InitRunsOnceAfterSetUpOverTheClientArea)
{
    Viewport viewportAtInit{};
    HGLRC currentAtInit = nullptr;
    GLfloat clearColour[4] = {-1, -1, -1, -1};
    app->atInit = [&] {
        viewportAtInit = RecordingApp::viewport();
        currentAtInit = wglGetCurrentContext();
    };
    app->onFrame = [&](int frame) {
        if (frame == 1)
            glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        if (frame == 3)
            app->close();
    };

    ASSERT_EQ(app->run(windowWidth, windowHeight), 0);

    ASSERT_EQ(app->countOf(Hook::init), 1);
    const auto init = std::find_if(app->log.begin(), app->log.end(),
                                   [](const Entry& e) { return e.hook == Hook::init; });
    EXPECT_EQ(std::count_if(app->log.begin(), init, [](const Entry& e) { return e.hook == Hook::render; }), 0);
    // The window's size is the outer one; the client area is what onInit sees.
    const ClientSize client = clientSize();
    EXPECT_EQ(init->width, client.width);
    EXPECT_EQ(init->height, client.height);
    EXPECT_EQ(viewportAtInit, (Viewport{0, 0, client.width, client.height}));
    EXPECT_NE(currentAtInit, nullptr);
    EXPECT_EQ(currentAtInit, app->hRC);
    EXPECT_EQ(clearColour[0], 0.0f);
    EXPECT_EQ(clearColour[1], 0.0f);
    EXPECT_EQ(clearColour[2], 0.0f);
    EXPECT_EQ(clearColour[3], 1.0f);
}

// The format set on the window is double-buffered, and so is its context.
TEST_F(Shell, SetsADoubleBufferedPixelFormat)
{
    int format = 0;
    PIXELFORMATDESCRIPTOR pfd = {};
    GLboolean doubleBuffered = GL_FALSE;
    app->onFrame = [&](int) {
        format = GetPixelFormat(app->hDC);
        DescribePixelFormat(app->hDC, format, sizeof pfd, &pfd);
        glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
        app->close();
    };
    ASSERT_EQ(app->run(windowWidth, windowHeight), 0);
    ASSERT_GT(format, 0);
    EXPECT_EQ(pfd.dwFlags & (PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER),
              DWORD{PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER});
    EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(doubleBuffered, GL_TRUE);
}

// Set-up ends by sending WM_SIZE, now with a context: the last message
// before onInit, over the client area.
TEST_F(Shell, SetUpEndsWithASizeMessage)
{
    app->onFrame = [&](int) { app->close(); };
    ASSERT_EQ(app->run(windowWidth, windowHeight), 0);
    const auto init = std::find_if(app->log.begin(), app->log.end(),
                                   [](const Entry& e) { return e.hook == Hook::init; });
    ASSERT_NE(init, app->log.begin());
    const Entry& last = *(init - 1);
    EXPECT_EQ(last.hook, Hook::event);
    EXPECT_EQ(last.message, UINT{WM_SIZE});
    EXPECT_EQ(last.wParam, WPARAM{0});
    EXPECT_EQ(last.width, clientSize().width);
    EXPECT_EQ(last.height, clientSize().height);
}

// Messages before and at WM_CREATE get default processing only; the ones
// that creation, showing and set-up send afterwards reach events, before onInit.
TEST_F(Shell, RoutesEveryMessageAfterCreateToEvents)
{
    app->onFrame = [&](int) { app->close(); };
    ASSERT_EQ(app->run(windowWidth, windowHeight), 0);

    EXPECT_FALSE(received(WM_NCCREATE));
    EXPECT_FALSE(received(WM_CREATE));
    // Sizing may ask for WM_GETMINMAXINFO again later, but not before showing.
    EXPECT_GT(findEvent(WM_GETMINMAXINFO), findEvent(WM_SHOWWINDOW));
    const auto init = std::find_if(app->log.begin(), app->log.end(),
                                   [](const Entry& e) { return e.hook == Hook::init; });
    EXPECT_LT(findEvent(WM_SHOWWINDOW), init);
    EXPECT_LT(findEvent(WM_SIZE), init);
}

TEST_F(Shell, RendersOnlyWhenNoMessageWaits)
{
    const int batch = 20;
    app->onFrame = [&](int frame) {
        if (frame == 2) {
            for (int i = 0; i < batch; ++i)
                PostMessageW(app->hWnd, WM_APP + i, static_cast<WPARAM>(i), 0);
        }
        if (frame == 4)
            app->close();
    };
    ASSERT_EQ(app->run(windowWidth, windowHeight), 0);

    // Between the frame that posted the batch and the next one, the whole
    // batch is dispatched, in order.
    const std::size_t posted = indexOfRender(2);
    const std::size_t next = indexOfRender(3);
    ASSERT_LT(next, app->log.size());
    std::vector<WPARAM> dispatched;
    for (std::size_t i = posted; i < next; ++i) {
        const Entry& e = app->log[i];
        if (e.hook == Hook::event && e.message >= WM_APP && e.message < WM_APP + batch)
            dispatched.push_back(e.wParam);
    }
    std::vector<WPARAM> expected(batch);
    for (int i = 0; i < batch; ++i)
        expected[static_cast<std::size_t>(i)] = static_cast<WPARAM>(i);
    EXPECT_EQ(dispatched, expected);
}

// A posted WM_CLOSE or WM_DESTROY ends the loop without waiting for WM_QUIT:
// what was posted behind it is still queued, and the WM_QUIT events posted
// behind that.
class PostedEnd : public Shell, public testing::WithParamInterface<UINT> {};

TEST_P(PostedEnd, EndsTheLoopRightAfterItsDispatch)
{
    const UINT ending = GetParam();
    app->onFrame = [&](int frame) {
        if (frame == 1) {
            PostMessageW(app->hWnd, ending, 0, 0);
            PostMessageW(app->hWnd, WM_APP, 0, 0);
        }
    };
    ASSERT_EQ(app->run(windowWidth, windowHeight), 0);

    ASSERT_FALSE(app->log.empty());
    EXPECT_EQ(app->log.back().hook, Hook::event);
    EXPECT_EQ(app->log.back().message, ending);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
}

INSTANTIATE_TEST_SUITE_P(CloseAndDestroy, PostedEnd, testing::Values(WM_CLOSE, WM_DESTROY),
                         [](const testing::TestParamInfo<UINT>& info) {
                             return info.param == WM_CLOSE ? "WM_CLOSE" : "WM_DESTROY";
                         });

// The window manager's close reaches default processing as SC_CLOSE, which
// sends WM_CLOSE; events posts the quit and the loop ends on WM_QUIT, with
// the window still alive.
TEST_F(Shell, WindowManagerCloseEndsTheLoopThroughQuit)
{
    app->onFrame = [&](int frame) {
        if (frame == 1)
            xwin({"close", findShellWindow(getpid())});
    };
    ASSERT_EQ(app->run(windowWidth, windowHeight), 0);

    const auto sysClose = std::find_if(app->log.begin(), app->log.end(), [](const Entry& e) {
        return e.hook == Hook::event && e.message == WM_SYSCOMMAND && (e.wParam & 0xFFF0) == SC_CLOSE;
    });
    ASSERT_NE(sysClose, app->log.end());
    EXPECT_NE(findEvent(WM_CLOSE, static_cast<std::size_t>(sysClose - app->log.begin())), app->log.end());
    EXPECT_FALSE(received(WM_DESTROY));
    const std::vector<UINT> left = drainQueue();
    EXPECT_EQ(std::count(left.begin(), left.end(), UINT{WM_QUIT}), 0) << "the loop ended before its WM_QUIT";
    RECT rt{};
    EXPECT_TRUE(GetClientRect(app->hWnd, &rt));
}

TEST_F(Shell, ResizeUpdatesTheSizeAndTheViewport)
{
    bool resized = false;
    Viewport viewportAfter{};
    app->onFrame = [&](int frame) {
        if (frame == 1) {
            xwin({"resize", findShellWindow(getpid()), "400", "300"});
        } else if (!resized && app->width == 400 && app->height == 300) {
            resized = true;
            viewportAfter = RecordingApp::viewport();
            app->close();
        }
    };
    ASSERT_EQ(app->run(windowWidth, windowHeight), 0);

    EXPECT_TRUE(resized);
    EXPECT_EQ(viewportAfter, (Viewport{0, 0, 400, 300}));
}

// Minimised, the client area is 0 x 0 and the loop goes on rendering; restored,
// it is back to its size.
TEST_F(Shell, IconifiedWindowHasNoAreaAndKeepsRendering)
{
    const ClientSize client = clientSize();
    enum class Stage { iconifying, iconic, restoring, restored } stage = Stage::iconifying;
    std::string id;
    int framesWhenIconic = 0;
    Viewport viewportIconic{-1, -1, -1, -1};
    Viewport viewportRestored{};
    app->onFrame = [&](int frame) {
        if (frame == 1) {
            id = findShellWindow(getpid());
            xwin({"iconify", id});
        } else if (stage == Stage::iconifying && app->width == 0 && app->height == 0) {
            EXPECT_TRUE(IsIconic(app->hWnd));
            viewportIconic = RecordingApp::viewport();
            framesWhenIconic = frame;
            stage = Stage::iconic;
        } else if (stage == Stage::iconic && frame == framesWhenIconic + 20) {
            xwin({"restore", id});
            stage = Stage::restoring;
        } else if (stage == Stage::restoring && app->width == client.width && app->height == client.height) {
            viewportRestored = RecordingApp::viewport();
            stage = Stage::restored;
            app->close();
        }
    };
    ASSERT_EQ(app->run(windowWidth, windowHeight), 0);

    EXPECT_EQ(stage, Stage::restored);
    EXPECT_EQ(viewportIconic, (Viewport{0, 0, 0, 0}));
    EXPECT_EQ(viewportRestored, (Viewport{0, 0, client.width, client.height}));
    const auto minimized = std::find_if(app->log.begin(), app->log.end(), [](const Entry& e) {
        return e.hook == Hook::event && e.message == WM_SIZE && e.wParam == SIZE_MINIMIZED;
    });
    EXPECT_NE(minimized, app->log.end());
}

// A WM_SIZE while hWnd is still null (as during CreateWindowExW): the
// client-rectangle query fails, so the size is 0 x 0 rather than whatever
// the rectangle held, and without a context no viewport is set.
TEST_F(Shell, SizeMessageBeforeTheWindowGivesNoArea)
{
    app->width = windowWidth;
    app->height = windowHeight;
    EXPECT_EQ(app->deliver(WM_SIZE, SIZE_RESTORED, MAKELPARAM(clientSize().width, clientSize().height)), 0);
    EXPECT_EQ(app->width, 0);
    EXPECT_EQ(app->height, 0);
}

// Teardown leaves no context current and deletes it, releases the DC, and
// then fails to unregister the class: the window it never destroys still
// uses it. UnregisterClassW is its last call, so its error is the last one.
TEST_F(Shell, TeardownReleasesTheContextAndCannotUnregisterTheClass)
{
    app->onFrame = [&](int) { app->close(); };
    ASSERT_EQ(app->run(windowWidth, windowHeight), 0);
    const HGLRC context = app->hRC;
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(wglGetCurrentContext(), context);

    SetLastError(0);
    app->destroyOpenGL();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    EXPECT_EQ(app->hRC, nullptr);
    EXPECT_EQ(app->hDC, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_FALSE(wglDeleteContext(context)) << "the context was not deleted";
}

// The destructor chain: the derived class's destructor first, while the
// context is still current, then the shell's, which makes no context
// current, deletes it, releases the DC and last tries to unregister the class.
TEST_F(Shell, DestroyingTheApplicationReleasesWhatItHeld)
{
    struct Derived : RecordingApp {
        HGLRC* currentInDestructor;
        explicit Derived(HGLRC* current) : currentInDestructor(current) {}
        ~Derived() override { *currentInDestructor = wglGetCurrentContext(); }
    };
    HGLRC currentInDestructor = nullptr;
    app.reset();  // the fixture's, which holds the class
    app = std::make_unique<Derived>(&currentInDestructor);
    app->onFrame = [&](int) { app->close(); };
    ASSERT_EQ(app->run(windowWidth, windowHeight), 0);
    const HGLRC context = app->hRC;
    ASSERT_NE(context, nullptr);
    windowOfDestroyedApp = app->hWnd;

    SetLastError(0);
    app.reset();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS)) << "the class was not unregistered last";
    EXPECT_EQ(currentInDestructor, context);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    SetLastError(0);
    EXPECT_FALSE(wglDeleteContext(context)) << "the context was not deleted";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
}  // namespace talo::test
