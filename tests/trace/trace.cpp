// A Win32 program that logs, phase by phase, every message its window
// procedure receives and every message PeekMessageW hands back, plus the
// result and error code of the calls around them. Built for Windows with the
// real headers and for Linux through winport; the trace test compares the two.
//
// Lines on stdout:
//   <phase> proc <code> <name> [arguments]   received by the window procedure
//   <phase> peek <code> <name> [arguments]   returned by PeekMessageW
//   <phase> call <what> <result> [error]     a call's result (and GetLastError)
//   <phase> wait                             the window waits to be closed
//   <phase> timeout                          no WM_QUIT came within 20 seconds
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

const wchar_t className[] = L"TALOTrace";
const char* phase = "start";
int creationParameter = 0;
bool creationParameterSeen = false;

struct MessageName {
    UINT code;
    const char* name;
};

// By value, not by macro: our layer declares only the messages it knows.
const MessageName messageNames[] = {
    {0x0001, "WM_CREATE"},
    {0x0002, "WM_DESTROY"},
    {0x0003, "WM_MOVE"},
    {0x0005, "WM_SIZE"},
    {0x0006, "WM_ACTIVATE"},
    {0x0007, "WM_SETFOCUS"},
    {0x0008, "WM_KILLFOCUS"},
    {0x000C, "WM_SETTEXT"},
    {0x000D, "WM_GETTEXT"},
    {0x000E, "WM_GETTEXTLENGTH"},
    {0x000F, "WM_PAINT"},
    {0x0010, "WM_CLOSE"},
    {0x0012, "WM_QUIT"},
    {0x0014, "WM_ERASEBKGND"},
    {0x0018, "WM_SHOWWINDOW"},
    {0x001C, "WM_ACTIVATEAPP"},
    {0x0020, "WM_SETCURSOR"},
    {0x0024, "WM_GETMINMAXINFO"},
    {0x0046, "WM_WINDOWPOSCHANGING"},
    {0x0047, "WM_WINDOWPOSCHANGED"},
    {0x007F, "WM_GETICON"},
    {0x0081, "WM_NCCREATE"},
    {0x0082, "WM_NCDESTROY"},
    {0x0083, "WM_NCCALCSIZE"},
    {0x0084, "WM_NCHITTEST"},
    {0x0085, "WM_NCPAINT"},
    {0x0086, "WM_NCACTIVATE"},
    {0x0112, "WM_SYSCOMMAND"},
    {0x0281, "WM_IME_SETCONTEXT"},
    {0x0282, "WM_IME_NOTIFY"},
    {0x0285, "WM_IME_SELECT"},
    {0x030F, "WM_QUERYNEWPALETTE"},
    {0x8001, "WM_APP+1"},
    {0x8002, "WM_APP+2"},
    {0x8003, "WM_APP+3"},
};

const char* nameOf(UINT code)
{
    for (const MessageName& entry : messageNames) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return "?";
}

// The arguments worth comparing; pointers and positions are left out.
void printArguments(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case 0x0005: {  // WM_SIZE: the client size is compared by the "client" call
        RECT client = {0, 0, 0, 0};
        GetClientRect(window, &client);
        const LPARAM clientSize = (client.right - client.left) | ((client.bottom - client.top) << 16);
        std::printf(" %u lparam=%s", unsigned(wParam), lParam == clientSize ? "client" : "other");
        break;
    }
    case 0x0006:  // WM_ACTIVATE
        std::printf(" %u", unsigned(wParam & 0xFFFF));
        break;
    case 0x0112:  // WM_SYSCOMMAND: the low four bits are the system's own
        std::printf(" 0x%04X", unsigned(wParam & 0xFFF0));
        break;
    case 0x0012:
    case 0x0018:
    case 0x001C:
    case 0x0086:
    case 0x8001:
    case 0x8002:
    case 0x8003:
        std::printf(" %u", unsigned(wParam));
        break;
    default:
        break;
    }
}

void printMessage(const char* source, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::printf("%s %s 0x%04X %s", phase, source, message, nameOf(message));
    printArguments(window, message, wParam, lParam);
    std::printf("\n");
    std::fflush(stdout);
}

