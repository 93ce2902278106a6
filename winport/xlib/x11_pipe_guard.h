// Mesa's EGL writes to the X connection through libxcb, which writes to a
// server that has gone as to any socket: SIGPIPE would end the process
// without a word, before Xlib could tell the loss.
#pragma once

#include <signal.h>

namespace winport {

// Held around such a call: the calling thread keeps SIGPIPE blocked, and
// broken() says whether a write met a closed connection meanwhile (its
// signal taken, not left waiting). One a thread at a time.
class PipeGuard {
public:
    PipeGuard();
    ~PipeGuard();
    PipeGuard(const PipeGuard&) = delete;
    PipeGuard& operator=(const PipeGuard&) = delete;

    bool broken();

private:
    sigset_t previous;
    // A SIGPIPE that was waiting before is not the call's: it is left waiting.
    bool waitingBefore;
};

}  // namespace winport
