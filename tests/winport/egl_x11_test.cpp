// EGL's formats on X11: its configs that draw to a window with OpenGL, each
// described as EGL and its X visual tell it.
#include "winport_fixture.h"

#include "winport_testing.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace talo::test {
namespace {

EGLint attribute(EGLDisplay display, EGLConfig config, EGLint name)
{
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

int lowestBit(unsigned long mask)
{
    int bit = 0;
    while (mask && !((mask >> bit) & 1))
        ++bit;
    return bit;
}

// The configs in EGL's order, read here one by one: a format each, with the
// sizes EGL gives and the channels where its visual's masks put them.
TEST_F(Winport, EglFormatsAreTheWindowConfigsAsTheirVisualsPlaceTheirChannels)
{
    HDC dc = GetDC(create());
    const int count = DescribePixelFormat(dc, 1, 0, nullptr);
    if (std::string(winport::testing::glApiName()) != "egl")
        GTEST_SKIP() << "EGL's formats";
    Display* x = winport::testing::display();
    // The layer's own display: EGL gives one a native display.
    const EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x, nullptr);
    ASSERT_TRUE(eglInitialize(display, nullptr, nullptr));
    EGLint configCount = 0;
    eglGetConfigs(display, nullptr, 0, &configCount);
    std::vector<EGLConfig> configs(static_cast<std::size_t>(configCount));
    eglGetConfigs(display, configs.data(), configCount, &configCount);
    int format = 0;
    for (EGLConfig config : configs) {
        if (!(attribute(display, config, EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) ||
            !(attribute(display, config, EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT))
            continue;
        XVisualInfo wanted = {};
        wanted.visualid = static_cast<VisualID>(attribute(display, config, EGL_NATIVE_VISUAL_ID));
        int visuals = 0;
        XVisualInfo* visual = XGetVisualInfo(x, VisualIDMask, &wanted, &visuals);
        if (!visual)
            continue;
        ++format;
        SCOPED_TRACE("format " + std::to_string(format));
        PIXELFORMATDESCRIPTOR d{};
        ASSERT_EQ(DescribePixelFormat(dc, format, sizeof d, &d), count);
        const DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        EXPECT_EQ(d.dwFlags & needed, needed);
        EXPECT_EQ(d.cRedBits, attribute(display, config, EGL_RED_SIZE));
        EXPECT_EQ(d.cGreenBits, attribute(display, config, EGL_GREEN_SIZE));
        EXPECT_EQ(d.cBlueBits, attribute(display, config, EGL_BLUE_SIZE));
        EXPECT_EQ(d.cAlphaBits, attribute(display, config, EGL_ALPHA_SIZE));
        EXPECT_EQ(d.cDepthBits, attribute(display, config, EGL_DEPTH_SIZE));
        EXPECT_EQ(d.cStencilBits, attribute(display, config, EGL_STENCIL_SIZE));
        EXPECT_EQ(d.cRedShift, lowestBit(visual->red_mask));
        EXPECT_EQ(d.cGreenShift, lowestBit(visual->green_mask));
        EXPECT_EQ(d.cBlueShift, lowestBit(visual->blue_mask));
        XFree(visual);
    }
    EXPECT_EQ(format, count) << "every format is such a config, and no other";
}

}  // namespace
}  // namespace talo::test
