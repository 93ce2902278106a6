// Choosing the closest pixel format: pure functions over plain descriptions
// of the formats, so that they can be tried on made-up ones.
#pragma once

#include <windows.h>

#include <vector>

namespace winport {

struct FormatTraits {
    bool rgba = true;
    bool doubleBuffer = false;
    bool stereo = false;
    // The implementation marks it slow (GLX_SLOW_CONFIG), as Windows marks its
    // generic formats: any other format that meets the request comes first.
    bool slow = false;
    int colorBits = 0;
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;
    int alphaBits = 0;
    int accumBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
    int auxBuffers = 0;
    int samples = 0;
};

// Where each colour channel's lowest bit sits in a pixel.
struct ChannelShifts {
    int red, green, blue, alpha;
};

// The description Win32 gives a format of these traits that draws to a
// window with OpenGL: channels where `shifts` puts them (none for colour
// index, no alpha shift without alpha bits), the accumulation buffer as one
// sum (a GL API that knows its channels fills them in).
PIXELFORMATDESCRIPTOR describedAs(const FormatTraits& traits, const ChannelShifts& shifts);

// The 1-based index of the closest format, 0 when none meets the hard
// constraints (pixel type; no GDI support asked; double buffering and stereo
// unless "don't care"). Every format draws to a window with OpenGL and none
// with GDI: a backend offers only formats that draw to windows with GL. Among the rest: not slow first,
// then the fewest asked-for buffers missing, then the smallest sum of squared
// differences of the asked-for bit depths, then the fewest extras (unasked
// buffers' bits and multisampling); the lowest index wins a tie.
int chooseFormat(const PIXELFORMATDESCRIPTOR& request, const FormatTraits* formats, int count);

// The formats (0-based, in order) among which chooseFormat finds the closest:
// those meeting the hard constraints with the best rank that having or
// missing buffers gives (not slow, fewest missing). It reads the flags and,
// of the sizes, only whether alpha, depth, stencil, accumulation and aux
// buffers are there (above 0), so formats whose sizes are still unknown can
// stand in with 1 for a buffer they have.
std::vector<int> contenders(const PIXELFORMATDESCRIPTOR& request, const FormatTraits* formats, int count);

}  // namespace winport
