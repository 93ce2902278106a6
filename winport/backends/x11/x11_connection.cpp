// The X connections, their atoms, and the errors of windows another client destroyed.
#include "x11_platform.h"

#include <X11/cursorfont.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace winport {

namespace {
// Each thread that makes windows opens its own connection, as Wine does:
// Xlib reads a connection's events for whichever thread asks, so one shared
// connection would hand one thread's events to another.
thread_local Connection* threadConnection = nullptr;
thread_local bool openAttempted = false;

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

// The one LossGuard's socket and the fault handlers it stood in for.
std::mutex guardLock;
std::atomic<int> guardedSocket{-1};
struct sigaction faultHandlersFound[2];
constexpr int guardedSignals[2] = {SIGSEGV, SIGBUS};

// The server closed it: what is left to read ends there (0), or reading fails.
bool socketClosed(int socket)
{
    char byte = 0;
    const ssize_t n = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

void faultDuringSetUp(int signal, siginfo_t*, void*)
{
    const int socket = guardedSocket.load();
    if (socket >= 0 && socketClosed(socket))
        connectionLost(nullptr);
    // Not the loss: returning faults again, under the handler there was.
    for (int i = 0; i < 2; ++i)
        if (guardedSignals[i] == signal)
            sigaction(signal, &faultHandlersFound[i], nullptr);
}

// Once a process, before its first connection: Xlib's locks for the
// connections of several threads, and the handlers, which are the process's.
void prepareXlib()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        XInitThreads();
        XSetIOErrorHandler(connectionLost);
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

Connection* existingConnection() { return threadConnection; }

Connection& openConnection()
{
    assert(threadConnection && "a thread makes windows only on its open X connection");
    return *threadConnection;
}

Connection* connection(std::string& whyNot)
{
    if (threadConnection || openAttempted)
        return threadConnection;
    openAttempted = true;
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
    threadConnection = c;
    return c;
}

void closeIfUnused(Connection& c)
{
    {
        std::lock_guard<std::mutex> hold(windowsLock());
        if (!c.threadEnded || !c.windows.empty() || c.contexts > 0)
            return;
        connections.erase(std::find(connections.begin(), connections.end(), &c));
    }
    if (c.formats)
        c.freeFormats(c.formats);
    XCloseDisplay(c.display);
    delete &c;
}

LossGuard::LossGuard(const Connection& c) : display(c.display)
{
    guardLock.lock();
    guardedSocket = ConnectionNumber(display);
    struct sigaction handler = {};
    handler.sa_sigaction = faultDuringSetUp;
    handler.sa_flags = SA_SIGINFO;
    sigemptyset(&handler.sa_mask);
    for (int i = 0; i < 2; ++i)
        sigaction(guardedSignals[i], &handler, &faultHandlersFound[i]);
}

LossGuard::~LossGuard()
{
    for (int i = 0; i < 2; ++i)
        sigaction(guardedSignals[i], &faultHandlersFound[i], nullptr);
    guardedSocket = -1;
    guardLock.unlock();
    XSync(display, False);
}

void x11::endThread()
{
    Connection* c = threadConnection;
    threadConnection = nullptr;
    if (!c)
        return;
    c->threadEnded = true;
    closeIfUnused(*c);
}

std::string x11::nameForMessages() { return std::string("X display ") + displayNameForMessages(); }

bool x11::connect(std::string& whyNot) { return connection(whyNot) != nullptr; }

ScreenSize x11::screenSize()
{
    const Connection& c = openConnection();
    return {DisplayWidth(c.display, c.screen), DisplayHeight(c.display, c.screen)};
}

unsigned maskShift(unsigned long mask)
{
    unsigned shift = 0;
    while (mask && !((mask >> shift) & 1))
        ++shift;
    return shift;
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
