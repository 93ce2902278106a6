// The X connection, its atoms, and the trapping of X errors.
#include "internal.h"

#include <X11/cursorfont.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace winport {

namespace {
Connection theConnection;
bool openAttempted = false;

// Trapped errors land here; one trap is active at a time on our one thread.
bool trappedError = false;

int recordError(Display*, XErrorEvent*)
{
    trappedError = true;
    return 0;
}

// Xlib ends the process when this returns; say why first and end at once,
// without exit handlers that would talk to the lost server.
[[noreturn]] int connectionLost(Display*)
{
    std::fprintf(stderr, "winport: lost the connection to X display %s\n", displayNameForMessages());
    std::fflush(stderr);
    _exit(1);
}

// An X server resets itself when its last client leaves (unless started
// with -noreset) and resets the connections that arrive meanwhile; the next
// try gets through. A display that is not there fails at once, with another
// error.
Display* openDisplay()
{
    constexpr int tries = 5;
    for (int attempt = 1;; ++attempt) {
        errno = 0;
        Display* display = XOpenDisplay(nullptr);
        if (display || errno != ECONNRESET || attempt == tries)
            return display;
        usleep(20000);
    }
}
}  // namespace

const char* displayNameForMessages()
{
    const char* name = std::getenv("DISPLAY");
    return name && *name ? name : "(DISPLAY is not set)";
}

Connection* existingConnection() { return theConnection.display ? &theConnection : nullptr; }

Connection* connection()
{
    if (theConnection.display || openAttempted)
        return existingConnection();
    openAttempted = true;
    Display* display = openDisplay();
    if (!display) {
        std::fprintf(stderr, "winport: cannot open X display %s\n", displayNameForMessages());
        return nullptr;
    }
    XSetIOErrorHandler(connectionLost);
    Connection& c = theConnection;
    c.display = display;
    c.screen = DefaultScreen(display);
    c.root = RootWindow(display, c.screen);
    c.wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    c.wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    c.wmState = XInternAtom(display, "WM_STATE", False);
    c.netWmState = XInternAtom(display, "_NET_WM_STATE", False);
    c.netWmStateHidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    c.netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    c.netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    c.utf8String = XInternAtom(display, "UTF8_STRING", False);
    c.arrowCursor = XCreateFontCursor(display, XC_left_ptr);
    return &c;
}

XErrorTrap::XErrorTrap(Display* display) : display(display)
{
    trappedError = false;
    previous = XSetErrorHandler(recordError);
}

XErrorTrap::~XErrorTrap()
{
    if (!restored)
        failed();
}

bool XErrorTrap::failed()
{
    if (!restored) {
        XSync(display, False);
        XSetErrorHandler(previous);
        restored = true;
    }
    return trappedError;
}

unsigned lowestBit(unsigned long mask)
{
    unsigned shift = 0;
    while (mask && !((mask >> shift) & 1))
        ++shift;
    return shift;
}

unsigned long pixelForGrey(const Visual* visual, int depth, int grey)
{
    auto channel = [grey](unsigned long mask) {
        const unsigned shift = lowestBit(mask);
        const unsigned long maximum = mask >> shift;
        return ((static_cast<unsigned long>(grey) * maximum + 127) / 255) << shift;
    };
    const unsigned long colourMasks = visual->red_mask | visual->green_mask | visual->blue_mask;
    const unsigned long allBits = depth >= 32 ? 0xfffffffful : (1ul << depth) - 1;
    // Bits beyond the colour masks are alpha in a 32-bit visual: opaque.
    return channel(visual->red_mask) | channel(visual->green_mask) | channel(visual->blue_mask) |
           (allBits & ~colourMasks);
}

}  // namespace winport
