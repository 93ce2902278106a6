// SIGPIPE held off around a write that Xlib does not make.
#include "x11_pipe_guard.h"

#include <pthread.h>

#include <ctime>

namespace winport {

namespace {

sigset_t pipeSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool pipeWaiting()
{
    sigset_t waiting;
    sigemptyset(&waiting);
    return sigpending(&waiting) == 0 && sigismember(&waiting, SIGPIPE) == 1;
}

}  // namespace

PipeGuard::PipeGuard()
{
    const sigset_t pipe = pipeSignal();
    // Blocked before looking, so a SIGPIPE from here on stays pending for broken() to find.
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    waitingBefore = pipeWaiting();
}

bool PipeGuard::broken()
{
    // With one waiting from before, a new SIGPIPE would look the same, so the answer is false.
    if (waitingBefore || !pipeWaiting())
        return false;
    const sigset_t pipe = pipeSignal();
    const timespec now = {0, 0};
    sigtimedwait(&pipe, nullptr, &now);
    return true;
}

PipeGuard::~PipeGuard()
{
    // Takes the write's SIGPIPE before the old mask returns, which could deliver it.
    broken();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace winport
