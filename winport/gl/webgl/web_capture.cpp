// A captured frame read back from WebGL and handed to the page, which
// encodes it as a PNG with the browser's own encoder, writes the file and
// keeps it for whoever drives the page.
#include "read_back_webgl.h"

#include "frame_pixels.h"
#include "web_platform.h"

#include <GL/gl.h>

#include <cstdint>
#include <cstring>

namespace winport {

namespace {
FramePixels pixels;
}  // namespace

// The page's file system is its own memory, which nothing else reaches:
// nobody can plant a file there, and permissions protect nothing.
bool writeDrawingBuffer(int width, int height, const std::string& path, unsigned, std::string& error)
{
    std::uint8_t* rows = pixels.reserve(width, height, error);
    if (!rows)
        return false;
    // WebGL reads the drawing buffer, which holds this frame until the page
    // shows it; rows of RGBA bytes need no other alignment than the default.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    const int failure = winport_web_write_png(rows, width, height, path.c_str());
    if (failure == 0)
        return true;
    error = path + ": " + (failure > 0 ? std::strerror(failure) : "the browser could not encode it as a PNG");
    return false;
}

}  // namespace winport
