// The window the shell and the tests make: 640 x 480 outside, with the frame
// of WS_OVERLAPPEDWINDOW, as the demo asks for it.
#pragma once

#include <windows.h>

namespace talo::test {

constexpr int windowWidth = 640;
constexpr int windowHeight = 480;

struct ClientSize {
    int width;
    int height;
};

// What that window's frame leaves of it, as AdjustWindowRectEx gives the frame.
inline ClientSize clientSize()
{
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    return {windowWidth - static_cast<int>(frame.right - frame.left),
            windowHeight - static_cast<int>(frame.bottom - frame.top)};
}

}  // namespace talo::test
