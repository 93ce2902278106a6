// A Win32 program that calls the layer's functions with null, stale, forged,
// huge and out-of-range arguments, and with another thread's window, and
// prints what each call answers. Built
// for Windows with the real headers and for Linux through winport; the probe
// test compares the two.
//
// Lines on stdout: <case> <result> <error>, where the error is GetLastError()
// after the call, "unchanged" if the call left the marker set before it.
// Handles print as "handle" or "null", results that differ by nature between
// systems (format counts, addresses) as comparisons. Left out because Wine
// 8.0 crashes or hangs on them: RegisterClassExW(NULL), a class name of 300
// characters (which corrupts Wine's heap), AdjustWindowRectEx(NULL) and
// DispatchMessageW(NULL); TranslateMessage(NULL) returns Wine's access
// violation status.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr DWORD marker = 0xdeadbeef;
const wchar_t className[] = L"TALOProbe";
const wchar_t plainClassName[] = L"TALOProbePlain";
constexpr int extraBytes = 16;
constexpr UINT answeredMessage = WM_APP + 9;
constexpr LRESULT answer = 42;

std::string shown(long long value) { return std::to_string(value); }
std::string shown(const void* handle) { return handle ? "handle" : "null"; }
std::string shown(const std::string& text) { return text; }

std::string hex(unsigned long long value)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", value);
    return text;
}

// Sets the marker, makes the call and prints its line.
template <typename Call>
void probe(const std::string& name, Call call)
{
    SetLastError(marker);
    const auto result = call();
    const DWORD error = GetLastError();
    const std::string errorText = error == marker ? "unchanged" : std::to_string(error);
    std::printf("%s %s %s\n", name.c_str(), shown(result).c_str(), errorText.c_str());
    std::fflush(stdout);
}

// The windows that got WM_DESTROY, in order, and the style messages' count.
std::vector<HWND> destroyed;
int styleMessages = 0;

LRESULT CALLBACK probeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == answeredMessage)
        return answer;
    if (message == WM_DESTROY)
        destroyed.push_back(window);
    if (message == WM_STYLECHANGING || message == WM_STYLECHANGED)
        ++styleMessages;
    return DefWindowProcW(window, message, wParam, lParam);
}

WNDCLASSEXW probeClass(HINSTANCE instance, const wchar_t* name, int windowBytes)
{
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = probeProc;
    windowClass.cbWndExtra = windowBytes;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = name;
    return windowClass;
}

HWND makeWindow(HINSTANCE instance, DWORD style = WS_OVERLAPPEDWINDOW, DWORD exStyle = 0,
                const wchar_t* name = className)
{
    return CreateWindowExW(exStyle, name, L"TALOProbe", style, 0, 0, 320, 240, nullptr, nullptr, instance, nullptr);
}

PIXELFORMATDESCRIPTOR glRequest()
{
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    return pfd;
}

template <typename Handle>
Handle forged(std::uintptr_t value)
{
    return reinterpret_cast<Handle>(value);
}

// The bad handles of one kind, each with the name of its case.
template <typename Handle>
struct Bad {
    const char* name;
    Handle handle;
};

struct Objects {
    HINSTANCE instance;
    HWND window;  // live, hidden, of the class with extra bytes
    HDC dc;       // its DC, without a pixel format
    HWND glWindow;
    HDC glDC;  // with a pixel format
    HGLRC context;
    HWND staleWindow;
    HDC staleDC;
    HGLRC staleContext;
    int formatCount;
    int format;  // the one set on glDC
};

std::vector<Bad<HWND>> badWindows(const Objects& o)
{
    return {{"null", nullptr},
            {"stale", o.staleWindow},
            {"dc", reinterpret_cast<HWND>(o.dc)},
            {"forged", forged<HWND>(0x1234567)},
            {"huge", forged<HWND>(~std::uintptr_t{0} - 0x10)}};
}

std::vector<Bad<HDC>> badDCs(const Objects& o)
{
    return {{"null", nullptr},
            {"stale", o.staleDC},
            {"window", reinterpret_cast<HDC>(o.window)},
            {"forged", forged<HDC>(0x7654321)},
            {"huge", forged<HDC>(~std::uintptr_t{0} - 0x10)}};
}

std::vector<Bad<HGLRC>> badContexts(const Objects& o)
{
    return {{"stale", o.staleContext},
            {"dc", reinterpret_cast<HGLRC>(o.glDC)},
            {"forged", forged<HGLRC>(0xdeadbeef)},
            {"huge", forged<HGLRC>(~std::uintptr_t{0} - 0x10)}};
}

