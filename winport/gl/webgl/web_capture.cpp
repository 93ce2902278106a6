// A captured frame read back from WebGL and handed to the page, which
// encodes it as a PNG with the browser's own encoder and keeps it under its
// file name for whoever drives the page. The folder is the page's own: there
// is no file system to check or to write.
#include "read_back_webgl.h"

#include "frame_pixels.h"
#include "webgl_page.h"
#include "webgl_gl.h"

#include <cstdint>

namespace winport {

namespace {
FramePixels pixels;
}  // namespace

bool acceptPageFolder(const std::string&, unsigned& permissions)
{
    permissions = 0666;
    return true;
}

bool writeDrawingBuffer(int width, int height, const std::string& name, unsigned, std::string& error)
{
    std::uint8_t* rows = pixels.reserve(width, height, error);
    if (!rows)
        return false;
    // WebGL reads the drawing buffer, which holds this frame until the page shows it.
    if (!winport_webgl_read_pixels(width, height, rows)) {
        error = name + ": no GL context is current";
        return false;
    }
    if (winport_web_keep_png(rows, width, height, name.c_str()))
        return true;
    error = name + ": the browser could not encode it as a PNG";
    return false;
}

}  // namespace winport
