// The X connections, their atoms, and the errors of windows another client destroyed.
#include "x11_platform.h"

#include <X11/cursorfont.h>

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace winport {

namespace {
// Every open connection, for the error handler, which learns only the display.
std::vector<Connection*> connections;

int (*xlibErrorHandler)(Display*, XErrorEvent*) = nullptr;

// Another client may destroy one of our windows at any moment. Until its
// DestroyNotify has been read the window stays ours, and what we ask of it
// meanwhile fails on the server; those failures mean only that it is gone.
int ignoreErrorsOfGoneWindows(Display* display, XErrorEvent* error)
{
    bool gone = false;
    {
        std::lock_guard<std::mutex> hold(windowsLock());
        for (const Connection* c : connections)
            if (c->display == display)
                gone = (error->error_code == BadWindow || error->error_code == BadDrawable ||
                        error->error_code >= c->glxFirstError) &&
                       isWindowResource(c->windows, error->resourceid);
    }
    return gone ? 0 : xlibErrorHandler(display, error);
}

// Xlib ends the process when this returns; say why first and end at once.
[[noreturn]] int connectionLost(Display*)
{
    endProcess(1, "lost the connection to X display %s", displayNameForMessages());
}

// Once a process, before its first connection: Xlib's locks for the
// connections of several threads, and the handlers, which are the process's.
void prepareXlib()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        XInitThreads();
        XSetIOErrorHandler(connectionLost);
        setConnectionLost(connectionLost);
        xlibErrorHandler = XSetErrorHandler(ignoreErrorsOfGoneWindows);
    });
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

// Every atom of WINPORT_ATOMS in one round trip.
void internAtoms(Connection& c)
{
#define WINPORT_ATOM_NAME(name) #name,
    const char* names[] = {WINPORT_ATOMS(WINPORT_ATOM_NAME)};
#undef WINPORT_ATOM_NAME
    Atom atoms[std::size(names)] = {};
    XInternAtoms(c.display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
    const Atom* next = atoms;
#define WINPORT_ATOM_FILL(name) c.name = *next++;
    WINPORT_ATOMS(WINPORT_ATOM_FILL)
#undef WINPORT_ATOM_FILL
}

}  // namespace

const char* displayNameForMessages()
{
    const char* name = std::getenv("DISPLAY");
    return name && *name ? name : "(DISPLAY is not set)";
}

std::mutex& windowsLock()
{
    static std::mutex lock;
    return lock;
}

Connection& openConnection()
{
    Connection* c = existingConnection();
    assert(c && "a thread makes windows only on its open X connection");
    return *c;
}

Connection* openX11Connection(std::string& whyNot)
{
    prepareXlib();
    Display* display = openDisplay();
    if (!display) {
        whyNot = std::string("cannot open X display ") + displayNameForMessages();
        return nullptr;
    }
    auto* c = new Connection;
    c->display = display;
    c->screen = DefaultScreen(display);
    c->root = RootWindow(display, c->screen);
    internAtoms(*c);
    c->arrowCursor = XCreateFontCursor(display, XC_left_ptr);
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (XQueryExtension(display, "GLX", &opcode, &firstEvent, &firstError))
        c->glxFirstError = firstError;
    {
        std::lock_guard<std::mutex> hold(windowsLock());
        connections.push_back(c);
    }
    return c;
}

// The GL API lets go of what it keeps of the display first.
void closeX11Connection(Connection& c)
{
    notifyDisplayClosing(x11::displayOf(c));
    {
        std::lock_guard<std::mutex> hold(windowsLock());
        connections.erase(std::find(connections.begin(), connections.end(), &c));
    }
    XCloseDisplay(c.display);
    delete &c;
}

void x11::endThread() { X11Connections::endThread(); }

std::string x11::nameForMessages() { return std::string("X display ") + displayNameForMessages(); }

bool x11::connect(std::string& whyNot) { return X11Connections::connect(whyNot) != nullptr; }

NativeDisplay x11::displayOf(const Connection& c)
{
    return {NativePlatform::x11, c.display, c.screen, const_cast<Connection*>(&c)};
}

NativeDisplay x11::nativeDisplay() { return displayOf(openConnection()); }

NativeDisplay x11::displayOf(BackendWindow& window) { return displayOf(*x11Window(window).connection); }

// Xlib ends the process itself on a lost connection (connectionLost): a
// round trip finds out.
void x11::endIfLost(const NativeDisplay& display) { XSync(static_cast<Display*>(display.display), False); }


ScreenSize x11::screenSize()
{
    const Connection& c = openConnection();
    return {DisplayWidth(c.display, c.screen), DisplayHeight(c.display, c.screen)};
}

unsigned long pixelForGrey(const Visual* visual, int depth, int grey)
{
    auto channel = [grey](unsigned long mask) {
        const unsigned shift = maskShift(mask);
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
