// The pixel format the shell asks for: double-buffered RGBA, 32 colour bits,
// 8/8/8, 32 accumulation bits, depth 24, stencil 8.
#pragma once

#include <windows.h>

inline PIXELFORMATDESCRIPTOR shellRequest()
{
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_SWAP_EXCHANGE |
                  PFD_SUPPORT_DIRECTDRAW;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cRedBits = pfd.cGreenBits = pfd.cBlueBits = 8;
    pfd.cGreenShift = 8;
    pfd.cAccumBits = 32;
    pfd.cAccumRedBits = pfd.cAccumGreenBits = pfd.cAccumBlueBits = pfd.cAccumAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    return pfd;
}
