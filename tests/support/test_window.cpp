#include "test_window.h"

#include "window_size.h"
#include "winport_testing.h"

#include <X11/extensions/Xcomposite.h>

namespace talo::test {

void keepOffScreen(HWND window)
{
    // Without an X window (the null backend) there is no screen to keep off.
    Display* display = winport::testing::display();
    const ::Window xWindow = winport::testing::xWindowOf(window);
    if (!display || !xWindow)
        return;
    XCompositeRedirectWindow(display, xWindow, CompositeRedirectAutomatic);
    XSync(display, False);
}

PIXELFORMATDESCRIPTOR glRequest(BYTE colorBits, BYTE depthBits, BYTE stencilBits)
{
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = colorBits;
    pfd.cDepthBits = depthBits;
    pfd.cStencilBits = stencilBits;
    return pfd;
}

GlWindow::GlWindow(const wchar_t* name, const PIXELFORMATDESCRIPTOR& request, Showing showing, WNDPROC procedure,
                   HBRUSH background)
    : className(name)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = procedure;
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    registered = RegisterClassExW(&windowClass) != 0;
    if (!registered) {
        whatFailed = "RegisterClassExW failed";
        return;
    }
    windowHandle = CreateWindowExW(0, name, name, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, windowWidth,
                                   windowHeight, nullptr, nullptr, nullptr, nullptr);
    if (!windowHandle) {
        whatFailed = "CreateWindowExW failed";
        return;
    }
    if (showing == Showing::OffScreen)
        keepOffScreen(windowHandle);
    if (showing != Showing::Hidden) {
        ShowWindow(windowHandle, SW_SHOW);
        UpdateWindow(windowHandle);
    }
    dcHandle = GetDC(windowHandle);
    if (!SetPixelFormat(dcHandle, ChoosePixelFormat(dcHandle, &request), &request)) {
        whatFailed = "SetPixelFormat failed";
        return;
    }
    contextHandle = wglCreateContext(dcHandle);
    if (!contextHandle)
        whatFailed = "wglCreateContext failed";
    else if (!wglMakeCurrent(dcHandle, contextHandle))
        whatFailed = "wglMakeCurrent failed";
}

// What a test destroyed or deleted itself fails here quietly.
GlWindow::~GlWindow()
{
    if (contextHandle) {
        if (wglGetCurrentContext() == contextHandle)
            wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(contextHandle);
    }
    if (windowHandle)
        DestroyWindow(windowHandle);
    if (registered)
        UnregisterClassW(className.c_str(), nullptr);
}

}  // namespace talo::test
