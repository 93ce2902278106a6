// The X errors of one set-up call.
#include "x11_error_trap.h"

#include <cassert>

namespace winport {

namespace {
XErrorTrap* activeTrap = nullptr;
}  // namespace

XErrorTrap::XErrorTrap(Display* display) : display(display)
{
    assert(!activeTrap && "one X error trap at a time: Xlib's error handler is the process's");
    activeTrap = this;
    previous = XSetErrorHandler(record);
}

XErrorTrap::~XErrorTrap() { restore(); }

int XErrorTrap::record(Display* display, XErrorEvent* error)
{
    XErrorTrap& trap = *activeTrap;
    if (error->display != trap.display)
        return trap.previous(display, error);
    if (trap.errorCode == Success) {
        trap.errorCode = error->error_code;
        // Only a lookup in Xlib's error database: no request to the server.
        XGetErrorText(display, error->error_code, trap.errorText, sizeof trap.errorText);
    }
    return 0;
}

void XErrorTrap::restore()
{
    if (restored)
        return;
    XSync(display, False);
    XSetErrorHandler(previous);
    activeTrap = nullptr;
    restored = true;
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

}  // namespace winport