void probeModuleAndResources(const Objects& o)
{
    probe("GetModuleHandleW-null-is-instance", [&] { return GetModuleHandleW(nullptr) == o.instance; });
    probe("GetModuleHandleW-unknown", [] { return GetModuleHandleW(L"talo-no-such-module.dll"); });
    probe("LoadCursorW-arrow", [] { return LoadCursorW(nullptr, IDC_ARROW); });
    probe("LoadCursorW-ibeam", [] { return LoadCursorW(nullptr, MAKEINTRESOURCEW(32513)); });
    probe("LoadCursorW-unknown-id", [] { return LoadCursorW(nullptr, MAKEINTRESOURCEW(1)); });
    probe("LoadCursorW-unknown-name", [] { return LoadCursorW(nullptr, L"TALONoSuchCursor"); });
    probe("LoadCursorW-program-arrow", [&] { return LoadCursorW(o.instance, IDC_ARROW); });
    for (int object : {WHITE_BRUSH, NULL_BRUSH, -1, 6, 9, 1000, INT_MAX})
        probe("GetStockObject-" + std::to_string(object), [&] { return GetStockObject(object); });
}

void probeClasses(const Objects& o)
{
    WNDCLASSEXW c = probeClass(o.instance, L"TALOProbeBad", 0);
    const auto registerAs = [&](const char* name, auto change) {
        WNDCLASSEXW changed = c;
        change(changed);
        probe(std::string("RegisterClassExW-") + name, [&] { return RegisterClassExW(&changed) != 0; });
        UnregisterClassW(L"TALOProbeBad", o.instance);
    };
    registerAs("size-0", [](WNDCLASSEXW& w) { w.cbSize = 0; });
    registerAs("proc-null", [](WNDCLASSEXW& w) { w.lpfnWndProc = nullptr; });
    registerAs("name-null", [](WNDCLASSEXW& w) { w.lpszClassName = nullptr; });
    registerAs("name-atom", [](WNDCLASSEXW& w) { w.lpszClassName = MAKEINTRESOURCEW(5); });
    registerAs("window-bytes-negative", [](WNDCLASSEXW& w) { w.cbWndExtra = -1; });
    for (int bytes : {4096, 8192, 16384, 32768, 40000})
        registerAs(("window-bytes-" + std::to_string(bytes)).c_str(), [&](WNDCLASSEXW& w) { w.cbWndExtra = bytes; });
    registerAs("class-bytes-negative", [](WNDCLASSEXW& w) { w.cbClsExtra = -1; });
    registerAs("instance-null", [](WNDCLASSEXW& w) { w.hInstance = nullptr; });
    WNDCLASSEXW again = probeClass(o.instance, L"talOPROBE", extraBytes);
    probe("RegisterClassExW-again-other-case", [&] { return RegisterClassExW(&again) != 0; });
    again.hInstance = nullptr;
    probe("RegisterClassExW-again-instance-null", [&] { return RegisterClassExW(&again) != 0; });
    again.hInstance = forged<HINSTANCE>(0x10000000);
    probe("RegisterClassExW-again-forged-instance", [&] { return RegisterClassExW(&again) != 0; });
    UnregisterClassW(L"talOPROBE", again.hInstance);

    probe("UnregisterClassW-null", [&] { return UnregisterClassW(nullptr, o.instance); });
    probe("UnregisterClassW-unknown", [&] { return UnregisterClassW(L"TALOProbeUnknown", o.instance); });
    probe("UnregisterClassW-with-windows", [&] { return UnregisterClassW(className, o.instance); });
    probe("UnregisterClassW-forged-instance",
          [&] { return UnregisterClassW(className, forged<HINSTANCE>(0x10000000)); });
    probe("UnregisterClassW-unknown-atom", [&] { return UnregisterClassW(MAKEINTRESOURCEW(0xC999), o.instance); });
    const ATOM atom = RegisterClassExW(&c);
    probe("UnregisterClassW-atom", [&] { return UnregisterClassW(MAKEINTRESOURCEW(atom), o.instance); });

    // Registered and unregistered in turn: no fixed table runs out.
    std::vector<std::wstring> names;
    int made = 0;
    probe("RegisterClassExW-300", [&] {
        for (int i = 0; i < 300; ++i) {
            names.push_back(L"TALOProbeMany" + std::to_wstring(i));
            WNDCLASSEXW many = probeClass(o.instance, names.back().c_str(), 0);
            SetLastError(marker);
            if (!RegisterClassExW(&many))
                break;
            ++made;
        }
        if (made == 300)
            SetLastError(marker);
        return made;
    });
    for (int i = 0; i < made; ++i)
        UnregisterClassW(names[static_cast<unsigned>(i)].c_str(), o.instance);
}