void printCall(const char* what, long long result)
{
    std::printf("%s call %s %lld\n", phase, what, result);
    std::fflush(stdout);
}

void printFailingCall(const char* what, long long result)
{
    std::printf("%s call %s %lld %lu\n", phase, what, result, static_cast<unsigned long>(GetLastError()));
    std::fflush(stdout);
}

LRESULT CALLBACK traceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    printMessage("proc", window, message, wParam, lParam);
    if (message == WM_CREATE) {
        const CREATESTRUCTW* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        creationParameterSeen = creation->lpCreateParams == &creationParameter;
    }
    // As the shell does: closing asks the loop to end and leaves the window.
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void pumpUntilQuit()
{
    // Beyond the test's own bounds: its close may come late on a loaded machine.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    MSG msg = {};
    while (std::chrono::steady_clock::now() < giveUp) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        printMessage("peek", msg.hwnd, msg.message, msg.wParam, msg.lParam);
        if (msg.message == WM_QUIT) {
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    std::printf("%s timeout\n", phase);
    std::fflush(stdout);
}

WNDCLASSEXW traceClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC;
    windowClass.lpfnWndProc = traceProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = className;
    return windowClass;
}

// The request the shell makes, field by field in declaration order: 32
// colour bits, 8/8/8 RGB, 32 accumulation bits, 24 depth, 8 stencil.
PIXELFORMATDESCRIPTOR shellPixelFormat()
{
    return {static_cast<WORD>(sizeof(PIXELFORMATDESCRIPTOR)),
            1,
            PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_SWAP_EXCHANGE | PFD_SUPPORT_DIRECTDRAW,
            PFD_TYPE_RGBA,
            32,
            8,
            0,
            8,
            8,
            8,
            0,
            0,
            0,
            32,
            8,
            8,
            8,
            8,
            24,
            8,
            0,
            PFD_MAIN_PLANE,
            0,
            0,
            0,
            0};
}

void printClientSize(HWND window)
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(window, &client);
    std::printf("%s call client %ld %ld\n", phase, long(client.right - client.left), long(client.bottom - client.top));
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    std::printf("%s call frame %ld %ld %ld %ld\n", phase, long(-frame.left), long(-frame.top), long(frame.right),
                long(frame.bottom));
    std::fflush(stdout);
}

HGLRC setUpOpenGL(HDC dc)
{
    PIXELFORMATDESCRIPTOR pfd = shellPixelFormat();
    const int count = DescribePixelFormat(dc, 1, 0, nullptr);
    const int index = ChoosePixelFormat(dc, &pfd);
    printCall("ChoosePixelFormat-in-range", index >= 1 && index <= count);
    printCall("DescribePixelFormat-count", DescribePixelFormat(dc, index, sizeof pfd, &pfd) == count);
    printCall("DescribePixelFormat-0", DescribePixelFormat(dc, 0, sizeof pfd, &pfd));
    printCall("DescribePixelFormat-past-end", DescribePixelFormat(dc, count + 1, sizeof pfd, &pfd));
    DescribePixelFormat(dc, index, sizeof pfd, &pfd);
    std::printf("%s call described flags=0x%lX type=%d color=%d rgba=%d/%d/%d/%d depth=%d stencil=%d accum=%d\n", phase,
                static_cast<unsigned long>(pfd.dwFlags), pfd.iPixelType, pfd.cColorBits, pfd.cRedBits, pfd.cGreenBits,
                pfd.cBlueBits, pfd.cAlphaBits, pfd.cDepthBits, pfd.cStencilBits, pfd.cAccumBits);
    printCall("SetPixelFormat", SetPixelFormat(dc, index, &pfd));
    printCall("SetPixelFormat-again", SetPixelFormat(dc, index, &pfd));
    SetLastError(0);
    printFailingCall("SetPixelFormat-other", SetPixelFormat(dc, index == 1 ? 2 : 1, &pfd));
    printCall("GetPixelFormat-is-set", GetPixelFormat(dc) == index);
    const HGLRC context = wglCreateContext(dc);
    printCall("wglCreateContext", context != nullptr);
    printCall("wglMakeCurrent", wglMakeCurrent(dc, context));
    return context;
}

