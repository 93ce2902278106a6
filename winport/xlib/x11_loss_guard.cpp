// A server lost during Mesa's GLX set-up.
#include "x11_loss_guard.h"

#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace winport {

namespace {

std::atomic<ConnectionLost> lostHandler{nullptr};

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
    const ConnectionLost lost = lostHandler.load();
    if (socket >= 0 && lost && socketClosed(socket))
        lost(nullptr);
    // Not the loss: returning faults again, under the handler there was.
    for (int i = 0; i < 2; ++i)
        if (guardedSignals[i] == signal)
            sigaction(signal, &faultHandlersFound[i], nullptr);
}

}  // namespace

void setConnectionLost(ConnectionLost lost) { lostHandler.store(lost); }

LossGuard::LossGuard(Display* display) : display(display)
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

}  // namespace winport