void probeCreation(const Objects& o)
{
    const auto create = [&](const std::string& name, LPCWSTR windowClass, DWORD style, HWND parent, HMENU menu,
                            HINSTANCE instance) {
        HWND made = nullptr;
        probe("CreateWindowExW-" + name, [&] {
            made = CreateWindowExW(0, windowClass, L"TALOProbe", style, 0, 0, 320, 240, parent, menu, instance,
                                   nullptr);
            return made;
        });
        if (made)
            DestroyWindow(made);
    };
    create("class-null", nullptr, WS_OVERLAPPEDWINDOW, nullptr, nullptr, o.instance);
    create("class-unknown", L"TALOProbeUnknown", WS_OVERLAPPEDWINDOW, nullptr, nullptr, o.instance);
    create("class-unknown-atom", MAKEINTRESOURCEW(0xC999), WS_OVERLAPPEDWINDOW, nullptr, nullptr, o.instance);
    create("instance-null", className, WS_OVERLAPPEDWINDOW, nullptr, nullptr, nullptr);
    create("instance-forged", className, WS_OVERLAPPEDWINDOW, nullptr, nullptr, forged<HINSTANCE>(0x10000000));
    create("child-without-parent", className, WS_CHILD, nullptr, nullptr, o.instance);
    create("menu-forged", className, WS_OVERLAPPEDWINDOW, nullptr, forged<HMENU>(0x1234567), o.instance);
    for (const Bad<HWND>& parent : badWindows(o)) {
        if (parent.handle)
            create(std::string("parent-") + parent.name, className, WS_OVERLAPPEDWINDOW, parent.handle, nullptr,
                   o.instance);
    }
    create("owner-live", className, WS_OVERLAPPEDWINDOW, o.window, nullptr, o.instance);
    create("owner-live-popup", className, WS_POPUP, o.window, nullptr, o.instance);

    // An owned window goes before its owner.
    const HWND owner = makeWindow(o.instance);
    const HWND owned = CreateWindowExW(0, className, L"TALOProbe", WS_POPUP, 0, 0, 320, 240, owner, nullptr, o.instance,
                                       nullptr);
    probe("GetWindowLongPtrW-owner-is-owner",
          [&] { return GetWindowLongPtrW(owned, GWLP_HWNDPARENT) == reinterpret_cast<LONG_PTR>(owner); });
    probe("GetWindowLongPtrW-owner-unowned", [&] { return GetWindowLongPtrW(owner, GWLP_HWNDPARENT); });
    destroyed.clear();
    probe("DestroyWindow-owner", [&] { return DestroyWindow(owner); });
    probe("DestroyWindow-owner-order", [&] {
        return std::string(destroyed.size() == 2 && destroyed[0] == owned && destroyed[1] == owner ? "owned-first"
                           : destroyed.size() == 2 && destroyed[1] == owned                        ? "owner-first"
                                                                                                   : "other");
    });
    RECT rect = {};
    probe("GetClientRect-owned-after-owner", [&] { return GetClientRect(owned, &rect); });

    int made = 0;
    std::vector<HWND> many;
    probe("CreateWindowExW-200", [&] {
        for (; made < 200; ++made) {
            SetLastError(marker);
            many.push_back(makeWindow(o.instance));
            if (!many.back())
                break;
        }
        if (made == 200)
            SetLastError(marker);
        return made;
    });
    for (HWND window : many)
        DestroyWindow(window);
}

void probeBadWindows(const Objects& o)
{
    RECT rect = {0, 0, 0, 0};
    for (const Bad<HWND>& bad : badWindows(o)) {
        const HWND w = bad.handle;
        const std::string k = std::string("-") + bad.name;
        probe("DestroyWindow" + k, [&] { return DestroyWindow(w); });
        probe("ShowWindow" + k, [&] { return ShowWindow(w, SW_SHOW); });
        probe("UpdateWindow" + k, [&] { return UpdateWindow(w); });
        probe("InvalidateRect" + k, [&] { return InvalidateRect(w, nullptr, TRUE); });
        probe("GetClientRect" + k, [&] { return GetClientRect(w, &rect); });
        probe("IsIconic" + k, [&] { return IsIconic(w); });
        probe("GetWindowLongPtrW" + k, [&] { return GetWindowLongPtrW(w, GWLP_USERDATA); });
        probe("SetWindowLongPtrW" + k, [&] { return SetWindowLongPtrW(w, GWLP_USERDATA, 1); });
        probe("DefWindowProcW" + k, [&] { return DefWindowProcW(w, WM_CLOSE, 0, 0); });
        probe("SendMessageW" + k, [&] { return SendMessageW(w, answeredMessage, 0, 0); });
        probe("PostMessageW" + k, [&] { return PostMessageW(w, WM_APP, 0, 0); });
        probe("GetDC" + k, [&] { return GetDC(w); });
        probe("ReleaseDC" + k, [&] { return ReleaseDC(w, o.dc); });
        MSG msg = {w, answeredMessage, 0, 0, 0, {0, 0}};
        probe("DispatchMessageW" + k, [&] { return DispatchMessageW(&msg); });
        probe("PeekMessageW-filter" + k, [&] { return PeekMessageW(&msg, w, 0, 0, PM_NOREMOVE); });
    }
}

