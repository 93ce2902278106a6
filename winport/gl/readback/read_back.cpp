// A captured frame read back from GL's back buffer and written out as a PNG
// file, for every GL API that can read its back buffer.
#include "read_back.h"

#include "frame_pixels.h"
#include "report.h"
#include "talo_image.h"

#include <GL/gl.h>

#include <fcntl.h>
#include <sys/random.h>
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

// The umask as the program started, before main and so before any thread
// of its own: where /proc does not tell it, the one time it is set back.
const mode_t umaskAtStart = [] {
    const mode_t bits = umask(0);
    umask(bits);
    return bits;
}();

// The umask, learnt without changing it: it is the process's, and another
// thread's file created while it was changed would get the wrong mode.
mode_t currentUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return umaskAtStart;
    // Linux tells it there from 4.7 on.
    mode_t bits = umaskAtStart;
    char line[256];
    unsigned told = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Umask: %o", &told) == 1) {
            bits = static_cast<mode_t>(told);
            break;
        }
    std::fclose(status);
    return bits;
}

// The capture folder, opened once: every frame goes into the folder that was
// checked, whatever is later renamed or linked in its place.
int folderDescriptor = -1;
std::string folderName;

// A new file of our own in the folder, `name` and six random characters
// (into `name`), only ours to read: never one that was there, nor a link.
// -1 with errno when none can be made.
int createUnique(std::string& name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::size_t stem = name.size();
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return -1;
        name.resize(stem);
        for (const unsigned char r : random)
            name += letters[r % (sizeof letters - 1)];
        // With O_EXCL a link under the name is refused, not followed.
        const int file = openat(folderDescriptor, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0600);
        if (file >= 0 || errno != EEXIST)
            return file;
    }
    return -1;
}

// A file made and removed again is the sure test: access() lets root through
// a folder that takes no files (/proc). A full disk still takes the empty
// file; its first frame then fails.
bool openFolder(const std::string& folder)
{
    // O_PATH: a FIFO under the name must not block the open.
    const int descriptor = open(folder.c_str(), O_PATH | O_CLOEXEC);
    struct stat status;
    if (descriptor < 0 || fstat(descriptor, &status) != 0) {
        report("TALO_CAPTURE_DIR \"%s\" cannot be used: %s", folder.c_str(), std::strerror(errno));
        if (descriptor >= 0)
            close(descriptor);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        report("TALO_CAPTURE_DIR \"%s\" is not a folder", folder.c_str());
        close(descriptor);
        return false;
    }
    folderDescriptor = descriptor;
    std::string probe = ".winport-write-check-";
    const int file = createUnique(probe);
    if (file < 0) {
        report("TALO_CAPTURE_DIR \"%s\" is not writable: %s", folder.c_str(), std::strerror(errno));
        close(descriptor);
        folderDescriptor = -1;
        return false;
    }
    close(file);
    unlinkat(folderDescriptor, probe.c_str(), 0);
    folderName = folder;
    return true;
}

}  // namespace

bool checkFrameFolder(const std::string& folder, unsigned& permissions)
{
    if (!openFolder(folder))
        return false;
    permissions = 0666 & ~currentUmask();
    return true;
}

// The file appears only whole: written under a temporary name, then renamed.
// The temporary is a new file of our own, never one planted there before
// (nor a link), and only ours to read until it is complete.
bool writeBackBuffer(int width, int height, const std::string& name, unsigned permissions, std::string& error)
{
    const std::string path = folderName + "/" + name;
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

    std::string partial = name + ".partial-";
    const int descriptor = createUnique(partial);
    if (descriptor < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!writeInto(descriptor, path, width, height, rgba, permissions, error)) {
        unlinkat(folderDescriptor, partial.c_str(), 0);
        return false;
    }
    // A link planted under the frame's own name is replaced, not followed.
    if (renameat(folderDescriptor, partial.c_str(), folderDescriptor, name.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        unlinkat(folderDescriptor, partial.c_str(), 0);
        return false;
    }
    return true;
}

}  // namespace winport
