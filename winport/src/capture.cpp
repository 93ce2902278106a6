// Frame-exact capture for tests and recordings: with TALO_CAPTURE_DIR set,
// SwapBuffers writes chosen presented frames to PNG files before presenting.
//   TALO_CAPTURE_FIRST  first frame number (from 0), default 0
//   TALO_CAPTURE_STEP   frames between captures, default 1
//   TALO_CAPTURE_COUNT  frames captured, default 1
//   TALO_CAPTURE_EXIT   1: after the last one, close the window as its close button does
#include "internal.h"

#include "talo_image.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace winport {

namespace {

struct CaptureSettings {
    bool enabled = false;
    std::string folder;
    long first = 0;
    long step = 1;
    long count = 1;
    bool closeAfter = false;
};

// The variable as a number of at least `minimum`, or `fallback` when unset;
// false after one line on stderr when it is something else.
bool readNumber(const char* name, long minimum, long fallback, long& value)
{
    const char* text = std::getenv(name);
    value = fallback;
    if (!text || !*text)
        return true;
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    if (*end || value < minimum) {
        std::fprintf(stderr, "winport: %s must be a whole number of at least %ld, not \"%s\"; no capture\n", name,
                     minimum, text);
        return false;
    }
    return true;
}

CaptureSettings settingsFromEnvironment()
{
    CaptureSettings settings;
    const char* folder = std::getenv("TALO_CAPTURE_DIR");
    if (!folder || !*folder)
        return settings;
    settings.folder = folder;
    const char* closeAfter = std::getenv("TALO_CAPTURE_EXIT");
    settings.closeAfter = closeAfter && std::string(closeAfter) == "1";
    settings.enabled = readNumber("TALO_CAPTURE_FIRST", 0, 0, settings.first) &&
                       readNumber("TALO_CAPTURE_STEP", 1, 1, settings.step) &&
                       readNumber("TALO_CAPTURE_COUNT", 1, 1, settings.count);
    return settings;
}

const CaptureSettings settings = settingsFromEnvironment();
long presentedFrames = 0;
std::vector<std::uint8_t> pixels;

void writeFrame(const WindowData& window, long frame)
{
    const int width = window.iconic ? 0 : window.clientWidth;
    const int height = window.iconic ? 0 : window.clientHeight;
    if (width <= 0 || height <= 0)
        return;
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

    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06ld.png", frame);
    std::string error;
    // glReadPixels leaves the bottom row first: a negative stride says so.
    if (!talo::image::writePng(settings.folder + name, width, height, pixels.data(),
                               -static_cast<std::ptrdiff_t>(width) * 4, &error))
        std::fprintf(stderr, "winport: frame capture: %s\n", error.c_str());
}

}  // namespace

const bool captureEnabled = settings.enabled;

void captureBeforeSwap(WindowData& window)
{
    const long frame = presentedFrames++;
    const long sinceFirst = frame - settings.first;
    if (sinceFirst < 0 || sinceFirst % settings.step != 0 || sinceFirst / settings.step >= settings.count)
        return;
    writeFrame(window, frame);
    if (settings.closeAfter && sinceFirst / settings.step == settings.count - 1)
        requestClose(window);
}

}  // namespace winport