void probeLiveWindow(const Objects& o)
{
    const HWND w = o.window;
    RECT rect = {0, 0, 0, 0};
    probe("GetClientRect-rect-null", [&] { return GetClientRect(w, nullptr); });
    probe("UpdateWindow-hidden", [&] { return UpdateWindow(w); });
    probe("IsIconic-hidden", [&] { return IsIconic(w); });
    rect = {100, 100, 10, 10};
    probe("InvalidateRect-inverted", [&] { return InvalidateRect(w, &rect, TRUE); });
    probe("InvalidateRect-all", [&] { return InvalidateRect(nullptr, nullptr, FALSE); });
    const HWND shown = makeWindow(o.instance);
    probe("ShowWindow-command-100", [&] { return ShowWindow(shown, 100); });
    probe("ShowWindow-command-negative", [&] { return ShowWindow(shown, -1); });
    probe("ShowWindow-hide-hidden", [&] { return ShowWindow(shown, SW_HIDE); });
    DestroyWindow(shown);

    // Sign-extended, so that -1 reads the same at either pointer width.
    const auto get = [&](const std::string& name, int index) {
        probe("GetWindowLongPtrW-" + name,
              [&] { return hex(static_cast<unsigned long long>(GetWindowLongPtrW(w, index))); });
    };
    get("style", GWL_STYLE);
    get("exstyle", GWL_EXSTYLE);
    get("id", GWLP_ID);
    get("userdata", GWLP_USERDATA);
    probe("GetWindowLongPtrW-instance-is-module",
          [&] { return GetWindowLongPtrW(w, GWLP_HINSTANCE) == reinterpret_cast<LONG_PTR>(o.instance); });
    probe("GetWindowLongPtrW-proc-is-class-proc",
          [&] { return GetWindowLongPtrW(w, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(probeProc); });
    for (int index : {0, 4, extraBytes - 8, extraBytes, -1, -22, INT_MIN, INT_MAX})
        get(std::to_string(index), index);
    // The questions that depend on the pointer's width, asked by it so that
    // 32-bit and 64-bit builds answer alike: a value whose bytes all differ
    // fills the slot at 0, and a read half a slot on sees its upper half.
    constexpr int slot = sizeof(LONG_PTR);
    get("one-past-the-last-slot", extraBytes - slot + 1);
    const ULONG_PTR pattern = static_cast<ULONG_PTR>(0x1122334455667788ull >> (64 - 8 * slot));
    probe("SetWindowLongPtrW-0", [&] { return SetWindowLongPtrW(w, 0, static_cast<LONG_PTR>(pattern)); });
    probe("GetWindowLongPtrW-0-after-set-is-the-value",
          [&] { return static_cast<ULONG_PTR>(GetWindowLongPtrW(w, 0)) == pattern; });
    probe("GetWindowLongPtrW-half-a-slot-on-is-its-upper-half",
          [&] { return static_cast<ULONG_PTR>(GetWindowLongPtrW(w, slot / 2)) == pattern >> (4 * slot); });
    probe("SetWindowLongPtrW-8", [&] { return SetWindowLongPtrW(w, extraBytes - 8, -1); });
    get("8-after-set", extraBytes - 8);
    probe("SetWindowLongPtrW-16", [&] { return SetWindowLongPtrW(w, extraBytes, 1); });
    probe("SetWindowLongPtrW-negative", [&] { return SetWindowLongPtrW(w, -1, 1); });
    probe("SetWindowLongPtrW-userdata", [&] { return SetWindowLongPtrW(w, GWLP_USERDATA, 7); });
    get("userdata-after-set", GWLP_USERDATA);
    probe("SetWindowLongPtrW-proc-null", [&] { return SetWindowLongPtrW(w, GWLP_WNDPROC, 0) != 0; });
    probe("GetWindowLongPtrW-proc-after-null",
          [&] { return GetWindowLongPtrW(w, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(probeProc); });
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(probeProc));

    const HWND plain = makeWindow(o.instance, WS_OVERLAPPEDWINDOW, 0, plainClassName);
    probe("GetWindowLongPtrW-no-extra-0", [&] { return GetWindowLongPtrW(plain, 0); });
    probe("SetWindowLongPtrW-no-extra-0", [&] { return SetWindowLongPtrW(plain, 0, 1); });
    DestroyWindow(plain);

    // Styles set after creation: what each holds, and the messages they send.
    struct StyleChange {
        const char* name;
        int index;
        DWORD value;
    };
    const StyleChange changes[] = {
        {"style-popup", GWL_STYLE, WS_POPUP | WS_BORDER},
        {"style-visible", GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE},
        {"style-minimize-maximize", GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_MINIMIZE | WS_MAXIMIZE},
        {"style-child", GWL_STYLE, WS_CHILD},
        {"style-zero", GWL_STYLE, 0},
        {"exstyle-clientedge", GWL_EXSTYLE, 0x200},
        {"exstyle-zero", GWL_EXSTYLE, 0},
    };
    for (const StyleChange& change : changes) {
        const HWND styled = makeWindow(o.instance);
        styleMessages = 0;
        probe(std::string("SetWindowLongPtrW-") + change.name, [&] {
            return hex(static_cast<DWORD>(SetWindowLongPtrW(styled, change.index, static_cast<LONG>(change.value))));
        });
        probe(std::string("SetWindowLongPtrW-") + change.name + "-after", [&] {
            return hex(static_cast<DWORD>(GetWindowLongPtrW(styled, change.index))) + "/" +
                   std::to_string(styleMessages);
        });
        DestroyWindow(styled);
    }

    // The styles Windows adds to those asked for.
    struct Styles {
        const char* name;
        DWORD style;
        DWORD exStyle;
    };
    const Styles styles[] = {
        {"overlapped", WS_OVERLAPPED, 0},
        {"popup", WS_POPUP, 0},
        {"popup-thickframe", WS_POPUP | WS_THICKFRAME, 0},
        {"popup-dlgframe", WS_POPUP | WS_DLGFRAME, 0},
        {"popup-border", WS_POPUP | WS_BORDER, 0},
        {"popup-caption", WS_POPUP | WS_CAPTION, 0},
        {"overlapped-clientedge", WS_OVERLAPPEDWINDOW, 0x200},
    };
    for (const Styles& s : styles) {
        const HWND styled = makeWindow(o.instance, s.style, s.exStyle);
        probe(std::string("styles-") + s.name, [&] {
            // Styles are DWORDs, which a 32-bit LONG_PTR holds signed.
            return hex(static_cast<DWORD>(GetWindowLongPtrW(styled, GWL_STYLE))) + "/" +
                   hex(static_cast<DWORD>(GetWindowLongPtrW(styled, GWL_EXSTYLE)));
        });
        DestroyWindow(styled);
    }

    const auto frame = [](const char* name, DWORD style, BOOL menu, DWORD exStyle) {
        probe(std::string("AdjustWindowRectEx-") + name, [&] {
            RECT r = {0, 0, 0, 0};
            const BOOL done = AdjustWindowRectEx(&r, style, menu, exStyle);
            return std::to_string(done) + ":" + std::to_string(-r.left) + "/" + std::to_string(-r.top) + "/" +
                   std::to_string(r.right) + "/" + std::to_string(r.bottom);
        });
    };
    frame("overlapped", WS_OVERLAPPEDWINDOW, FALSE, 0);
    frame("popup", WS_POPUP, FALSE, 0);
    frame("popup-border", WS_POPUP | WS_BORDER, FALSE, 0);
    frame("overlapped-menu", WS_OVERLAPPEDWINDOW, TRUE, 0);
}

void probeMessages(const Objects& o)
{
    const HWND w = o.window;
    MSG msg = {};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    probe("SendMessageW-answered", [&] { return SendMessageW(w, answeredMessage, 0, 0); });
    probe("SendMessageW-huge-message", [&] { return SendMessageW(w, 0xFFFFFFFF, 0, 0); });
    probe("PostMessageW-huge-message", [&] { return PostMessageW(w, 0x10000, 0, 0); });
    probe("PeekMessageW-huge-message", [&] { return PeekMessageW(&msg, w, 0x10000, 0x10000, PM_REMOVE); });
    MSG* noMessage = nullptr;
    probe("PeekMessageW-message-null", [&] { return PeekMessageW(noMessage, nullptr, 0, 0, PM_REMOVE); });
    probe("PostMessageW-thread", [] { return PostMessageW(nullptr, WM_APP, 1, 0); });
    // To every top-level window: which of ours got it, and how often.
    for (const Bad<HWND>& everyone :
         {Bad<HWND>{"broadcast", HWND_BROADCAST}, Bad<HWND>{"minus-1", forged<HWND>(~std::uintptr_t{0})}}) {
        probe(std::string("PostMessageW-") + everyone.name,
              [&] { return PostMessageW(everyone.handle, WM_APP + 3, 7, 0); });
        probe(std::string("PeekMessageW-after-") + everyone.name, [&] {
            int window = 0, gl = 0, others = 0;
            while (PeekMessageW(&msg, nullptr, WM_APP + 3, WM_APP + 3, PM_REMOVE))
                ++(msg.hwnd == o.window ? window : msg.hwnd == o.glWindow ? gl : others);
            return std::to_string(window) + "/" + std::to_string(gl) + (others > 0 && msg.wParam == 7 ? "/others" : "");
        });
    }
    probe("PeekMessageW-flags-garbage", [&] { return PeekMessageW(&msg, nullptr, WM_APP, WM_APP, 0x1000); });
    probe("PeekMessageW-filter-inverted", [&] { return PeekMessageW(&msg, nullptr, WM_APP + 1, WM_APP, PM_REMOVE); });
    probe("PeekMessageW-thread", [&] { return PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE); });
    msg = {nullptr, answeredMessage, 0, 0, 0, {0, 0}};
    probe("DispatchMessageW-thread", [&] { return DispatchMessageW(&msg); });
    msg.hwnd = w;
    probe("DispatchMessageW-live", [&] { return DispatchMessageW(&msg); });
    probe("TranslateMessage-live", [&] { return TranslateMessage(&msg); });
    probe("DefWindowProcW-live-user", [&] { return DefWindowProcW(w, WM_USER, 0, 0); });

    // Windows documents a quota of 10,000 posted messages per queue.
    int posted = 0;
    probe("PostMessageW-10001", [&] {
        for (; posted < 10001; ++posted) {
            SetLastError(marker);
            if (!PostMessageW(nullptr, WM_APP + 2, 0, 0))
                break;
        }
        return posted;
    });
    probe("PeekMessageW-drain", [&] {
        int taken = 0;
        while (taken <= posted && PeekMessageW(&msg, nullptr, WM_APP + 2, WM_APP + 2, PM_REMOVE))
            ++taken;
        return taken == posted;
    });
}

