// What a real GL on X shows of pixel formats and contexts (the descriptions
// against the contexts, the formats GLX tells, its errors) and presenting
// frames; what holds on every backend is in wgl_test.cpp.
#include "winport_fixture.h"

#include "format_choice.h"
#include "process.h"
#include "shell_request.h"
#include "talo_image.h"
#include "temp_files.h"
#include "window_size.h"
#include "winport_testing.h"
#include "xwin_client.h"

#include <GL/gl.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace talo::test {
namespace {

// Needs a current context. The value starts at -1 because a query that fails leaves it alone, and
// no BYTE field of a descriptor can equal -1, so a failed query cannot pass for a depth of 0.
int glInteger(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// Every distinct format, each on a window of its own: the context reports the
// bit depths the description gives.
TEST_F(Winport, DescriptionsAgreeWithTheContexts)
{
    // A window only to learn the count from. The loop makes a new one for each format, since a
    // window's format cannot be changed once set.
    HWND first = create();
    const int count = DescribePixelFormat(GetDC(first), 1, 0, nullptr);
    ASSERT_GT(count, 0);
    DestroyWindow(first);
    // The raw bytes of each description met so far, so that formats described alike cost only one
    // context.
    std::set<std::vector<unsigned char>> seen;
    for (int format = 1; format <= count; ++format) {
        HWND window = create();
        HDC dc = GetDC(window);
        PIXELFORMATDESCRIPTOR pfd;
        ASSERT_EQ(DescribePixelFormat(dc, format, sizeof pfd, &pfd), count);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&pfd);
        // The insertion reports true just the first time a description turns up. A colour-index
        // description is recorded too, but gets no context.
        if (seen.insert(std::vector<unsigned char>(bytes, bytes + sizeof pfd)).second &&
            pfd.iPixelType == PFD_TYPE_RGBA) {
            SCOPED_TRACE(format);
            ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
            HGLRC context = wglCreateContext(dc);
            ASSERT_NE(context, nullptr);
            ASSERT_TRUE(wglMakeCurrent(dc, context));
            EXPECT_EQ(glInteger(GL_RED_BITS), pfd.cRedBits);
            EXPECT_EQ(glInteger(GL_GREEN_BITS), pfd.cGreenBits);
            EXPECT_EQ(glInteger(GL_BLUE_BITS), pfd.cBlueBits);
            EXPECT_EQ(glInteger(GL_ALPHA_BITS), pfd.cAlphaBits);
            EXPECT_EQ(glInteger(GL_DEPTH_BITS), pfd.cDepthBits);
            EXPECT_EQ(glInteger(GL_STENCIL_BITS), pfd.cStencilBits);
            EXPECT_EQ(glInteger(GL_ACCUM_RED_BITS), pfd.cAccumRedBits);
            EXPECT_EQ(glInteger(GL_ACCUM_ALPHA_BITS), pfd.cAccumAlphaBits);
            GLboolean doubleBuffered = GL_FALSE;
            glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
            // Both sides are brought down to a bool, as the flag's bit and GL_TRUE are different
            // numbers.
            EXPECT_EQ(doubleBuffered == GL_TRUE, (pfd.dwFlags & PFD_DOUBLEBUFFER) != 0);
            // The context is released before it is deleted, and both are done before the window
            // goes, so each round starts with nothing current.
            EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
            EXPECT_TRUE(wglDeleteContext(context));
        }
        DestroyWindow(window);
    }
    // With a single distinct description the loop would have compared one context and shown
    // little.
    EXPECT_GT(seen.size(), 1u);
}

// The configs that draw to a window and have a visual, read one by one.
int windowConfigsWithAVisual()
{
    Display* display = winport::testing::display();
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, DefaultScreen(display), &count);
    int withVisual = 0;
    for (int i = 0; i < count; ++i) {
        // Starts at 0, so a config whose attribute cannot be read counts as one that does not draw
        // to windows.
        int drawables = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_DRAWABLE_TYPE, &drawables);
        // The visual is asked for only where the window bit is set. What comes back is allocated
        // by Xlib's rules and belongs to the caller, as does the array of configs, hence the two
        // XFree calls.
        if (XVisualInfo* visual = drawables & GLX_WINDOW_BIT ? glXGetVisualFromFBConfig(display, configs[i])
                                                             : nullptr) {
            ++withVisual;
            XFree(visual);
        }
    }
    XFree(configs);
    return withVisual;
}

