// The application shell: one window with a double-buffered OpenGL context,
// an idle-render message loop and four overridable hooks.
#pragma once

// The system's windows.h on Windows; on Linux the layer's own,
// winport/include/windows.h, which talo_shell brings in with winport.
#include <windows.h>
#include <GL/gl.h>

namespace TALO {
namespace Vistel {

class TALOWinApp {
public:
    explicit TALOWinApp(HINSTANCE instance)
        : hInstance(instance), hWnd(nullptr), hDC(nullptr), hRC(nullptr), width(0), height(0)
    {
        WNDCLASSEXW winClass;
        winClass.cbSize = sizeof(WNDCLASSEXW);
        winClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
        winClass.lpfnWndProc = wndProc;
        winClass.cbClsExtra = 0;
        winClass.cbWndExtra = 0;
        winClass.hInstance = hInstance;
        winClass.hIcon = nullptr;
        winClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        winClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        winClass.lpszMenuName = nullptr;
        winClass.lpszClassName = className;
        winClass.hIconSm = nullptr;
        // A failed registration shows up as a failed CreateWindowExW in run.
        RegisterClassExW(&winClass);
    }

    TALOWinApp(const TALOWinApp&) = delete;
    TALOWinApp& operator=(const TALOWinApp&) = delete;

    virtual ~TALOWinApp() { shutdown(); }

    // 0 once the loop has ended, -1 without a window, -2 without OpenGL.
    int run(int requestedWidth, int requestedHeight)
    {
        width = requestedWidth;
        height = requestedHeight;
        if (!createWindow(width, height))
            return -1;
        if (!setupOpenGL())
            return -2;
        onInit();

        MSG msg = {};
        // A posted WM_CLOSE or WM_DESTROY ends the loop as soon as it has been
        // dispatched; a sent one only leads to WM_QUIT.
        while (msg.message != WM_QUIT && msg.message != WM_DESTROY && msg.message != WM_CLOSE) {
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            } else {
                render();
            }
        }
        return 0;
    }

protected:
    virtual void render()
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SwapBuffers(hDC);
    }

    // Gets every message after WM_CREATE; overrides pass on what they leave.
    virtual LRESULT events(UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_CLOSE:
            // No default processing: the window stays until the process ends.
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            readClientSize();
            if (hRC)
                glViewport(0, 0, width, height);
            return 0;
        default:
            return DefWindowProcW(hWnd, message, wParam, lParam);
        }
    }

    virtual void onInit()
    {
        glClearColor(0, 0, 0, 1);
        glViewport(0, 0, width, height);
    }

    bool createWindow(int outerWidth, int outerHeight)
    {
        hWnd = CreateWindowExW(0, className, className, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, outerWidth,
                               outerHeight, nullptr, nullptr, hInstance, this);
        if (!hWnd)
            return false;
        ShowWindow(hWnd, SW_SHOW);
        UpdateWindow(hWnd);
        return true;
    }

    bool setupOpenGL()
    {
        PIXELFORMATDESCRIPTOR pfd;
        pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_SWAP_EXCHANGE |
                      PFD_SUPPORT_DIRECTDRAW;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 32;
        pfd.cRedBits = 8;
        pfd.cRedShift = 0;
        pfd.cGreenBits = 8;
        pfd.cGreenShift = 8;
        pfd.cBlueBits = 8;
        pfd.cBlueShift = 0;
        pfd.cAlphaBits = 0;
        pfd.cAlphaShift = 0;
        pfd.cAccumBits = 32;
        pfd.cAccumRedBits = 8;
        pfd.cAccumGreenBits = 8;
        pfd.cAccumBlueBits = 8;
        pfd.cAccumAlphaBits = 8;
        pfd.cDepthBits = 24;
        pfd.cStencilBits = 8;
        pfd.cAuxBuffers = 0;
        pfd.iLayerType = PFD_MAIN_PLANE;
        pfd.bReserved = 0;
        pfd.dwLayerMask = 0;
        pfd.dwVisibleMask = 0;
        pfd.dwDamageMask = 0;

        hDC = GetDC(hWnd);
        const int format = ChoosePixelFormat(hDC, &pfd);
        // The closest format is rarely the one asked for: set what it really is.
        DescribePixelFormat(hDC, format, sizeof(PIXELFORMATDESCRIPTOR), &pfd);
        if (!SetPixelFormat(hDC, format, &pfd))
            return false;
        hRC = wglCreateContext(hDC);
        // wglMakeCurrent(hDC, NULL) succeeds, meaning "make nothing current",
        // so a missing context has to be caught here.
        if (!hRC || !wglMakeCurrent(hDC, hRC))
            return false;
        readClientSize();
        // The size handling sets the first viewport now that hRC exists.
        SendMessageW(hWnd, WM_SIZE, 0, 0);
        return true;
    }

    void shutdown() { destroyOpenGL(); }

    void destroyOpenGL()
    {
        if (hRC) {
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(hRC);
            hRC = nullptr;
        }
        if (hDC) {
            ReleaseDC(hWnd, hDC);
            hDC = nullptr;
        }
        // The window is never destroyed, so this fails while it lives; the
        // class goes with the process anyway.
        UnregisterClassW(className, hInstance);
    }

    static LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // The slot holds a whole pointer: GWL_USERDATA would cut it to 32 bits.
        if (auto* app = reinterpret_cast<TALOWinApp*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            return app->events(message, wParam, lParam);
        if (message == WM_CREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HINSTANCE hInstance;
    HWND hWnd;
    HDC hDC;
    HGLRC hRC;
    int width;
    int height;

private:
    static constexpr const wchar_t* className = L"TALOWinApp";

    // During CreateWindowExW hWnd is still null and the query fails: the
    // zeroed rectangle then gives 0 x 0 instead of garbage.
    void readClientSize()
    {
        RECT rt = {};
        GetClientRect(hWnd, &rt);
        width = rt.right - rt.left;
        height = rt.bottom - rt.top;
    }
};

}  // namespace Vistel
}  // namespace TALO
