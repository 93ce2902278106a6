// A headless weston of a test's own, and an Xwayland on it when asked.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace talo::test {

struct WestonOptions {
    int width = 1024;
    int height = 768;
    // Loads the tests' module (tests/weston_control), for command().
    bool control = false;
    // weston's --debug: weston-debug and weston-screenshooter work.
    bool debug = false;
};

// A window's geometry on the desktop, the frame its client draws included.
struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
};

// Starts weston with the headless backend and the GL renderer on a socket of
// its own in a runtime folder of its own, quiet (no fade-in, no animations,
// no locking), and waits until it answers; a start that fails is one test
// failure saying why. The destructor ends it, and Xwayland, and waits.
class Weston {
public:
    explicit Weston(const WestonOptions& options = {});
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // Answered on its socket, and still running.
    bool running();

    pid_t pid() const { return weston; }
    const std::string& socket() const { return socketName; }
    const std::string& runtimeFolder() const { return folder; }
    // For the programs a test starts on it (Process's environment):
    // WAYLAND_DISPLAY and XDG_RUNTIME_DIR, and DISPLAY, the Xwayland's or
    // none.
    std::vector<std::string> environment() const;

    // Sends a command to the module and returns its answer ("ok ...",
    // "error ..."), or "" when it gives none within the time.
    std::string command(const std::string& line, double timeoutSeconds = 20);
    // The module's "query" of the only window, or of the one titled so;
    // nothing while there is none.
    std::optional<Placement> query(const std::string& title = "");

    // Starts Xwayland as a client of this weston; ":N", or empty (a test
    // failure says why).
    const std::string& startXwayland();

    // What weston logged.
    std::string log() const;

private:
    void stop(pid_t& process, double timeoutSeconds);

    std::string folder;
    std::string socketName = "wayland-talo";
    pid_t weston = -1;
    pid_t xwayland = -1;
    std::string xDisplay;
    int control = -1;  // the socket to the module
};

}  // namespace talo::test
