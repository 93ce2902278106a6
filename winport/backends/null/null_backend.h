// The null backend, for the core's tests: windows that exist only in the
// layer, on no server. It keeps a log of what the core asked of it, from
// which the tests read the order the seam promises, and lets a test tell
// what a window system would: each told event reaches the core
// at the window's thread's next PeekMessageW, as a real one's would.
// Chosen with WINPORT_BACKEND=null; never chosen by itself.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace winport::null {

// What the core asked since the last clear, one line a call, such as
// "createWindow 624x441", "showWindow", "createDrawable 1 624x441", "swapBuffers".
std::vector<std::string> calls();
// Adds a line to it: the null GL's calls go there too.
void record(const std::string& call);
void clearCalls();

// The screen's size the window system reports; 1280 × 1024 unless set.
void setScreenSize(int width, int height);

// What a window system tells of a window, delivered on its next PeekMessageW.
void resize(HWND window, int width, int height);
// Maximised, or restored from that, with the client size it then has.
void maximize(HWND window, bool maximized, int width, int height);
void iconify(HWND window, bool iconic);
void hide(HWND window);
void expose(HWND window, const RECT& area);
void requestClose(HWND window);
void destroyByAnotherClient(HWND window);

}  // namespace winport::null
