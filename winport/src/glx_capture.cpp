// A captured frame read back from GL and written out as a PNG file.
#include "backend.h"

#include "talo_image.h"

#include <GL/gl.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace winport {

namespace {
std::vector<std::uint8_t> pixels;
}  // namespace

// The file appears only whole: written under a temporary name, then renamed.
bool backend::writeFrame(int width, int height, const std::string& path, std::string& error)
{
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Read what was just drawn, leaving the program's GL state as it was.
    GLint readBuffer = GL_BACK, packAlignment = 4;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glReadBuffer(static_cast<GLenum>(readBuffer));
    // The window shows no alpha.
    for (std::size_t alpha = 3; alpha < pixels.size(); alpha += 4)
        pixels[alpha] = 255;

    const std::string partial = path + ".partial";
    // glReadPixels leaves the bottom row first: a negative stride says so.
    if (!talo::image::writePng(partial, width, height, pixels.data(), -static_cast<std::ptrdiff_t>(width) * 4, &error))
        return false;
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

}  // namespace winport
