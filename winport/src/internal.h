// The core's state and helpers, shared by its sources: the handle tables,
// windows, the per-thread message queue, GL contexts and the frame capture.
// It knows the window system only through backend.h.
#pragma once

#include <windows.h>

#include "backend.h"
#include "format_choice.h"
#include "handle_table.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace winport {

// ---- Handles and errors (handles.cpp) ----

void setError(DWORD error);

// The stock brushes' grey level, or -1 for NULL_BRUSH and unknown brushes.
int brushGrey(HBRUSH brush);

// ---- Window classes (classes.cpp) ----

struct WindowClass {
    WCHAR name[256];
    HINSTANCE instance;
    WNDPROC proc;
    HCURSOR cursor;
    HBRUSH brush;
    ATOM atom;
    int windowCount;
    int windowBytes;  // cbWndExtra: each window's bytes for Get/SetWindowLongPtrW
};

// The most extra bytes a class may give its windows (more is ERROR_INVALID_PARAMETER).
constexpr int maxWindowBytes = 4096;

// The class of that name or atom registered for the instance, or nullptr.
WindowClass* findClass(LPCWSTR name, HINSTANCE instance);
// The instance, or the program's module for NULL, as Windows takes it.
HINSTANCE moduleOr(HINSTANCE instance);

// ---- Windows (window.cpp) ----

struct ThreadQueue;

struct WindowData {
    WindowClass* windowClass;
    ThreadQueue* queue;
    BackendWindow* backend;  // what the window is on the window system
    WNDPROC proc;
    LONG_PTR userData;
    DWORD style;
    DWORD exStyle;
    HINSTANCE instance;
    int pixelFormat;
    POINT clientOrigin;  // in screen coordinates, as WM_MOVE gives it
    int clientWidth;     // the restored size, kept while iconic
    int clientHeight;
    bool visible;
    bool iconic;
    bool destroying;
    bool updatePending;
    bool closePending;  // a WM_SYSCOMMAND of SC_CLOSE waits in the queue
    bool erasePending;
    RECT updateRect;
    std::vector<BYTE> extraBytes;  // the class's cbWndExtra, zeroed at creation
};

extern HandleTable<WindowData, maxWindows> windows;

// The live window of a handle, or nullptr; the layer's own lookup, which
// leaves the thread's error alone.
inline WindowData* findWindow(HWND handle) { return windows.find(handle, HandleType::Window); }
inline HWND handleOf(const WindowData* window)
{
    return static_cast<HWND>(windows.handleOf(window, HandleType::Window));
}
// The DC of a window: same slot and generation, another type tag.
inline WindowData* windowOfDC(HDC dc) { return windows.find(dc, HandleType::DeviceContext); }
inline HDC dcOf(const WindowData* window)
{
    return static_cast<HDC>(windows.handleOf(window, HandleType::DeviceContext));
}

// The same lookups for an API call: a failed one sets the call's error,
// ERROR_INVALID_WINDOW_HANDLE for a window, ERROR_INVALID_HANDLE for a DC.
WindowData* windowForCall(HWND handle);
WindowData* windowOfDCForCall(HDC dc);

// Adds to the update region (clipped to the client area) so WM_PAINT follows.
void invalidate(WindowData& window, const RECT* rect, bool erase);
void validate(WindowData& window);

// Sends as SendMessageW does, to the window procedure straight away.
inline LRESULT sendToProc(WindowData& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return window.proc(handleOf(&window), message, wParam, lParam);
}

// ---- The message queue (queue.cpp) ----

// The messages posted to one thread's queue, from any thread: first in first
// out, at most `limit` of them. The storage starts small and doubles when a
// post finds it full, up to the limit; it keeps its size until the queue goes.
class PostedMessages {
public:
    // Windows' default quota of posted messages per queue.
    static constexpr unsigned limit = 10000;

    PostedMessages();
    // False when `limit` messages wait already.
    bool push(const MSG& msg);
    // The oldest message passing the filter, taken out if `remove` is set.
    bool take(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
    void removeWindow(HWND window);

private:
    MSG& at(unsigned index) { return ring[(head + index) % ring.size()]; }
    void removeAt(unsigned index);

    std::mutex lock;
    std::vector<MSG> ring;
    unsigned head = 0;
    // Changed under the lock; read without it, an empty queue costs its owner no locking.
    std::atomic<unsigned> count{0};
};

// One thread's queue, made on the thread's first call that needs it. Other
// threads reach only `posted`; the rest is the owning thread's alone.
struct ThreadQueue {
    PostedMessages posted;
    bool quitPosted = false;
    int quitCode = 0;
    int windowsToClose = 0;
    int windowsToPaint = 0;
};

ThreadQueue& currentQueue();
// The window manager's close request, WM_SYSCOMMAND with SC_CLOSE: one waits
// per window and later ones fold into it, so none is ever lost.
void requestClose(WindowData& window);
void cancelClose(WindowData& window);
DWORD messageTime();

// ---- Pixel formats and GL (pixel_format.cpp, wgl.cpp) ----

// Format number 1..count, as Win32 numbers them, described; nullptr for any
// other number.
const PixelFormat* numberedFormat(int number);

// Ends the thread's binding if its context draws on this window; true if a
// live context was current there, which the GL side still has current.
bool endBindingOn(WindowData& window);

// ---- Frame capture (capture.cpp), set by TALO_CAPTURE_DIR and friends ----

// Reads and checks the settings on the first call; false, after one line on
// stderr that first time, when one of them is bad.
bool captureSettingsUsable();
// Whether SwapBuffers captures: set by the first captureSettingsUsable.
extern bool captureEnabled;
// Counts a presented frame and writes it out if it is one of those asked for.
void captureBeforeSwap(WindowData& window);

}  // namespace winport