// A window of another thread, which answers its messages until told to stop.
// Its procedure notes where the watched message ran: "caller", "owner" or
// "none", and keeps the window through WM_CLOSE.
std::atomic<UINT> watchedMessage{0};
std::atomic<std::thread::id> watchedRanOn;

LRESULT CALLBACK watchingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == watchedMessage)
        watchedRanOn = std::this_thread::get_id();
    if (message == answeredMessage)
        return answer;
    if (message == WM_CLOSE)
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

void probeOtherThread(const Objects& o)
{
    const wchar_t watchingClassName[] = L"TALOProbeWatching";
    WNDCLASSEXW watchingClass = probeClass(o.instance, watchingClassName, 0);
    watchingClass.lpfnWndProc = watchingProc;
    RegisterClassExW(&watchingClass);
    const std::thread::id probeThread = std::this_thread::get_id();
    std::atomic<HWND> made{nullptr};
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        const HWND w = makeWindow(o.instance, WS_OVERLAPPEDWINDOW, 0, watchingClassName);
        ShowWindow(w, SW_SHOW);
        made = w;
        MSG msg;
        while (!stop) {
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        DestroyWindow(w);
    });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!made && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const HWND other = made;
    const auto watching = [&](const char* name, UINT watched, auto call) {
        watchedMessage = watched;
        watchedRanOn = std::thread::id();
        probe(std::string(name), [&] {
            const LRESULT result = call();
            const std::thread::id ranOn = watchedRanOn;
            const char* where = ranOn == std::thread::id() ? "none" : ranOn == probeThread ? "caller" : "owner";
            return std::to_string(result) + "@" + where;
        });
    };
    MSG msg = {other, answeredMessage, 0, 0, 0, {0, 0}};
    watching("DispatchMessageW-other-thread", answeredMessage, [&] { return DispatchMessageW(&msg); });
    msg.message = WM_PAINT;
    watching("DispatchMessageW-other-thread-paint", WM_PAINT, [&] { return DispatchMessageW(&msg); });
    watching("DefWindowProcW-other-thread-user", WM_USER, [&] { return DefWindowProcW(other, WM_USER, 0, 0); });
    watching("DefWindowProcW-other-thread-paint", WM_ERASEBKGND, [&] { return DefWindowProcW(other, WM_PAINT, 0, 0); });
    watching("DefWindowProcW-other-thread-erase", WM_ERASEBKGND, [&] {
        return DefWindowProcW(other, WM_ERASEBKGND, reinterpret_cast<WPARAM>(GetDC(other)), 0);
    });
    watching("DefWindowProcW-other-thread-activate", WM_SETFOCUS,
             [&] { return DefWindowProcW(other, WM_ACTIVATE, WA_ACTIVE, 0); });
    watching("DefWindowProcW-other-thread-syscommand-close", WM_CLOSE,
             [&] { return DefWindowProcW(other, WM_SYSCOMMAND, SC_CLOSE, 0); });
    watching("DefWindowProcW-other-thread-close", WM_DESTROY, [&] { return DefWindowProcW(other, WM_CLOSE, 0, 0); });
    RECT rect;
    probe("GetClientRect-other-thread-after-close", [&] { return GetClientRect(other, &rect); });
    stop = true;
    owner.join();
    UnregisterClassW(watchingClassName, o.instance);
}

