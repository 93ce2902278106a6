// A server lost during Mesa's GLX set-up, told as the loss it is.
#pragma once

#include <X11/Xlib.h>

namespace winport {

// What ends the process when a connection is lost: the window system's, set
// once before its first connection.
using ConnectionLost = int (*)(Display*);
void setConnectionLost(ConnectionLost lost);

// Held around Mesa's GLX set-up on a connection (its first GLX calls, the
// making of a context). Mesa reads replies there that it does not check and
// faults when the server goes meanwhile: a fault while the connection's
// socket is closed is that loss, and ends the process through the
// window system's ConnectionLost; any other fault goes on to the handler
// there was. At its end, a round trip through Xlib tells a loss Mesa took
// quietly the same way. One at a time in the process, since signal handlers
// are the process's.
class LossGuard {
public:
    explicit LossGuard(Display* display);
    ~LossGuard();
    LossGuard(const LossGuard&) = delete;
    LossGuard& operator=(const LossGuard&) = delete;

private:
    Display* display;
};

}  // namespace winport
