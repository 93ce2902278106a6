// Frame-exact capture for tests and recordings: with TALO_CAPTURE_DIR set,
// SwapBuffers writes chosen presented frames to PNG files before presenting.
//   TALO_CAPTURE_DIR    an existing folder we can write in; unset or empty: no capture
//   TALO_CAPTURE_FIRST  first frame number (from 0), default 0
//   TALO_CAPTURE_STEP   frames between captures, default 1
//   TALO_CAPTURE_COUNT  frames captured, default 1
//   TALO_CAPTURE_EXIT   1: after the last one, close the window as its close button does
// Frame n (of six digits at least) goes to a new file of its own first,
// frame-n.png.partial-XXXXXX, never one that was there before nor a link, and
// only ours to read until it is renamed to frame-n.png once complete, with
// the permissions of a plain create: a capture killed halfway leaves no
// frame-*.png that is not a whole picture, and nothing planted in the folder
// is written through. The folder is the one the settings named when they were
// read: renamed, or its name given to a link, it still gets every frame. A
// frame drawn while the window is iconic is captured too, at the restored
// size its drawable keeps.
//
// Bad settings are a failure of the environment, like a missing display, and
// fail the same way: one line, then CreateWindowExW fails (ERROR_BAD_ENVIRONMENT),
// so the program ends before a window shows, with the status it gives a
// missing window (the demo: 1). A frame that cannot be written (or held, or
// has no client area to show) surfaces in SwapBuffers, whose result programs
// ignore, so the layer ends the process with status 1 itself, as it does when
// the window system is lost.
#include "internal.h"

#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace winport {

namespace {

struct CaptureSettings {
    bool enabled = false;
    std::string folder;
    long first = 0;
    long step = 1;
    long count = 1;
    bool closeAfter = false;
    unsigned permissions = 0666;  // of a file made by a plain create, as the backend says
};

// The variable as a number of at least `minimum` into `value`, which keeps
// its default when the variable is unset or empty; false after one line on
// stderr when it is anything else.
bool readNumber(const char* name, long minimum, long& value)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return true;
    // Digits after an optional minus: strtol alone would also take spaces and a plus.
    const char* digits = text + (*text == '-');
    bool wellFormed = *digits != '\0';
    for (const char* c = digits; *c; ++c)
        wellFormed = wellFormed && *c >= '0' && *c <= '9';
    errno = 0;
    const long number = wellFormed ? std::strtol(text, nullptr, 10) : 0;
    if (!wellFormed || errno == ERANGE || number < minimum) {
        report("%s must be a whole number from %ld to %ld, not \"%s\"", name, minimum, LONG_MAX, text);
        return false;
    }
    value = number;
    return true;
}

bool readCloseAfter(bool& closeAfter)
{
    const char* text = std::getenv("TALO_CAPTURE_EXIT");
    const std::string value = text ? text : "";
    if (value != "" && value != "0" && value != "1") {
        report("TALO_CAPTURE_EXIT must be 0, 1 or empty, not \"%s\"", value.c_str());
        return false;
    }
    closeAfter = value == "1";
    return true;
}

// The settings in `settings`; false after one line on stderr when one is bad.
bool readSettings(CaptureSettings& settings)
{
    const char* folder = std::getenv("TALO_CAPTURE_DIR");
    if (!folder || !*folder)
        return true;
    settings.folder = folder;
    if (!readNumber("TALO_CAPTURE_FIRST", 0, settings.first) || !readNumber("TALO_CAPTURE_STEP", 1, settings.step) ||
        !readNumber("TALO_CAPTURE_COUNT", 1, settings.count) || !readCloseAfter(settings.closeAfter))
        return false;
    // Every frame number up to this one must fit the frame counter.
    if (settings.step > (LONG_MAX - settings.first) / settings.count) {
        report("TALO_CAPTURE_FIRST + TALO_CAPTURE_STEP * TALO_CAPTURE_COUNT must be at most %ld, "
               "not %ld + %ld * %ld",
               LONG_MAX, settings.first, settings.step, settings.count);
        return false;
    }
    // Where the frames go is the backend's: a folder of files, or the page.
    if (!glApi().checkCaptureFolder(settings.folder, settings.permissions))
        return false;
    settings.enabled = true;
    return true;
}

CaptureSettings settings;
// Windows of several threads may present.
std::atomic<long> presentedFrames{0};

// Carrying on would present frames nobody gets and end with status 0.
[[noreturn]] void failCapture(long frame, const std::string& reason)
{
    endProcess(1, "cannot capture frame %ld: %s", frame, reason.c_str());
}

void writeFrame(const WindowData& window, long frame)
{
    // The drawable keeps the restored size while the window is iconic, and its
    // back buffer the frame drawn there.
    if (window.clientWidth <= 0 || window.clientHeight <= 0)
        failCapture(frame, "the window has no client area");
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld.png", frame);
    std::string error;
    if (!glApi().writeFrame(window.clientWidth, window.clientHeight, name, settings.permissions, error))
        failCapture(frame, error);
}

}  // namespace

bool captureEnabled = false;

bool captureSettingsUsable()
{
    // Read by the first window of any thread; the others wait for it (a
    // static is initialised once, thread-safe).
    static const bool good = [] {
        const bool read = readSettings(settings);
        captureEnabled = read && settings.enabled;
        return read;
    }();
    return good;
}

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
