// Windows as elements of the page: made, shown, hidden, resized, erased and
// destroyed, and what the page tells of them read into notifications.
#include "web_platform.h"

#include <cstdio>
#include <cstdlib>

namespace winport {

namespace {

BackendWindow backendWindows[maxWindows];

std::uintptr_t key(const BackendWindow& window) { return reinterpret_cast<std::uintptr_t>(window.handle); }

}  // namespace

// A browser without WebGL fails at the pixel format, as a display without GLX
// does; only a program without a page (under Node) has no window system.
bool backend::connect()
{
    static const bool connected = winport_web_connect();
    static bool told = false;
    if (!connected && !told)
        std::fprintf(stderr, "winport: no page to show windows on (not in a browser)\n");
    told = true;
    return connected;
}

// The page runs the program on one thread.
void backend::endThread() {}

ScreenSize backend::screenSize()
{
    ScreenSize size = {0, 0};
    winport_web_screen_size(&size.width, &size.height);
    return size;
}

std::string backend::nameForMessages() { return "the browser"; }

// Browsers draw WebGL on at most their MAX_VIEWPORT_DIMS, 16384 in common
// desktop ones, and silently shrink a larger drawing buffer under its canvas.
int backend::largestClientSize() { return 16384; }

BackendWindow* backend::createWindow(const WindowRequest& request)
{
    BackendWindow* window = freeEntry(backendWindows);
    if (!window)
        return nullptr;
    // The page draws the frame that the core counts around the client area:
    // that of an overlapped window, whatever the style.
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    winport_web_create_window(reinterpret_cast<std::uintptr_t>(request.handle), request.title, request.clientWidth,
                              request.clientHeight, -frame.left, -frame.top, frame.right, frame.bottom);
    *window = BackendWindow{request.handle};
    if (request.backgroundGrey >= 0)
        winport_web_erase(key(*window), request.backgroundGrey);
    return window;
}

void backend::destroyWindow(BackendWindow& window, bool releaseContext)
{
    if (releaseContext)
        releaseCurrent();
    winport_web_destroy_window(key(window));
    window = BackendWindow{};
}

void backend::resizeWindow(BackendWindow& window, int width, int height)
{
    winport_web_resize_window(key(window), width, height);
}

void backend::showWindow(BackendWindow& window) { winport_web_show_window(key(window), true); }

void backend::hideWindow(BackendWindow& window) { winport_web_show_window(key(window), false); }

// Before GL draws, the canvas is transparent over its background.
void backend::erase(BackendWindow&) {}

// A notification may end the window: the next event is read afresh after each.
bool backend::readEvents()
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
        case PageEvent::iconic:
            notifyIconic(window, width != 0);
            break;
        case PageEvent::close:
            notifyCloseRequested(window);
            break;
        case PageEvent::lost:
            // As a lost X connection ends the program: nothing it draws shows any more.
            std::fprintf(stderr, "winport: %s lost the WebGL context\n", nameForMessages().c_str());
            std::exit(1);
        case PageEvent::none:
            break;
        }
    }
}

}  // namespace winport