// The layer learns from glXChooseFBConfig which configs draw to windows and
// which formats can be the closest, and reads the sizes of those alone: it
// must count and choose as if it had read every format.
TEST_F(Winport, ChoosesFromWhatGlxTellsAsFromEveryFormatRead)
{
    HDC dc = GetDC(create());
    if (std::string(winport::testing::glApiName()) != "glx")
        GTEST_SKIP() << "GLX's formats";
    const int count = DescribePixelFormat(dc, 1, 0, nullptr);
    ASSERT_EQ(count, windowConfigsWithAVisual());

    std::vector<PIXELFORMATDESCRIPTOR> requests = {shellRequest()};
    const DWORD flagSets[] = {
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL,
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER_DONTCARE,
        PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_STEREO,
        PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER_DONTCARE | PFD_STEREO_DONTCARE | PFD_DEPTH_DONTCARE,
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_GDI,
    };
    for (DWORD flags : flagSets)
        for (BYTE type : {PFD_TYPE_RGBA, PFD_TYPE_COLORINDEX})
            for (BYTE color : {0, 32})
                for (BYTE alpha : {0, 8})
                    for (BYTE depth : {0, 16, 24, 32})
                        for (BYTE stencil : {0, 8})
                            for (BYTE accum : {0, 32})
                                for (BYTE aux : {0, 1}) {
                                    PIXELFORMATDESCRIPTOR request = {};
                                    request.nSize = sizeof request;
                                    request.nVersion = 1;
                                    request.dwFlags = flags;
                                    request.iPixelType = type;
                                    request.cColorBits = color;
                                    request.cRedBits = request.cGreenBits = request.cBlueBits = color ? 8 : 0;
                                    request.cAlphaBits = alpha;
                                    request.cDepthBits = depth;
                                    request.cStencilBits = stencil;
                                    request.cAccumBits = accum;
                                    request.cAuxBuffers = aux;
                                    requests.push_back(request);
                                }
    // Chosen before the formats are described, as a program chooses.
    std::vector<int> chosen;
    for (const PIXELFORMATDESCRIPTOR& request : requests)
        chosen.push_back(ChoosePixelFormat(dc, &request));
    std::vector<winport::FormatTraits> everyFormat;
    for (int format = 1; format <= count; ++format)
        everyFormat.push_back(*winport::testing::formatTraits(dc, format));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        ASSERT_EQ(chosen[i], winport::chooseFormat(requests[i], everyFormat.data(), count));
    }
    EXPECT_EQ(DescribePixelFormat(dc, 1, 0, nullptr), count);
    EXPECT_GT(std::set<int>(chosen.begin(), chosen.end()).size(), 10u) << "the requests try too few formats";
}

// A global, because Xlib calls its error handler as a plain function with no pointer to the
// caller's data.
int errorsSeenByTheProgram = 0;
// Returning lets the program go on, where Xlib's default handler would end it. Xlib ignores the
// value returned.
int programErrorHandler(Display*, XErrorEvent*)
{
    ++errorsSeenByTheProgram;
    return 0;
}

