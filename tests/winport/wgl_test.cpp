// Pixel formats and WGL's contexts as every backend has them; what only a
// real GL shows is in gl_test.cpp.
#include "winport_fixture.h"

#include "shell_request.h"

namespace talo::test {
namespace {

// The one descriptor serves both ways: it goes in as the request, then DescribePixelFormat
// overwrites it, so the checks below read the chosen format's own values and not what was asked
// for.
TEST_F(Winport, TheShellsRequestGetsADoubleBufferedRgbaFormatWithDepthAndStencil)
{
    HDC dc = GetDC(create());
    PIXELFORMATDESCRIPTOR pfd = shellRequest();
    const int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_GT(format, 0);
    const int count = DescribePixelFormat(dc, format, sizeof pfd, &pfd);
    // With no descriptor to fill, the call still returns the highest format index, the same number
    // as the filling call above.
    EXPECT_EQ(DescribePixelFormat(dc, 1, 0, nullptr), count);
    EXPECT_EQ(pfd.nSize, sizeof pfd);
    EXPECT_EQ(pfd.iPixelType, PFD_TYPE_RGBA);
    EXPECT_EQ(pfd.dwFlags & (PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL),
              DWORD{PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL});
    EXPECT_GE(pfd.cDepthBits, 24);
    EXPECT_GE(pfd.cStencilBits, 8);
    EXPECT_EQ(pfd.cRedBits, 8);
    EXPECT_EQ(pfd.cGreenBits, 8);
    EXPECT_EQ(pfd.cBlueBits, 8);
    EXPECT_EQ(GetPixelFormat(dc), 0) << "none set yet";

    // Format indices run from 1 to count, so 0 and count + 1 are the nearest values outside at
    // either end.
    for (int outside : {0, count + 1}) {
        SCOPED_TRACE(outside);
        EXPECT_EQ(DescribePixelFormat(dc, outside, sizeof pfd, &pfd), 0);
    }
}

TEST_F(Winport, APixelFormatIsSetOncePerWindow)
{
    HDC dc = GetDC(create());
    PIXELFORMATDESCRIPTOR pfd = shellRequest();
    const int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
    EXPECT_TRUE(SetPixelFormat(dc, format, &pfd)) << "the same format again";
    // Another index that exists: 2 if format 1 was chosen, otherwise 1. This needs a backend that
    // lists at least two formats.
    const int other = format == 1 ? 2 : 1;
    // Cleared first because the refusal is expected to leave the error code as it was; a code left
    // by an earlier call would fail the check.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SetPixelFormat(dc, other, &pfd));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SUCCESS}) << "Wine sets no error code for it";
    EXPECT_EQ(GetPixelFormat(dc), format);
}

TEST_F(Winport, ContextsFollowWhatIsCurrent)
{
    HDC dc = GetDC(create());
    PIXELFORMATDESCRIPTOR pfd = shellRequest();
    ASSERT_EQ(wglCreateContext(dc), nullptr) << "no pixel format yet";
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PIXEL_FORMAT});
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
    HGLRC context = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    EXPECT_EQ(wglGetCurrentContext(), context);
    EXPECT_EQ(wglGetCurrentDC(), dc);
    // Deleting the current context leaves none current.
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);
}

// Win32 keeps a context current when its window goes: it draws nowhere until
// made current elsewhere or released.
TEST_F(Winport, AContextStaysCurrentWhenItsWindowIsDestroyed)
{
    HWND window = create();
    HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = shellRequest();
    const int format = ChoosePixelFormat(dc, &pfd);
    ASSERT_TRUE(SetPixelFormat(dc, format, &pfd));
    HGLRC context = wglCreateContext(dc);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    ASSERT_TRUE(DestroyWindow(window));
    // The window is gone, yet its device context handle is still reported as the current one. Only
    // using it fails, as the swap below shows.
    EXPECT_EQ(wglGetCurrentContext(), context);
    EXPECT_EQ(wglGetCurrentDC(), dc);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SwapBuffers(dc));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});

    HDC other = GetDC(create());
    // The same format index is set here because a context can be made current only on a device
    // context of the pixel format it was created for.
    ASSERT_TRUE(SetPixelFormat(other, format, &pfd));
    EXPECT_TRUE(wglMakeCurrent(other, context)) << "current on another window of its format";
    EXPECT_EQ(wglGetCurrentDC(), other);
    // Deleted while current on the second window, which also leaves no context current on this
    // thread for the tests that follow.
    EXPECT_TRUE(wglDeleteContext(context));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

}  // namespace
}  // namespace talo::test
