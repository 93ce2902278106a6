// The X errors of one set-up call, taken as that call's failure.
#pragma once

#include <X11/Xlib.h>

namespace winport {

// Install, make the call, then ask failed(), which syncs and puts the
// previous handler back. Errors of another display are not the call's: they
// go on to that previous handler. Xlib has one error handler for the whole
// process, so only one trap may be set at a time; a second one asserts.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    bool failed();
    // The text of the first error trapped, empty if there was none.
    const char* firstError();

private:
    static int record(Display* display, XErrorEvent* error);
    void restore();

    Display* display;
    int (*previous)(Display*, XErrorEvent*);
    bool restored = false;
    // Of the first error; error codes start at 1, Success is none.
    unsigned char errorCode = Success;
    char errorText[128] = {};
};

}  // namespace winport