// The X window is destroyed behind the layer's back, so creating the GL
// window in it fails on the server: that is SetPixelFormat's failure, and
// the program's own error handler neither sees it nor stays replaced.
TEST_F(Winport, XErrorsOfASetUpCallAreThatCallsFailure)
{
    HWND window = create();
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = shellRequest();
    // Chosen while the X window still exists, so that SetPixelFormat is the call that meets the
    // missing one.
    const int format = ChoosePixelFormat(dc, &pfd);
    Display* display = winport::testing::display();
    XDestroyWindow(display, winport::testing::xWindowOf(window));
    // Waits until the server has carried out the destruction; otherwise the request could still be
    // queued when the format is set.
    XSync(display, False);
    errorsSeenByTheProgram = 0;
    // The handler in place until now is kept, to be put back at the end.
    const XErrorHandler layers = XSetErrorHandler(programErrorHandler);

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetPixelFormat(dc, format, &pfd));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_GEN_FAILURE});
    EXPECT_EQ(GetPixelFormat(dc), 0);
    // Xlib has no call that just reads the handler: setting one returns the one before. This shows
    // the program's handler was back in place, and leaves Xlib's default installed until the next
    // replacement.
    EXPECT_EQ(XSetErrorHandler(nullptr), &programErrorHandler);
    EXPECT_EQ(errorsSeenByTheProgram, 0);

    // Destroying the window destroys its X window a second time; that error
    // is the test's own doing.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    EXPECT_TRUE(DestroyWindow(window));
    // X errors arrive late. This brings in the one from the second destruction while the handler
    // that ignores it is still installed.
    XSync(display, False);
    // The layer's own handler, which later cases rely on.
    XSetErrorHandler(layers);
}

// Rows follow each other without padding, four bytes a pixel: in an image 100 wide, x 3 and y 2
// start at (2 * 100 + 3) * 4 = 812. Nothing checks the range, so callers must keep x and y inside
// the image. The widening comes before the multiplication, which could overflow an int.
std::vector<unsigned char> pixelOf(const image::Image& image, int x, int y)
{
    const auto* p = &image.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                 static_cast<std::size_t>(x)) *
                                4];
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(Winport, SwapBuffersPresentsTheFrame)
{
    const GlWindow gl = createGl();
    ASSERT_TRUE(gl.ready()) << gl.failure();
    settle();
    HDC dc = gl.dc();
    // The clear colour is state of the context, so setting it once covers every glClear in the
    // loop.
    glClearColor(0.35f, 0.53f, 0.7f, 1);
    const std::string png = tempPath("swap.png");
    // The client reads the window's off-screen copy, which fills from the
    // frames presented while it waits, as a program presents them.
    Process capture(xwinCommand({"capture", xId(), png}));
    std::optional<int> status;
    const auto giveUp = std::chrono::steady_clock::now() + waitLimit;
    // The loop asks whether a status is there, not what it is: wait(0) gives none while the client
    // runs, and an exit status of 0 ends the loop like any other.
    while (!(status = capture.wait(0))) {
        ASSERT_LT(std::chrono::steady_clock::now(), giveUp)
            << "xwin capture did not end within " << waitLimit.count() << " s";
        pump();
        // Drawn again for each frame, since the contents of the back buffer are undefined after a
        // swap.
        glClear(GL_COLOR_BUFFER_BIT);
        ASSERT_TRUE(SwapBuffers(dc));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string errors = capture.errors();
    ASSERT_EQ(status, 0) << errors;
    image::Image image;
    std::string error;
    ASSERT_TRUE(image::readPng(png, image, &error)) << error;
    // The picture must cover the client area exactly, which also keeps the three points below
    // inside it.
    const ClientSize client = clientSize();
    ASSERT_EQ(image.width, client.width);
    ASSERT_EQ(image.height, client.height);
    // Two opposite corners and the middle, so a frame that is shifted or only partly filled shows
    // up.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{client.width - 1, client.height - 1},
                               std::pair{client.width / 2, client.height / 2}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        // The clear colour in bytes: 0.35 * 255 = 89.25 gives 89, 0.53 * 255 = 135.15 gives 135,
        // and 0.7f, stored slightly below 0.7, comes to just under 178.5 and gives 178. Alpha 1
        // gives 255.
        EXPECT_EQ(pixelOf(image, x, y), (std::vector<unsigned char>{89, 135, 178, 255}));
    }
    std::remove(png.c_str());
    EXPECT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(gl.context()));
}

}  // namespace
}  // namespace talo::test
