// The web build's OpenGL subset on the paths the demo does not take, as a
// page (web/glcheck.html) for gl_subset_test.js: two windows, each with a
// context of its own (A's format with alpha and nothing else, B's opaque with
// depth and stencil), and three frames captured through the query string.
// Each frame lights single pixels with points, which the test looks for;
// each glGetError after a call the subset refuses is printed as
// "what 0xERROR" for the test to compare.
//
//   frame 0, window A: a red and a green point whose positions and colours
//     lie in arrays megabytes apart; an orange point of byte colours
//     interleaved with its position; a blue point of the current colour; a
//     point translated 10 pixels right; a triangle (refused) over (40, 40)
//   frame 1, window B: cleared blue, a white point at (10, 10): B's clear
//     colour, current colour and matrices are its own
//   frame 2, window A: cleared to A's black, a blue point at (10, 10) in
//     A's current colour, untouched by B's
#include <windows.h>

#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Wider than Windows' least window width.
constexpr int clientWidth = 128, clientHeight = 64;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Window {
    HWND handle;
    HDC dc;
    HGLRC context;
};

Window makeWindow(HINSTANCE instance, const wchar_t* title, bool alphaAlone)
{
    RECT frame = {0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    Window window = {};
    window.handle = CreateWindowExW(0, L"TALOGLCheck", title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                    frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                    nullptr);
    if (!window.handle)
        std::exit(1);
    ShowWindow(window.handle, SW_SHOW);
    window.dc = GetDC(window.handle);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = alphaAlone ? 8 : 0;
    pfd.cDepthBits = alphaAlone ? 0 : 24;
    pfd.cStencilBits = alphaAlone ? 0 : 8;
    const int format = ChoosePixelFormat(window.dc, &pfd);
    if (!format || !SetPixelFormat(window.dc, format, &pfd))
        std::exit(2);
    window.context = wglCreateContext(window.dc);
    if (!window.context)
        std::exit(2);
    return window;
}

void makeCurrent(const Window& window)
{
    if (!wglMakeCurrent(window.dc, window.context))
        std::exit(2);
}

// The centre of column x or row y of the client area, in clip coordinates
// under identity matrices.
float atX(int x) { return (2.0f * static_cast<float>(x) + 1.0f) / clientWidth - 1.0f; }
float atY(int y) { return (2.0f * static_cast<float>(y) + 1.0f) / clientHeight - 1.0f; }

void report(const char* what) { std::printf("%s 0x%04X\n", what, glGetError()); }

// Positions here, their colours at the far end of a block of 4 MiB.
float farPositions[] = {atX(10), atY(10), atX(20), atY(10)};

struct ByteColouredVertex {
    float x, y;
    std::uint8_t rgba[4];
};

void drawFirstFrame()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);

    constexpr std::size_t block = 4 << 20;
    auto* far = static_cast<float*>(std::malloc(block));
    float* colours = far + block / sizeof(float) - 8;
    const float red[] = {1, 0, 0, 1}, green[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        colours[i] = red[i];
        colours[4 + i] = green[i];
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, farPositions);
    glColorPointer(4, GL_FLOAT, 0, colours);
    glDrawArrays(GL_POINTS, 0, 2);
    report("far-arrays");
    std::free(far);

    const ByteColouredVertex orange = {atX(30), atY(10), {255, 128, 0, 255}};
    glVertexPointer(2, GL_FLOAT, sizeof orange, &orange.x);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof orange, orange.rgba);
    glDrawArrays(GL_POINTS, 0, 1);
    report("byte-colours");

    glDisableClientState(GL_COLOR_ARRAY);
    glColor3f(0, 0, 1);
    const float blue[] = {atX(40), atY(10)};
    glVertexPointer(2, GL_FLOAT, 0, blue);
    glDrawArrays(GL_POINTS, 0, 1);
    report("current-colour");

    // Drawn at (5, 40), moved to (15, 40).
    const float moved[] = {atX(5), atY(40), 0};
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(10.0f * 2 / clientWidth, 0, 0);
    glVertexPointer(3, GL_FLOAT, 0, moved);
    glDrawArrays(GL_POINTS, 0, 1);
    glPopMatrix();
    report("translated-point");

    // GL 1.1's least depths: 32 model-view matrices, 2 projection ones.
    for (int i = 1; i < 32; ++i)
        glPushMatrix();
    report("modelview-31-pushes");
    glPushMatrix();
    report("modelview-overflow");
    for (int i = 1; i < 32; ++i)
        glPopMatrix();
    report("modelview-31-pops");
    glPopMatrix();
    report("modelview-underflow");
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    report("projection-push");
    glPushMatrix();
    report("projection-overflow");
    glPopMatrix();
    glPopMatrix();
    report("projection-underflow");
    glMatrixMode(GL_MODELVIEW);

    // Refused, drawing nothing: a mode and types the subset does not draw.
    const float triangle[] = {atX(30), atY(30), atX(50), atY(30), atX(40), atY(50)};
    glVertexPointer(2, GL_FLOAT, 0, triangle);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    report("triangles");
    const double doubles[] = {0, 0, 0};
    glVertexPointer(3, GL_DOUBLE, 0, doubles);
    report("double-positions");
    glColorPointer(4, GL_INT, 0, doubles);
    report("int-colours");
    glVertexPointer(5, GL_FLOAT, 0, triangle);
    report("five-floats");
    glMatrixMode(GL_TEXTURE);
    report("texture-matrix");
    glEnableClientState(GL_NORMAL_ARRAY);
    report("normal-array");
    // Only the first error is kept until asked for.
    glDrawArrays(GL_QUADS, 0, 4);
    glDrawArrays(GL_LINES, 0, -1);
    report("first-of-two");
    report("none-left");
}

void drawSecondContext()
{
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const float point[] = {atX(10), atY(10)};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, point);
    glDrawArrays(GL_POINTS, 0, 1);
    report("second-context");
}

void drawFirstContextAgain()
{
    glClear(GL_COLOR_BUFFER_BIT);
    const float point[] = {atX(10), atY(10)};
    glVertexPointer(2, GL_FLOAT, 0, point);
    glDrawArrays(GL_POINTS, 0, 1);
    report("first-context-again");
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"TALOGLCheck";
    RegisterClassExW(&windowClass);
    const Window a = makeWindow(instance, L"A", true);
    const Window b = makeWindow(instance, L"B", false);
    makeCurrent(a);
    std::printf("version %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    std::fflush(stdout);

    // The capture closes window A after frame 2; until then A presents on.
    for (int frame = 0;; ++frame) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return 0;
            DispatchMessageW(&message);
        }
        const Window& window = frame == 1 ? b : a;
        makeCurrent(window);
        if (frame == 0)
            drawFirstFrame();
        else if (frame == 1)
            drawSecondContext();
        else if (frame == 2)
            drawFirstContextAgain();
        std::fflush(stdout);
        SwapBuffers(window.dc);
    }
}