void probeDCs(const Objects& o)
{
    probe("GetDC-same", [&] { return GetDC(o.window) == o.dc; });
    probe("ReleaseDC-live", [&] { return ReleaseDC(o.window, o.dc); });
    probe("ReleaseDC-other-window", [&] { return ReleaseDC(o.glWindow, o.dc); });
    for (const Bad<HDC>& bad : badDCs(o))
        probe(std::string("ReleaseDC-dc-") + bad.name, [&] { return ReleaseDC(o.window, bad.handle); });
}

void probePixelFormats(const Objects& o)
{
    PIXELFORMATDESCRIPTOR pfd = glRequest();
    const HDC dc = o.dc;
    const int count = o.formatCount;
    probe("DescribePixelFormat-count-positive", [&] { return count > 0; });
    probe("DescribePixelFormat-null-is-count", [&] { return DescribePixelFormat(dc, 1, 0, nullptr) == count; });
    probe("DescribePixelFormat-bytes-0-is-count", [&] { return DescribePixelFormat(dc, 1, 0, &pfd) == count; });
    probe("DescribePixelFormat-bytes-39-is-count", [&] { return DescribePixelFormat(dc, 1, 39, &pfd) == count; });
    for (int format : {0, -1, count + 1, INT_MAX}) {
        const std::string name = format == count + 1 ? "past-end" : std::to_string(format);
        probe("DescribePixelFormat-" + name, [&] { return DescribePixelFormat(dc, format, sizeof pfd, &pfd); });
        probe("DescribePixelFormat-null-" + name, [&] { return DescribePixelFormat(dc, format, 0, nullptr) == count; });
    }
    pfd = glRequest();
    probe("ChoosePixelFormat-in-range", [&] {
        const int chosen = ChoosePixelFormat(dc, &pfd);
        return chosen >= 1 && chosen <= count;
    });
    PIXELFORMATDESCRIPTOR zero = {};
    probe("ChoosePixelFormat-zeroed-request", [&] { return ChoosePixelFormat(dc, &zero) > 0; });
    PIXELFORMATDESCRIPTOR indexed = glRequest();
    indexed.iPixelType = PFD_TYPE_COLORINDEX;
    indexed.cColorBits = 8;
    probe("ChoosePixelFormat-colour-index", [&] { return ChoosePixelFormat(dc, &indexed) > 0; });

    probe("GetPixelFormat-none", [&] { return GetPixelFormat(dc); });
    for (int format : {0, -1, count + 1, INT_MAX}) {
        const std::string name = format == count + 1 ? "past-end" : std::to_string(format);
        probe("SetPixelFormat-" + name, [&] { return SetPixelFormat(dc, format, &pfd); });
    }
    probe("SwapBuffers-no-format", [&] { return SwapBuffers(dc); });
    probe("wglCreateContext-no-format", [&] { return wglCreateContext(dc); });
    probe("wglMakeCurrent-no-format", [&] { return wglMakeCurrent(dc, o.context); });
    probe("GetPixelFormat-set", [&] { return GetPixelFormat(o.glDC) == o.format; });
    probe("SetPixelFormat-same", [&] { return SetPixelFormat(o.glDC, o.format, &pfd); });
    probe("SetPixelFormat-other", [&] { return SetPixelFormat(o.glDC, o.format == 1 ? 2 : 1, &pfd); });
    probe("SetPixelFormat-other-null-description",
          [&] { return SetPixelFormat(o.glDC, o.format == 1 ? 2 : 1, nullptr); });
    probe("SwapBuffers-no-context", [&] { return SwapBuffers(o.glDC); });
    const HWND other = makeWindow(o.instance);
    const HDC otherDC = GetDC(other);
    SetPixelFormat(otherDC, o.format == 1 ? 2 : 1, &pfd);
    probe("wglMakeCurrent-other-format", [&] { return wglMakeCurrent(otherDC, o.context); });
    DestroyWindow(other);

    for (const Bad<HDC>& bad : badDCs(o)) {
        const HDC d = bad.handle;
        const std::string k = std::string("-") + bad.name;
        probe("ChoosePixelFormat" + k, [&] { return ChoosePixelFormat(d, &pfd); });
        probe("DescribePixelFormat" + k, [&] { return DescribePixelFormat(d, 1, sizeof pfd, &pfd); });
        probe("GetPixelFormat" + k, [&] { return GetPixelFormat(d); });
        probe("SetPixelFormat" + k, [&] { return SetPixelFormat(d, 1, &pfd); });
        probe("SwapBuffers" + k, [&] { return SwapBuffers(d); });
        probe("wglCreateContext" + k, [&] { return wglCreateContext(d); });
        if (d)
            probe("wglMakeCurrent" + k, [&] { return wglMakeCurrent(d, o.context); });
    }
}

