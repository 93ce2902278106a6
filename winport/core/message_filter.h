// PeekMessageW's filter, apart from the queue so that it can be tried alone.
#pragma once

#include <windows.h>

namespace winport {

// The window: NULL for any message, (HWND)-1 for thread messages (hwnd NULL)
// only, any other for that window's. The range is inclusive; 0 and 0 is all.
inline bool passesFilter(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
    const bool windowMatches = !window || (window == reinterpret_cast<HWND>(-1) ? !msg.hwnd : msg.hwnd == window);
    const bool rangeMatches = (filterMin == 0 && filterMax == 0) ||
                              (msg.message >= filterMin && msg.message <= filterMax);
    return windowMatches && rangeMatches;
}

}  // namespace winport
