// The null window system: windows that are records only, and events a test
// tells.
#include "null_backend.h"

#include "platform.h"
#include "report.h"

#include <deque>
#include <mutex>
#include <thread>

namespace winport {

namespace {

struct NullWindow : BackendWindow {
    std::thread::id thread;  // that made it, which reads its events
};

struct Event {
    enum Kind { Resize, Maximized, Iconic, Hidden, Exposed, Close, Destroyed } kind;
    HWND window;
    int width, height;  // the size, or iconic as 1 or 0
    bool maximized;
    RECT area;
};

// Tests tell and read from any thread.
std::mutex lock;
std::vector<std::string> log;
std::deque<Event> events;
std::vector<NullWindow*> windows;
ScreenSize screen = {1280, 1024};

std::string size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

void tell(const Event& event)
{
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(event);
}

// ---- The window system ----

bool connect(std::string&) { return true; }
void endThread() {}

ScreenSize screenSize()
{
    std::lock_guard<std::mutex> hold(lock);
    return screen;
}

// As much as any real window system here holds.
int largestClientSize() { return 16384; }
std::string nameForMessages() { return "the null window system"; }

BackendWindow* createWindow(const WindowRequest& request)
{
    auto* window = new NullWindow{};
    window->handle = request.handle;
    window->thread = std::this_thread::get_id();
    std::lock_guard<std::mutex> hold(lock);
    windows.push_back(window);
    log.push_back("createWindow " + size(request.clientWidth, request.clientHeight));
    return window;
}

void destroyWindow(BackendWindow& base)
{
    std::lock_guard<std::mutex> hold(lock);
    log.push_back("destroyWindow");
    for (auto at = windows.begin(); at != windows.end(); ++at)
        if (*at == &base) {
            windows.erase(at);
            break;
        }
    delete static_cast<NullWindow*>(&base);
}

void resizeWindow(BackendWindow&, int width, int height) { null::record("resizeWindow " + size(width, height)); }
void showWindow(BackendWindow&) { null::record("showWindow"); }
void hideWindow(BackendWindow&) { null::record("hideWindow"); }
void erase(BackendWindow&) { null::record("erase"); }

// The calling thread's windows' events, one at a time: a notification may
// destroy its window, or tell of another.
bool readEvents()
{
    bool any = false;
    for (;;) {
        Event event = {};
        {
            std::lock_guard<std::mutex> hold(lock);
            auto next = events.begin();
            for (; next != events.end(); ++next) {
                bool ours = false;
                for (const NullWindow* window : windows)
                    ours = ours || (window->handle == next->window && window->thread == std::this_thread::get_id());
                if (ours)
                    break;
            }
            if (next == events.end())
                return any;
            event = *next;
            events.erase(next);
        }
        any = true;
        switch (event.kind) {
        case Event::Resize:
            notifyResized(event.window, event.width, event.height);
            break;
        case Event::Maximized:
            notifyMaximized(event.window, event.maximized, event.width, event.height);
            break;
        case Event::Iconic:
            notifyIconic(event.window, event.width != 0);
            break;
        case Event::Hidden:
            notifyHidden(event.window);
            break;
        case Event::Exposed:
            notifyExposed(event.window, event.area);
            break;
        case Event::Close:
            notifyCloseRequested(event.window);
            break;
        case Event::Destroyed:
            notifyDestroyed(event.window);
            break;
        }
    }
}

// ---- For the null GL: no native handles ----

NativeDisplay nativeDisplay() { return {NativePlatform::none, nullptr, 0, nullptr}; }
NativeDisplay displayOf(BackendWindow&) { return nativeDisplay(); }

}  // namespace

extern const WindowSystem nullWindowSystem = [] {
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

namespace null {

void record(const std::string& call)
{
    std::lock_guard<std::mutex> hold(lock);
    log.push_back(call);
}

std::vector<std::string> calls()
{
    std::lock_guard<std::mutex> hold(lock);
    return log;
}

void clearCalls()
{
    std::lock_guard<std::mutex> hold(lock);
    log.clear();
}

void setScreenSize(int width, int height)
{
    std::lock_guard<std::mutex> hold(lock);
    screen = {width, height};
}

void resize(HWND window, int width, int height) { tell({Event::Resize, window, width, height, false, {}}); }
void maximize(HWND window, bool maximized, int width, int height)
{
    tell({Event::Maximized, window, width, height, maximized, {}});
}
void iconify(HWND window, bool iconic) { tell({Event::Iconic, window, iconic ? 1 : 0, 0, false, {}}); }
void hide(HWND window) { tell({Event::Hidden, window, 0, 0, false, {}}); }
void expose(HWND window, const RECT& area) { tell({Event::Exposed, window, 0, 0, false, area}); }
void requestClose(HWND window) { tell({Event::Close, window, 0, 0, false, {}}); }
void destroyByAnotherClient(HWND window) { tell({Event::Destroyed, window, 0, 0, false, {}}); }

}  // namespace null
}  // namespace winport