void probeContexts(const Objects& o)
{
    probe("wglMakeCurrent-dc-null", [&] { return wglMakeCurrent(nullptr, o.context); });
    probe("wglMakeCurrent-both-null", [] { return wglMakeCurrent(nullptr, nullptr); });
    probe("wglMakeCurrent-context-null", [&] { return wglMakeCurrent(o.glDC, nullptr); });
    probe("wglGetCurrentContext-none", [] { return wglGetCurrentContext(); });
    probe("wglGetCurrentDC-none", [] { return wglGetCurrentDC(); });
    probe("wglMakeCurrent-live", [&] { return wglMakeCurrent(o.glDC, o.context); });
    probe("wglGetCurrentContext-live", [&] { return wglGetCurrentContext() == o.context; });
    probe("wglGetCurrentDC-live", [&] { return wglGetCurrentDC() == o.glDC; });
    probe("SwapBuffers-current", [&] { return SwapBuffers(o.glDC); });
    probe("wglMakeCurrent-stale-dc-null-context-while-current", [&] { return wglMakeCurrent(o.staleDC, nullptr); });
    wglMakeCurrent(o.glDC, o.context);
    probe("wglMakeCurrent-both-null-while-current", [] { return wglMakeCurrent(nullptr, nullptr); });
    probe("wglMakeCurrent-stale-dc-null-context", [&] { return wglMakeCurrent(o.staleDC, nullptr); });
    wglMakeCurrent(o.glDC, o.context);
    for (const Bad<HGLRC>& bad : badContexts(o)) {
        const std::string k = std::string("-") + bad.name;
        probe("wglMakeCurrent-context" + k, [&] { return wglMakeCurrent(o.glDC, bad.handle); });
        probe("wglGetCurrentContext-after-context" + k, [&] { return wglGetCurrentContext() == o.context; });
        probe("wglDeleteContext" + k, [&] { return wglDeleteContext(bad.handle); });
    }
    probe("wglDeleteContext-null", [] { return wglDeleteContext(nullptr); });

    const HGLRC doomed = wglCreateContext(o.glDC);
    wglMakeCurrent(o.glDC, doomed);
    probe("wglDeleteContext-current", [&] { return wglDeleteContext(doomed); });
    probe("wglGetCurrentContext-after-delete", [] { return wglGetCurrentContext(); });
    probe("wglDeleteContext-twice", [&] { return wglDeleteContext(doomed); });

    int made = 0;
    std::vector<HGLRC> many;
    probe("wglCreateContext-100", [&] {
        for (; made < 100; ++made) {
            SetLastError(marker);
            many.push_back(wglCreateContext(o.glDC));
            if (!many.back())
                break;
        }
        if (made == 100)
            SetLastError(marker);
        return made;
    });
    for (HGLRC context : many)
        if (context)
            wglDeleteContext(context);

    // A context current on a window that goes.
    const HWND doomedWindow = makeWindow(o.instance);
    const HDC doomedDC = GetDC(doomedWindow);
    PIXELFORMATDESCRIPTOR pfd = glRequest();
    SetPixelFormat(doomedDC, o.format, &pfd);
    const HGLRC orphan = wglCreateContext(doomedDC);
    wglMakeCurrent(doomedDC, orphan);
    DestroyWindow(doomedWindow);
    probe("wglGetCurrentContext-after-destroy-window", [&] { return wglGetCurrentContext() == orphan; });
    probe("wglGetCurrentDC-after-destroy-window", [&] { return wglGetCurrentDC() == doomedDC; });
    probe("SwapBuffers-after-destroy-window", [&] { return SwapBuffers(doomedDC); });
    probe("wglMakeCurrent-live-after-destroy-window", [&] { return wglMakeCurrent(o.glDC, orphan); });
    probe("wglDeleteContext-after-destroy-window", [&] { return wglDeleteContext(orphan); });
    probe("wglGetCurrentContext-after-delete-orphan", [] { return wglGetCurrentContext(); });
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int)
{
    const WNDCLASSEXW windowClass = probeClass(instance, className, extraBytes);
    const WNDCLASSEXW plainClass = probeClass(instance, plainClassName, 0);
    if (!RegisterClassExW(&windowClass) || !RegisterClassExW(&plainClass)) {
        std::fprintf(stderr, "talo_probe: RegisterClassExW failed with %lu\n",
                     static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    Objects o = {};
    o.instance = instance;
    o.window = makeWindow(instance);
    o.glWindow = makeWindow(instance);
    o.staleWindow = makeWindow(instance);
    if (!o.window || !o.glWindow || !o.staleWindow) {
        std::fprintf(stderr, "talo_probe: CreateWindowExW failed with %lu\n",
                     static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    o.dc = GetDC(o.window);
    o.glDC = GetDC(o.glWindow);
    o.staleDC = GetDC(o.staleWindow);
    PIXELFORMATDESCRIPTOR pfd = glRequest();
    o.formatCount = DescribePixelFormat(o.glDC, 1, 0, nullptr);
    o.format = ChoosePixelFormat(o.glDC, &pfd);
    if (!SetPixelFormat(o.glDC, o.format, &pfd) || !SetPixelFormat(o.staleDC, o.format, &pfd)) {
        std::fprintf(stderr, "talo_probe: SetPixelFormat failed with %lu\n",
                     static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    o.context = wglCreateContext(o.glDC);
    o.staleContext = wglCreateContext(o.glDC);
    if (!o.context || !o.staleContext) {
        std::fprintf(stderr, "talo_probe: wglCreateContext failed with %lu\n",
                     static_cast<unsigned long>(GetLastError()));
        return 1;
    }
    wglDeleteContext(o.staleContext);
    DestroyWindow(o.staleWindow);

    probeModuleAndResources(o);
    probeClasses(o);
    probeCreation(o);
    probeBadWindows(o);
    probeLiveWindow(o);
    probeMessages(o);
    probeOtherThread(o);
    probeDCs(o);
    probePixelFormats(o);
    probeContexts(o);

    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(o.context);
    DestroyWindow(o.glWindow);
    DestroyWindow(o.window);
    probe("UnregisterClassW-after-destroy", [&] { return UnregisterClassW(className, instance); });
    UnregisterClassW(plainClassName, instance);
    return 0;
}
