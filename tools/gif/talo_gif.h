// Animated GIF files that keep the frames' exact colours: one global colour
// table of the colours the frames use, no dithering, no quantising.
#pragma once

#include "talo_image.h"

#include <string>
#include <vector>

namespace talo::gif {

struct GifOptions {
    int delayCentiseconds = 4;  // between frames, 0 to 65535
    bool loop = true;           // repeat for ever (NETSCAPE2.0 extension)
};

// Writes `frames` (opaque RGBA8, all the same size) to `path` in order. Fails,
// saying why in one line when `error` is given, on no frames, frames of
// different sizes, a pixel that is not opaque, more than 256 colours over all
// the frames, or a file that cannot be written.
bool writeGif(const std::string& path, const std::vector<image::Image>& frames, const GifOptions& options,
              std::string* error = nullptr);

}  // namespace talo::gif
