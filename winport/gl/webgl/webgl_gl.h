// What the web backend reaches of the OpenGL subset on WebGL 1
// (gl_subset.js) beyond GL's own calls, which programs make through GL/gl.h.
#pragma once

#include <cstdint>

extern "C" {

// The current context's drawing buffer as width × height RGBA rows, bottom
// row first, into `rows`; false when no context is current.
bool winport_webgl_read_pixels(int width, int height, std::uint8_t* rows);
}
