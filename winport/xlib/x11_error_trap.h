// The X errors of one set-up call, taken as that call's failure.
#pragma once

#include <X11/Xlib.h>

namespace winport {

// Install, make the call, then ask failed(), which syncs and ends the trap.
// Errors of another display, or read on another thread, are not the call's:
// they go on to the handler the first trap found. Xlib has one error handler
// for the whole process: the first trap of any thread puts the trap's in
// place and the last one puts the previous handler back. One trap at a time
// on a thread; a second one asserts.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    bool failed();
    // The text of the first error trapped, empty if there was none.
    const char* firstError();
    // The resource the first error trapped was about, 0 if there was none.
    XID firstResource();

private:
    static int record(Display* display, XErrorEvent* error);
    void restore();

    Display* display;
    bool restored = false;
    // Of the first error; error codes start at 1, Success is none.
    unsigned char errorCode = Success;
    XID errorResource = 0;
    char errorText[128] = {};
};

}  // namespace winport
