// Windows, their messages, default processing and DCs.
#include "internal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace winport {

namespace {

// Each thread has its own active window in Win32.
thread_local HWND activeWindow = nullptr;

// The non-client frame a style adds around the client area. Windows 10 at
// 96 DPI: the sizing frame with its padding is 8 pixels, a fixed frame 3, a
// thin border 1, the caption 23 and a menu bar 20.
FrameMetrics frameOf(DWORD style, bool menu)
{
    LONG edge = 0;
    if (style & WS_THICKFRAME)
        edge = 8;
    else if (style & WS_DLGFRAME)
        edge = 3;
    else if (style & WS_BORDER)
        edge = 1;
    const LONG caption = (style & WS_CAPTION) == WS_CAPTION ? 23 : 0;
    return {edge, edge + caption + (menu ? 20 : 0), edge, edge};
}

// Coordinates summed in long long, where no int request overflows, and
// clamped back to what a window can have.
LONG clamped(long long value, long long low, long long high) { return static_cast<LONG>(std::clamp(value, low, high)); }

struct OuterSize {
    LONG width, height;
};

// The outer size a window is made with: held to the tracking size where
// Windows holds it, never negative, and with a client area the window system
// holds whole.
OuterSize outerSizeOf(int width, int height, const MINMAXINFO* tracking, const FrameMetrics& border, int largestClient)
{
    long long w = width, h = height;
    if (tracking) {
        w = std::max<long long>(std::min<long long>(w, tracking->ptMaxTrackSize.x), tracking->ptMinTrackSize.x);
        h = std::max<long long>(std::min<long long>(h, tracking->ptMaxTrackSize.y), tracking->ptMinTrackSize.y);
    }
    return {clamped(w, 0, largestClient + border.left + border.right),
            clamped(h, 0, largestClient + border.top + border.bottom)};
}

// The styles Windows gives a top-level window beside those asked for: it
// clips its siblings, an overlapped one has a caption, and a frame brings
// the raised edge.
DWORD topLevelStyle(DWORD style)
{
    style |= WS_CLIPSIBLINGS;
    if (!(style & WS_POPUP))
        style |= WS_CAPTION;
    return style;
}

DWORD topLevelExStyle(DWORD exStyle, DWORD style)
{
    if ((exStyle & WS_EX_DLGMODALFRAME) || (style & (WS_DLGFRAME | WS_THICKFRAME)))
        exStyle |= WS_EX_WINDOWEDGE;
    return exStyle;
}

// The extra byte range of a Get/SetWindowLongPtrW index, or nullptr.
BYTE* extraBytesAt(WindowData& window, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(LONG_PTR) > window.extraBytes.size())
        return nullptr;
    return window.extraBytes.data() + index;
}

// A window procedure may destroy its window inside any message sent to it:
// a caller that goes on using the window after a message asks this first.
// The handle is taken before the message; the slot may hold a new window since.
bool stillAlive(HWND handle, const WindowData* window) { return findWindow(handle) == window; }

