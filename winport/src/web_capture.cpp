// A captured frame read back from WebGL and handed to the page, which
// encodes it as a PNG with the browser's own encoder, writes the file and
// keeps it for whoever drives the page.
#include "web_platform.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace winport {

namespace {
// Grows to the largest frame once; a frame after that allocates nothing.
std::vector<std::uint8_t> pixels;
}  // namespace

bool backend::writeFrame(int width, int height, const std::string& path, std::string& error)
{
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // WebGL reads the drawing buffer, which holds this frame until the page
    // shows it; rows of RGBA bytes need no other alignment than the default.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const int failure = winport_web_write_png(pixels.data(), width, height, path.c_str());
    if (failure == 0)
        return true;
    error = path + ": " + (failure > 0 ? std::strerror(failure) : "the browser could not encode it as a PNG");
    return false;
}

}  // namespace winport
