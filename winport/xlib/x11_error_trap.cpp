// The X errors of one set-up call.
#include "x11_error_trap.h"

#include <atomic>
#include <cassert>
#include <mutex>

namespace winport {

namespace {
thread_local XErrorTrap* threadTrap = nullptr;

// How many threads have a trap set, and the handler the first of them found.
std::mutex trapsLock;
int trapsSet = 0;
std::atomic<int (*)(Display*, XErrorEvent*)> handlerFound{nullptr};
}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display(display)
{
    assert(!threadTrap && "one X error trap at a time on a thread");
    threadTrap = this;
    std::lock_guard<std::mutex> hold(trapsLock);
    if (trapsSet++ == 0)
        handlerFound = XSetErrorHandler(record);
}

XErrorTrap::~XErrorTrap() { restore(); }

int XErrorTrap::record(Display* display, XErrorEvent* error)
{
    XErrorTrap* trap = threadTrap;
    if (!trap || error->display != trap->display) {
        const auto passOn = handlerFound.load();
        return passOn ? passOn(display, error) : 0;
    }
    if (trap->errorCode == Success) {
        trap->errorCode = error->error_code;
        trap->errorResource = error->resourceid;
        // Only a lookup in Xlib's error database: no request to the server.
        XGetErrorText(display, error->error_code, trap->errorText, sizeof trap->errorText);
    }
    return 0;
}

void XErrorTrap::restore()
{
    if (restored)
        return;
    XSync(display, False);
    threadTrap = nullptr;
    restored = true;
    std::lock_guard<std::mutex> hold(trapsLock);
    if (--trapsSet == 0)
        XSetErrorHandler(handlerFound.load());
}

bool XErrorTrap::failed()
{
    restore();
    return errorCode != Success;
}

const char* XErrorTrap::firstError()
{
    restore();
    return errorText;
}

XID XErrorTrap::firstResource()
{
    restore();
    return errorCode == Success ? 0 : errorResource;
}

}  // namespace winport