std::string toUtf8(LPCWSTR text)
{
    std::string out;
    for (; text && *text; ++text) {
        const auto c = static_cast<std::uint32_t>(*text);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void activate(WindowData& window)
{
    const HWND handle = handleOf(&window);
    if (activeWindow == handle)
        return;
    if (WindowData* previous = findWindow(activeWindow)) {
        sendToProc(*previous, WM_NCACTIVATE, FALSE, 0);
        sendToProc(*previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(handle));
        sendToProc(*previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(handle), 0);
    } else {
        sendToProc(window, WM_ACTIVATEAPP, TRUE, static_cast<LPARAM>(gettid()));
    }
    activeWindow = handle;
    sendToProc(window, WM_NCACTIVATE, TRUE, 0);
    sendToProc(window, WM_ACTIVATE, WA_ACTIVE, 0);
}

void deactivate(WindowData& window)
{
    if (activeWindow != handleOf(&window))
        return;
    activeWindow = nullptr;
    sendToProc(window, WM_NCACTIVATE, FALSE, 0);
    sendToProc(window, WM_ACTIVATE, WA_INACTIVE, 0);
    sendToProc(window, WM_ACTIVATEAPP, FALSE, static_cast<LPARAM>(gettid()));
    sendToProc(window, WM_KILLFOCUS, 0, 0);
}

// The outer rectangle, border and caption included, as WINDOWPOS gives it.
WINDOWPOS positionOf(HWND handle, const WindowData& window, UINT flags)
{
    const FrameMetrics border = frameOf(window.style, false);
    return {handle,
            nullptr,
            window.clientOrigin.x - border.left,
            window.clientOrigin.y - border.top,
            window.clientWidth + border.left + border.right,
            window.clientHeight + border.top + border.bottom,
            flags};
}

// WM_SIZE's kind for a window shown at its size: a maximised one stays so.
WPARAM shownSizeKind(const WindowData& window) { return window.maximized ? SIZE_MAXIMIZED : SIZE_RESTORED; }

// The iconic state reported by the window manager; sends the WM_SIZE of it.
void setIconic(WindowData& window, bool iconic)
{
    if (window.iconic == iconic)
        return;
    window.iconic = iconic;
    if (iconic) {
        validate(window);
        sendToProc(window, WM_SIZE, SIZE_MINIMIZED, 0);
    } else {
        // Windows paints a restored window whole, whatever its window system exposes.
        invalidate(window, nullptr, true);
        sendToProc(window, WM_SIZE, shownSizeKind(window), MAKELPARAM(window.clientWidth, window.clientHeight));
    }
}

// The windows the window owns, all of its thread: only theirs are read.
std::vector<HWND> ownedBy(HWND owner)
{
    std::vector<HWND> owned;
    const ThreadQueue* thread = &currentQueue();
    windows.withLock([&] {
        windows.forEach([&](WindowData& window) {
            if (window.queue == thread && window.owner == owner)
                owned.push_back(handleOf(&window));
        });
    });
    return owned;
}

// A style as GetWindowLongPtrW reads it: the stored bits and the window's state.
DWORD styleOf(const WindowData& window)
{
    return window.style | (window.visible ? WS_VISIBLE : 0) | (window.iconic ? WS_MINIMIZE : 0) |
           (window.maximized && !window.iconic ? WS_MAXIMIZE : 0);
}

// The bits ShowWindow and the window system set: a style change neither
// shows, hides, minimises nor maximises.
constexpr DWORD stateStyles = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE;

// Sends as sendToProc does; false once the window procedure has destroyed
// the window, after which the caller touches nothing of it.
bool sendAndLive(HWND handle, WindowData& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    sendToProc(window, message, wParam, lParam);
    return stillAlive(handle, &window);
}

template <typename T>
LPARAM pointing(T& value)
{
    return reinterpret_cast<LPARAM>(&value);
}

// GWL_STYLE or GWL_EXSTYLE set as Win32 sets it: the window procedure sees
// the change before and after, and may amend it before. A top-level window
// keeps WS_CLIPSIBLINGS, and a frame its raised edge. The frame drawn stays
// as made: Win32 redraws it only from SetWindowPos, which the layer lacks.
LONG_PTR changeStyle(HWND handle, WindowData& window, int index, LONG_PTR value)
{
    const bool extended = index == GWL_EXSTYLE;
    const DWORD previous = extended ? window.exStyle : styleOf(window);
    STYLESTRUCT change = {previous, static_cast<DWORD>(value)};
    if (!sendAndLive(handle, window, WM_STYLECHANGING, static_cast<WPARAM>(index), pointing(change)))
        return previous;
    if (extended)
        window.exStyle = topLevelExStyle(change.styleNew, window.style);
    else
        window.style = (change.styleNew & ~stateStyles) | WS_CLIPSIBLINGS;
    change.styleNew = extended ? window.exStyle : styleOf(window);
    sendToProc(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    return previous;
}

// Frees the window once its last message has been sent.
void freeWindow(WindowData& window)
{
    const HWND handle = handleOf(&window);
    ThreadQueue& queue = *window.queue;
    // A context can be current only on a window with a pixel format.
    if (window.drawable)
        glApi().destroyDrawable(window.drawable, currentOn(window));
    window.drawable = nullptr;
    windowSystem().destroyWindow(*window.backend);
    validate(window);
    cancelClose(window);
    giveBackClass(*window.windowClass);
    std::vector<BYTE>().swap(window.extraBytes);
    // Once removed, no thread finds the handle to post to it: what it has
    // waiting can go for good.
    windows.remove(&window);
    queue.posted.removeWindow(handle);
}

// ---- CreateWindowExW's steps ----

// Whether Win32 makes a window of these; the error set when it does not.
// Without WS_CHILD the parent is the owner of a top-level window; the layer
// keeps owners to the thread's own windows, which it destroys with them.
bool creatable(HWND parent, DWORD style, HMENU menu)
{
    DWORD error = ERROR_SUCCESS;
    if (parent && !findWindow(parent))
        error = ERROR_INVALID_WINDOW_HANDLE;
    else if (parent && ownedElsewhere(parent))
        error = ERROR_INVALID_PARAMETER;
    else if (style & WS_CHILD)
        error = ERROR_TLW_WITH_WSCHILD;
    else if (menu)
        error = ERROR_INVALID_MENU_HANDLE;
    if (error != ERROR_SUCCESS)
        setError(error);
    return error == ERROR_SUCCESS;
}

// Where a new window goes and how large it is.
struct Placement {
    int x, y;           // the outer corner
    int width, height;  // asked for, CW_USEDEFAULT resolved
    bool placed;        // the program chose the position
    FrameMetrics frame;
    // Windows holds an overlapped or sizable window to its tracking size,
    // which the program's answer to WM_GETMINMAXINFO may change.
    bool tracked;
    MINMAXINFO limits;
    int largestClient;  // what the window system holds
    OuterSize size;
};

Placement placementOf(DWORD style, int x, int y, int width, int height)
{
    Placement p = {};
    // CW_USEDEFAULT: the top left corner; an overlapped window gets three
    // quarters of the screen, a popup nothing, as on Windows.
    const ScreenSize screen = windowSystem().screenSize();
    p.placed = x != CW_USEDEFAULT;
    if (!p.placed)
        x = y = 0;
    const bool popup = (style & WS_POPUP) != 0;
    if (width == CW_USEDEFAULT) {
        width = popup ? 0 : screen.width * 3 / 4;
        height = popup ? 0 : screen.height * 3 / 4;
    }
    p.width = width;
    p.height = height;
    p.frame = frameOf(style, false);
    const FrameMetrics& f = p.frame;
    p.tracked = !popup || (style & WS_THICKFRAME);
    const POINT largest = {screen.width + f.left + f.right, screen.height + f.top + f.bottom};
    p.limits.ptMaxSize = largest;
    p.limits.ptMaxPosition = {-f.left, -f.top};
    p.limits.ptMinTrackSize = {136, 39};
    p.limits.ptMaxTrackSize = largest;
    p.largestClient = windowSystem().largestClientSize();
    p.size = outerSizeOf(width, height, p.tracked ? &p.limits : nullptr, f, p.largestClient);
    // The window system's reach bounds the corner too, and so every sum after.
    p.x = clamped(static_cast<long long>(x) + f.left, -p.largestClient, p.largestClient) - f.left;
    p.y = clamped(static_cast<long long>(y) + f.top, -p.largestClient, p.largestClient) - f.top;
    return p;
}

// The window on the window system, and the core's record of where it is.
bool makeOnWindowSystem(WindowData& window, const WindowClass& windowClass, LPCWSTR windowName, const Placement& p)
{
    const std::string title = toUtf8(windowName);
    const std::string classText = toUtf8(windowClass.name);
    WindowRequest request = {};
    request.handle = handleOf(&window);
    request.title = title.c_str();
    request.className = classText.c_str();
    request.backgroundGrey = brushGrey(windowClass.brush);
    request.arrowCursor = windowClass.cursor != nullptr;
    request.clientOrigin = {p.x + p.frame.left, p.y + p.frame.top};
    request.clientWidth = p.size.width - p.frame.left - p.frame.right;
    request.clientHeight = p.size.height - p.frame.top - p.frame.bottom;
    request.placed = p.placed;
    request.frame = frameOf(WS_OVERLAPPEDWINDOW, false);
    window.backend = windowSystem().createWindow(request);
    if (!window.backend)
        return false;
    window.clientOrigin = request.clientOrigin;
    window.clientWidth = std::max(request.clientWidth, 0);
    window.clientHeight = std::max(request.clientHeight, 0);
    return true;
}

// The client size WM_NCCALCSIZE answers, which the window system then gets.
void takeClientSize(WindowData& window, const RECT& client, int largestClient)
{
    const LONG width = clamped(static_cast<long long>(client.right) - client.left, 0, largestClient);
    const LONG height = clamped(static_cast<long long>(client.bottom) - client.top, 0, largestClient);
    if (width == window.clientWidth && height == window.clientHeight)
        return;
    window.clientWidth = width;
    window.clientHeight = height;
    windowSystem().resizeWindow(*window.backend, width, height);
}

// The messages of creation in Win32's order, with what CreateWindowExW was
// given in `create`; false once there is no window: the procedure destroyed
// it, or refused it in WM_NCCREATE or WM_CREATE.
bool sendCreation(HWND handle, WindowData& window, Placement& p, CREATESTRUCTW& create)
{
    if (p.tracked) {
        if (!sendAndLive(handle, window, WM_GETMINMAXINFO, 0, pointing(p.limits)))
            return false;
        p.size = outerSizeOf(p.width, p.height, &p.limits, p.frame, p.largestClient);
    }
    create.x = p.x;
    create.y = p.y;
    create.cx = p.size.width;
    create.cy = p.size.height;
    if (!sendToProc(window, WM_NCCREATE, 0, pointing(create))) {
        if (stillAlive(handle, &window)) {
            sendToProc(window, WM_NCDESTROY, 0, 0);
            freeWindow(window);
        }
        return false;
    }
    if (!stillAlive(handle, &window))
        return false;
    RECT client = {p.x, p.y, p.x + p.size.width, p.y + p.size.height};
    if (!sendAndLive(handle, window, WM_NCCALCSIZE, FALSE, pointing(client)))
        return false;
    takeClientSize(window, client, p.largestClient);
    if (sendToProc(window, WM_CREATE, 0, pointing(create)) == -1) {
        DestroyWindow(handle);
        return false;
    }
    return stillAlive(handle, &window);
}

// ---- ShowWindow's steps ----

void hideShown(HWND handle, WindowData& window)
{
    WINDOWPOS position = positionOf(handle, window, SWP_HIDEWINDOW);
    if (!sendAndLive(handle, window, WM_SHOWWINDOW, FALSE, 0) ||
        !sendAndLive(handle, window, WM_WINDOWPOSCHANGING, 0, pointing(position)))
        return;
    window.visible = false;
    validate(window);
    windowSystem().hideWindow(*window.backend);
    if (sendAndLive(handle, window, WM_WINDOWPOSCHANGED, 0, pointing(position)))
        deactivate(window);
}

void showHidden(HWND handle, WindowData& window)
{
    WINDOWPOS position = positionOf(handle, window, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
    if (!sendAndLive(handle, window, WM_SHOWWINDOW, TRUE, 0) ||
        !sendAndLive(handle, window, WM_WINDOWPOSCHANGING, 0, pointing(position)))
        return;
    activate(window);
    if (!stillAlive(handle, &window))
        return;
    // Painted whole once shown: the window system needs to expose nothing.
    window.visible = true;
    invalidate(window, nullptr, true);
    windowSystem().showWindow(*window.backend);
    if (!sendAndLive(handle, window, WM_NCPAINT, 1, 0))
        return;
    if (window.erasePending) {
        window.erasePending = false;
        if (!sendAndLive(handle, window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dcOf(&window)), 0))
            return;
    }
    if (!sendAndLive(handle, window, WM_WINDOWPOSCHANGED, 0, pointing(position)))
        return;
    // Windows sends the first WM_SIZE and WM_MOVE from here, after
    // WM_WINDOWPOSCHANGED, not from CreateWindowExW.
    if (sendAndLive(handle, window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window.clientWidth, window.clientHeight)))
        sendToProc(window, WM_MOVE, 0, MAKELPARAM(window.clientOrigin.x, window.clientOrigin.y));
}

}  // namespace

WindowData* windowForCall(HWND handle)
{
    WindowData* window = findWindow(handle);
    if (!window)
        setError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

WindowData* windowOfDCForCall(HDC dc)
{
    WindowData* window = windowOfDC(dc);
    if (!window)
        setError(ERROR_INVALID_HANDLE);
    return window;
}

bool ownedElsewhere(HWND handle)
{
    ThreadQueue* self = &currentQueue();
    // Under the lock: the window may be another thread's, going meanwhile.
    return windows.withLock([&] {
        const WindowData* window = findWindow(handle);
        return window && window->queue != self;
    });
}

void destroyThreadWindows(ThreadQueue& queue)
{
    makeNothingCurrent();
    // Under the lock: other threads' windows come and go meanwhile.
    std::vector<HWND> own;
    windows.withLock([&] {
        windows.forEach([&](WindowData& window) {
            if (window.queue == &queue)
                own.push_back(handleOf(&window));
        });
    });
    for (HWND handle : own) {
        WindowData* window = findWindow(handle);
        if (window && !window->destroying) {
            window->destroying = true;
            freeWindow(*window);
        }
    }
}

namespace {

// The client size the window system gave, and WM_SIZE of it unless iconic;
// a new kind of size is told and painted whole even at the same size, as
// Windows paints a window whose frame changed.
void resizeClient(WindowData& window, int width, int height, bool newKind)
{
    // Held as a program's request is: a window system may give more than it presents.
    const int largestClient = windowSystem().largestClientSize();
    width = clamped(width, 0, largestClient);
    height = clamped(height, 0, largestClient);
    const bool resized = window.clientWidth != width || window.clientHeight != height;
    if (resized) {
        window.clientWidth = width;
        window.clientHeight = height;
        if (window.drawable)
            glApi().fitDrawable(*window.drawable, width, height);
    }
    if (window.iconic || !(resized || newKind))
        return;
    if (newKind)
        invalidate(window, nullptr, true);
    sendToProc(window, WM_SIZE, shownSizeKind(window), MAKELPARAM(width, height));
}

}  // namespace

// What the backend tells of a window; a handle no longer a window's is let be.
void notifyResized(HWND handle, int width, int height)
{
    if (WindowData* window = findWindow(handle))
        resizeClient(*window, width, height, false);
}

void notifyMaximized(HWND handle, bool maximized, int width, int height)
{
    WindowData* window = findWindow(handle);
    if (!window || window->maximized == maximized)
        return;
    window->maximized = maximized;
    resizeClient(*window, width, height, true);
}

void notifyIconic(HWND handle, bool iconic)
{
    if (WindowData* window = findWindow(handle))
        setIconic(*window, iconic);
}

void notifyHidden(HWND handle)
{
    WindowData* window = findWindow(handle);
    if (window && window->visible)
        setIconic(*window, true);
}

void notifyExposed(HWND handle, const RECT& area)
{
    if (WindowData* window = findWindow(handle))
        invalidate(*window, &area, true);
}

void notifyCloseRequested(HWND handle)
{
    if (WindowData* window = findWindow(handle))
        requestClose(*window);
}

void notifyDestroyed(HWND handle)
{
    WindowData* window = findWindow(handle);
    if (window && !window->destroying)
        DestroyWindow(handle);
}

}  // namespace winport

using namespace winport;

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    WindowClass* windowClass = className ? takeClass(className, instance) : nullptr;
    if (!windowClass) {
        setError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    // The class is held whole from here; a window not made gives it back,
    // a window made does as it goes.
    struct ClassHold {
        WindowClass* held;
        ~ClassHold()
        {
            if (held)
                giveBackClass(*held);
        }
    } classHold{windowClass};
    if (!creatable(parent, style, menu))
        return nullptr;
    style = topLevelStyle(style);
    exStyle = topLevelExStyle(exStyle, style);
    if (!connectPlatform()) {
        setError(ERROR_DEVICE_NOT_CONNECTED);
        return nullptr;
    }
    // Before any window: a program whose frames cannot be captured shows none.
    if (!captureSettingsUsable()) {
        setError(ERROR_BAD_ENVIRONMENT);
        return nullptr;
    }
    // Its queue is set before another thread can find it and post.
    WindowData fresh = {};
    fresh.queue = &currentQueue();
    WindowData* window = windows.add(fresh);
    if (!window) {
        setError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const HWND handle = handleOf(window);
    Placement placement = placementOf(style, x, y, width, height);
    if (!makeOnWindowSystem(*window, *windowClass, windowName, placement)) {
        windows.remove(window);
        setError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    window->windowClass = windowClass;
    classHold.held = nullptr;
    window->proc = windowClass->proc;
    window->owner = parent;
    window->style = style & ~WS_VISIBLE;
    window->exStyle = exStyle;
    window->instance = moduleOr(instance);
    window->extraBytes.assign(static_cast<std::size_t>(windowClass->windowBytes), 0);

    CREATESTRUCTW create = {};
    create.lpCreateParams = param;
    create.hInstance = window->instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    if (!sendCreation(handle, *window, placement, create))
        return nullptr;
    if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL WINAPI DestroyWindow(HWND handle)
{
    // Only the thread that made a window may destroy it.
    if (ownedElsewhere(handle)) {
        setError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    WindowData* window = windowForCall(handle);
    if (!window)
        return FALSE;
    if (window->destroying)
        return TRUE;
    window->destroying = true;
    if (window->visible) {
        WINDOWPOS position = positionOf(handle, *window, SWP_HIDEWINDOW);
        sendToProc(*window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
        sendToProc(*window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    }
    // Its owned windows go first, as Win32 destroys them.
    for (HWND owned : ownedBy(handle))
        if (findWindow(owned))
            DestroyWindow(owned);
    deactivate(*window);
    sendToProc(*window, WM_DESTROY, 0, 0);
    sendToProc(*window, WM_NCDESTROY, 0, 0);
    freeWindow(*window);
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND handle, int command)
{
    // What it sends, it sends on the window's thread.
    if (ownedElsewhere(handle))
        return static_cast<BOOL>(onOwnerThread(handle, [=] { return ShowWindow(handle, command); }));
    WindowData* window = windowForCall(handle);
    if (!window)
        return FALSE;
    // Win32 answers whether the window was visible before the call, not
    // whether the call succeeded: showing a hidden window returns FALSE.
    const bool wasVisible = window->visible;
    if (command < SW_HIDE || command > SW_MAX)
        return wasVisible;
    if (command == SW_HIDE && wasVisible)
        hideShown(handle, *window);
    else if (command != SW_HIDE && !wasVisible)
        showHidden(handle, *window);
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND handle)
{
    if (ownedElsewhere(handle))
        return static_cast<BOOL>(onOwnerThread(handle, [=] { return UpdateWindow(handle); }));
    WindowData* window = windowForCall(handle);
    if (!window)
        return FALSE;
    // Straight to the window procedure, not through the queue.
    if (window->updatePending)
        sendToProc(*window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL WINAPI InvalidateRect(HWND handle, const RECT* rect, BOOL erase)
{
    if (!handle) {
        // Every window of the thread, as Windows does for a NULL window.
        ThreadQueue* queue = &currentQueue();
        windows.withLock([&] {
            windows.forEach([&](WindowData& window) {
                if (window.queue == queue)
                    invalidate(window, rect, erase);
            });
        });
        return TRUE;
    }
    // The update region is the window's thread's to keep.
    if (ownedElsewhere(handle))
        return static_cast<BOOL>(onOwnerThread(handle, [=] { return InvalidateRect(handle, rect, erase); }));
    WindowData* window = windowForCall(handle);
    if (!window)
        return FALSE;
    invalidate(*window, rect, erase);
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND handle, LPRECT rect)
{
    WindowData* window = windowForCall(handle);
    if (!window)
        return FALSE;
    // Wine answers a NULL rectangle with success, writing nothing.
    if (!rect)
        return TRUE;
    *rect = window->iconic ? RECT{0, 0, 0, 0} : RECT{0, 0, window->clientWidth, window->clientHeight};
    return TRUE;
}

BOOL WINAPI IsIconic(HWND handle)
{
    WindowData* window = windowForCall(handle);
    if (!window)
        return FALSE;
    return window->iconic;
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD)
{
    if (!rect) {
        setError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const FrameMetrics border = frameOf(style, menu != FALSE);
    // A rectangle at the ends of LONG keeps its end rather than wrap round.
    const auto grown = [](LONG side, LONG by) { return clamped(static_cast<long long>(side) + by, INT_MIN, INT_MAX); };
    rect->left = grown(rect->left, -border.left);
    rect->top = grown(rect->top, -border.top);
    rect->right = grown(rect->right, border.right);
    rect->bottom = grown(rect->bottom, border.bottom);
    return TRUE;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND handle, int index)
{
    WindowData* window = windowForCall(handle);
    if (!window)
        return 0;
    switch (index) {
    case GWLP_USERDATA:
        return window->userData;
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(window->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(window->instance);
    case GWLP_ID:
        return 0;
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(window->owner);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(styleOf(*window));
    case GWL_EXSTYLE:
        return window->exStyle;
    default:
        if (const BYTE* bytes = extraBytesAt(*window, index)) {
            LONG_PTR value = 0;
            std::memcpy(&value, bytes, sizeof value);
            return value;
        }
        setError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// The user data, the window procedure, the styles and the extra bytes can be changed.
LONG_PTR WINAPI SetWindowLongPtrW(HWND handle, int index, LONG_PTR value)
{
    const bool style = index == GWL_STYLE || index == GWL_EXSTYLE;
    // What a style change sends, it sends on the window's thread.
    if (style && ownedElsewhere(handle))
        return onOwnerThread(handle, [=] { return SetWindowLongPtrW(handle, index, value); });
    WindowData* window = windowForCall(handle);
    if (!window)
        return 0;
    if (style)
        return changeStyle(handle, *window, index, value);
    LONG_PTR previous = 0;
    switch (index) {
    case GWLP_USERDATA:
        previous = window->userData;
        window->userData = value;
        return previous;
    case GWLP_WNDPROC:
        // As Wine: a NULL procedure is answered with the current one, which stays.
        previous = reinterpret_cast<LONG_PTR>(window->proc);
        if (value)
            window->proc = reinterpret_cast<WNDPROC>(value);
        return previous;
    default:
        if (BYTE* bytes = extraBytesAt(*window, index)) {
            std::memcpy(&previous, bytes, sizeof previous);
            std::memcpy(bytes, &value, sizeof value);
            return previous;
        }
        setError(ERROR_INVALID_INDEX);
        return 0;
    }
}

LRESULT WINAPI DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!handle)
        return 0;
    // Another thread's window is its thread's to paint and focus, which Wine
    // refuses here; what reads the window runs on that thread. The rest
    // touches no window, so only these pay for the owner's look-up.
    const bool refusedElsewhere = message == WM_PAINT || (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE);
    const bool runOnOwner = message == WM_NCCALCSIZE || message == WM_ERASEBKGND || message == WM_SYSCOMMAND;
    if ((refusedElsewhere || runOnOwner) && ownedElsewhere(handle)) {
        if (refusedElsewhere) {
            setError(ERROR_ACCESS_DENIED);
            return 0;
        }
        return onOwnerThread(handle, [=] { return DefWindowProcW(handle, message, wParam, lParam); });
    }
    WindowData* window = windowForCall(handle);
    if (!window)
        return 0;
    switch (message) {
    case WM_NCCREATE:
    case WM_NCACTIVATE:
        return TRUE;
    case WM_NCCALCSIZE:
        if (lParam) {
            const FrameMetrics border = frameOf(window->style, false);
            RECT& r = *reinterpret_cast<RECT*>(lParam);
            r = {r.left + border.left, r.top + border.top, std::max(r.left + border.left, r.right - border.right),
                 std::max(r.top + border.top, r.bottom - border.bottom)};
        }
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            sendToProc(*window, WM_SETFOCUS, 0, 0);
        return 0;
    case WM_PAINT:
        // BeginPaint and EndPaint: erase if asked, then the region is valid.
        if (window->erasePending) {
            window->erasePending = false;
            sendToProc(*window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dcOf(window)), 0);
            if (!stillAlive(handle, window))
                return 0;
        }
        validate(*window);
        return 0;
    case WM_ERASEBKGND: {
        if (brushGrey(window->windowClass->brush) < 0)
            return 0;
        windowSystem().erase(*window->backend);
        return 1;
    }
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE)
            sendToProc(*window, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    default:
        return 0;
    }
}

HDC WINAPI GetDC(HWND handle)
{
    WindowData* window = windowForCall(handle);
    if (!window)
        return nullptr;
    return dcOf(window);
}

// Every DC is a window's own, which releasing leaves as it is: as for a
// CS_OWNDC window's DC on Windows, any window handle goes with it.
int WINAPI ReleaseDC(HWND, HDC dc) { return windowOfDC(dc) ? 1 : 0; }
