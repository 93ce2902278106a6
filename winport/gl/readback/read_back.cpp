// A captured frame read back from GL's back buffer and written out as a PNG
// file, for every GL API that can read its back buffer.
#include "read_back.h"

#include "frame_pixels.h"
#include "report.h"
#include "talo_image.h"

#include <GL/gl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace winport {

namespace {

FramePixels pixels;

// Encodes the picture into the open file `descriptor`, which it closes, and
// gives the file `permissions`; false with the reason, naming `path`.
bool writeInto(int descriptor, const std::string& path, int width, int height, const std::uint8_t* rgba,
               unsigned permissions, std::string& error)
{
    std::FILE* file = fdopen(descriptor, "wb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        close(descriptor);
        return false;
    }
    // glReadPixels leaves the bottom row first: a negative stride says so.
    bool written = talo::image::writePng(file, path, width, height, rgba, -static_cast<std::ptrdiff_t>(width) * 4,
                                         &error);
    if (written && fchmod(descriptor, static_cast<mode_t>(permissions)) != 0) {
        error = path + ": " + std::strerror(errno);
        written = false;
    }
    if (std::fclose(file) != 0 && written) {
        error = path + ": " + std::strerror(errno);
        written = false;
    }
    return written;
}

// A file made and removed again is the sure test: access() lets root through
// a folder that takes no files (/proc). A full disk still takes the empty
// file; its first frame then fails.
bool checkFolder(const std::string& folder)
{
    struct stat status;
    if (stat(folder.c_str(), &status) != 0) {
        report("TALO_CAPTURE_DIR \"%s\" cannot be used: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        report("TALO_CAPTURE_DIR \"%s\" is not a folder", folder.c_str());
        return false;
    }
    // A name of its own: a link planted under a name we could guess would be followed.
    std::string probe = folder + "/.winport-write-check-XXXXXX";
    const int file = mkstemp(probe.data());
    if (file < 0) {
        report("TALO_CAPTURE_DIR \"%s\" is not writable: %s", folder.c_str(), std::strerror(errno));
        return false;
    }
    close(file);
    unlink(probe.c_str());
    return true;
}

}  // namespace

bool checkFrameFolder(const std::string& folder, unsigned& permissions)
{
    if (!checkFolder(folder))
        return false;
    // Setting it back is no race while the layer runs no thread of its own yet.
    const mode_t umaskBits = umask(0);
    umask(umaskBits);
    permissions = 0666 & ~umaskBits;
    return true;
}

// The file appears only whole: written under a temporary name, then renamed.
// The temporary is a new file of our own, never one planted there before
// (nor a link), and only ours to read until it is complete.
bool writeBackBuffer(int width, int height, const std::string& path, unsigned permissions, std::string& error)
{
    // Before the pixels are read: a frame libpng cannot write needs no room.
    if (!talo::image::fitsPng(width, height, &error)) {
        error = path + ": " + error;
        return false;
    }
    std::uint8_t* rgba = pixels.reserve(width, height, error);
    if (!rgba)
        return false;
    // Read what was just drawn, leaving the program's GL state as it was.
    GLint readBuffer = GL_BACK, packAlignment = 4;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glReadBuffer(static_cast<GLenum>(readBuffer));
    // The window shows no alpha.
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    for (std::size_t alpha = 3; alpha < bytes; alpha += 4)
        rgba[alpha] = 255;

    std::string partial = path + ".partial-XXXXXX";
    const int descriptor = mkostemp(partial.data(), O_CLOEXEC);
    if (descriptor < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!writeInto(descriptor, path, width, height, rgba, permissions, error)) {
        unlink(partial.c_str());
        return false;
    }
    // A link planted under the frame's own name is replaced, not followed.
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        unlink(partial.c_str());
        return false;
    }
    return true;
}

}  // namespace winport