void checkClassCalls(HINSTANCE instance, HWND window, HDC dc)
{
    const WNDCLASSEXW windowClass = traceClass(instance);
    SetLastError(0);
    printFailingCall("RegisterClassExW-again", RegisterClassExW(&windowClass));
    SetLastError(0);
    printFailingCall("UnregisterClassW-with-window", UnregisterClassW(className, instance));
    SetLastError(0);
    printFailingCall("UnregisterClassW-unknown", UnregisterClassW(L"TALOTraceUnknown", instance));
    SetLastError(0);
    const HWND noWindow = CreateWindowExW(0, L"TALOTraceUnknown", L"TALOTrace", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                          CW_USEDEFAULT, 640, 480, nullptr, nullptr, instance, nullptr);
    printFailingCall("CreateWindowExW-unknown-class", noWindow != nullptr);
    printCall("GetDC-same", GetDC(window) == dc);
    printCall("ReleaseDC", ReleaseDC(window, dc));
}

// Every call here must fail the same way on a null and on a destroyed window.
void checkBadWindow(const char* which, HWND window)
{
    char what[64];
    RECT client = {0, 0, 0, 0};
    SetLastError(0);
    std::snprintf(what, sizeof what, "GetClientRect-%s", which);
    printFailingCall(what, GetClientRect(window, &client));
    SetLastError(0);
    std::snprintf(what, sizeof what, "ShowWindow-%s", which);
    printFailingCall(what, ShowWindow(window, SW_SHOW));
    SetLastError(0);
    std::snprintf(what, sizeof what, "GetWindowLongPtrW-%s", which);
    printFailingCall(what, GetWindowLongPtrW(window, GWLP_USERDATA));
    std::snprintf(what, sizeof what, "DefWindowProcW-%s", which);
    printCall(what, DefWindowProcW(window, WM_APP, 0, 0));
}

void checkBadDeviceContext()
{
    SetLastError(0);
    printFailingCall("SwapBuffers-null", SwapBuffers(nullptr));
    SetLastError(0);
    printFailingCall("wglCreateContext-null", wglCreateContext(nullptr) != nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    phase = "create";
    const WNDCLASSEXW windowClass = traceClass(instance);
    printCall("RegisterClassExW", RegisterClassExW(&windowClass) != 0);
    const HWND window = CreateWindowExW(0, className, L"TALOTrace", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                        640, 480, nullptr, nullptr, instance, &creationParameter);
    printCall("CreateWindowExW", window != nullptr);
    printCall("creation-parameter", creationParameterSeen);
    if (!window) {
        return 1;
    }

    phase = "show";
    printCall("ShowWindow", ShowWindow(window, SW_SHOW));

    phase = "update";
    printCall("UpdateWindow", UpdateWindow(window));

    phase = "opengl";
    const HDC dc = GetDC(window);
    printCall("GetDC", dc != nullptr);
    const HGLRC context = setUpOpenGL(dc);
    printClientSize(window);

    phase = "sendsize";
    printCall("SendMessageW", SendMessageW(window, WM_SIZE, 0, 0));

    phase = "quit";
    PostMessageW(window, WM_APP + 1, 1, 0);
    PostMessageW(nullptr, WM_APP + 2, 2, 0);
    PostQuitMessage(7);
    PostMessageW(window, WM_APP + 3, 3, 0);
    pumpUntilQuit();

    phase = "postclose";
    PostMessageW(window, WM_CLOSE, 0, 0);
    pumpUntilQuit();

    phase = "wmclose";
    std::printf("%s wait\n", phase);
    std::fflush(stdout);
    pumpUntilQuit();

    phase = "calls";
    checkClassCalls(instance, window, dc);
    checkBadWindow("null", nullptr);
    checkBadDeviceContext();

    phase = "destroy";
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    printCall("DestroyWindow", DestroyWindow(window));

    phase = "stale";
    checkBadWindow("destroyed", window);
    SetLastError(0);
    printFailingCall("UnregisterClassW-after-destroy", UnregisterClassW(className, instance));
    return 0;
}
