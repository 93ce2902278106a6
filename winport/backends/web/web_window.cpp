// Windows as elements of the page: made, shown, hidden, resized, erased and
// destroyed, and what the page tells of them read into notifications.
#include "web_platform.h"

namespace winport {

namespace {

// A browser without WebGL fails at the pixel format, as a display without GLX
// does; only a program without a page (under Node) has no window system.
bool connect(std::string& whyNot)
{
    static const bool connected = winport_web_connect();
    static bool told = false;
    if (!connected && !told)
        whyNot = "no page to show windows on (not in a browser)";
    told = true;
    return connected;
}

// The page runs the program on one thread.
void endThread() {}

ScreenSize screenSize()
{
    ScreenSize size = {0, 0};
    winport_web_screen_size(&size.width, &size.height);
    return size;
}

std::string nameForMessages() { return "the browser"; }

// Browsers draw WebGL on at most their MAX_VIEWPORT_DIMS, 16384 in common
// desktop ones, and silently shrink a larger drawing buffer under its canvas.
int largestClientSize() { return 16384; }

BackendWindow* createWindow(const WindowRequest& request)
{
    // The page draws the frame that the core counts around the client area:
    // that of an overlapped window, whatever the style.
    const FrameMetrics& frame = request.frame;
    winport_web_create_window(reinterpret_cast<std::uintptr_t>(request.handle), request.title, request.clientWidth,
                              request.clientHeight, frame.left, frame.top, frame.right, frame.bottom);
    auto* window = new BackendWindow{request.handle};
    if (request.backgroundGrey >= 0)
        winport_web_erase(pageKey(*window), request.backgroundGrey);
    return window;
}

void destroyWindow(BackendWindow& window)
{
    winport_web_destroy_window(pageKey(window));
    delete &window;
}

void resizeWindow(BackendWindow& window, int width, int height)
{
    winport_web_resize_window(pageKey(window), width, height);
}

void showWindow(BackendWindow& window) { winport_web_show_window(pageKey(window), true); }

void hideWindow(BackendWindow& window) { winport_web_show_window(pageKey(window), false); }

// Before GL draws, the canvas is transparent over its background.
void erase(BackendWindow&) {}

// A notification may end the window: the next event is read afresh after each.
bool readEvents()
{
    winport_web_yield();
    bool any = false;
    for (;;) {
        std::uintptr_t handle = 0;
        int width = 0, height = 0;
        const auto event = static_cast<PageEvent>(winport_web_next_event(&handle, &width, &height));
        if (event == PageEvent::none)
            return any;
        any = true;
        const HWND window = reinterpret_cast<HWND>(handle);
        switch (event) {
        case PageEvent::resized:
            notifyResized(window, width, height);
            break;
        case PageEvent::maximized:
        case PageEvent::unmaximized:
            notifyMaximized(window, event == PageEvent::maximized, width, height);
            break;
        case PageEvent::iconic:
            notifyIconic(window, width != 0);
            break;
        case PageEvent::close:
            notifyCloseRequested(window);
            break;
        case PageEvent::lost:
            // As a lost X connection ends the program: nothing it draws shows any more.
            endProcess(1, "%s lost the WebGL context", nameForMessages().c_str());
        case PageEvent::none:
            break;
        }
    }
}

// ---- For WebGL: the page, which outlives every context and names its
// canvases by the windows' handles; the browser shows each frame on its
// next animation frame ----

NativeDisplay nativeDisplay() { return {NativePlatform::web, nullptr, 0, nullptr}; }
NativeDisplay displayOf(BackendWindow&) { return nativeDisplay(); }

}  // namespace

extern const WindowSystem webWindowSystem = [] {
    WindowSystem t{};
    t.connect = connect;
    t.endThread = endThread;
    t.screenSize = screenSize;
    t.largestClientSize = largestClientSize;
    t.nameForMessages = nameForMessages;
    t.createWindow = createWindow;
    t.destroyWindow = destroyWindow;
    t.resizeWindow = resizeWindow;
    t.showWindow = showWindow;
    t.hideWindow = hideWindow;
    t.erase = erase;
    t.nativeDisplay = nativeDisplay;
    t.displayOf = displayOf;
    unconnected::fill(t);
    t.readEvents = readEvents;
    return t;
}();

}  // namespace winport
