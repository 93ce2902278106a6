#include "weston.h"

#include "process.h"

#include <gtest/gtest.h>

#include <wayland-client.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace talo::test {
namespace {

using Clock = std::chrono::steady_clock;

// Generous: weston is up in well under a second here.
constexpr double startSeconds = 20;

// Without the shell's fade-in of the output, its animations of windows and its
// lock after 300 s without input.
constexpr const char* quietConfig = "[core]\n"
                                    "idle-time=0\n"
                                    "[shell]\n"
                                    "startup-animation=none\n"
                                    "animation=none\n"
                                    "close-animation=none\n";

Clock::time_point after(double seconds)
{
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The parent's environment less the variables named, with those given.
std::vector<std::string> withUnset(std::vector<std::string> unset, const std::vector<std::string>& set)
{
    unset.insert(unset.end(), set.begin(), set.end());
    return mergedEnvironment(unset);
}

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::string lastLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::string last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

void global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t)
{
    if (std::strcmp(interface, "xdg_wm_base") == 0)
        *static_cast<bool*>(data) = true;
}
void globalRemoved(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {global, globalRemoved};

void synced(void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener syncListener = {synced};

// Whether the compositor on the socket announces xdg_wm_base within the
// time: then its shell is loaded and it serves windows.
bool announcesWindows(const std::string& socketPath, Clock::time_point deadline)
{
    wl_display* display = wl_display_connect(socketPath.c_str());
    if (!display)
        return false;
    bool found = false;
    bool done = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &found);
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &syncListener, &done);
    // A bounded wl_display_roundtrip.
    bool lost = false;
    while (!done && !lost) {
        if (wl_display_prepare_read(display) != 0) {
            lost = wl_display_dispatch_pending(display) < 0;
            continue;
        }
        wl_display_flush(display);
        pollfd ready{wl_display_get_fd(display), POLLIN, 0};
        if (poll(&ready, 1, millisecondsUntil(deadline)) <= 0) {
            wl_display_cancel_read(display);
            break;
        }
        lost = wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0;
    }
    if (!done)
        found = false;
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return found;
}

}  // namespace

Weston::Weston(const WestonOptions& options)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/talo-weston-XXXXXX";
    // mkdtemp makes it mode 700, which weston requires of XDG_RUNTIME_DIR.
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot make a runtime folder for weston: " << std::strerror(errno);
        return;
    }
    folder = pattern;
    const std::string config = folder + "/weston.ini";
    const std::string logPath = folder + "/weston.log";
    std::ofstream(config) << quietConfig;

    std::vector<std::string> argv{"weston",
                                  "--backend=headless-backend.so",
                                  "--socket=" + socketName,
                                  "--width=" + std::to_string(options.width),
                                  "--height=" + std::to_string(options.height),
                                  "--use-gl",
                                  "--idle-time=0",
                                  "--config=" + config,
                                  "--log=" + logPath};
    if (options.debug)
        argv.emplace_back("--debug");
    std::vector<std::string> set{"XDG_RUNTIME_DIR=" + folder};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (folder + "/weston.out").c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The module's end of a socket pair: a socket, so that a write to a
    // weston that has gone fails rather than raising SIGPIPE.
    int module = -1;
    if (options.control) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            ADD_FAILURE() << "socketpair: " << std::strerror(errno);
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        argv.emplace_back("--modules=" TALO_WESTON_CONTROL_MODULE);
        set.push_back("TALO_WESTON_CONTROL=" + std::to_string(ends[1]));
        // A dup2 onto itself clears close-on-exec: weston keeps this one.
        posix_spawn_file_actions_adddup2(&actions, ends[1], ends[1]);
        control = ends[0];
        module = ends[1];
    }
    // Weston's own clients and the backend's choice look at these.
    std::vector<std::string> variables = withUnset({"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"}, set);
    const int error = posix_spawnp(&weston, "weston", &actions, nullptr, pointers(argv).data(),
                                   pointers(variables).data());
    posix_spawn_file_actions_destroy(&actions);
    if (module >= 0)
        close(module);
    if (error != 0) {
        weston = -1;
        ADD_FAILURE() << "cannot start weston: " << std::strerror(error) << " (scripts/test installs it)";
        return;
    }

    const Clock::time_point deadline = after(startSeconds);
    const std::string socketPath = folder + "/" + socketName;
    for (;;) {
        int status = 0;
        if (waitpid(weston, &status, WNOHANG) == weston) {
            weston = -1;
            const std::string reason = lastLine(logPath);
            ADD_FAILURE() << "weston ended as it started: "
                          << (reason.empty() ? lastLine(folder + "/weston.out") : reason);
            return;
        }
        if (access(socketPath.c_str(), F_OK) == 0 && announcesWindows(socketPath, deadline))
            return;
        if (Clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "weston did not answer on its socket within " << startSeconds << " s";
    stop(weston, 5);
}

Weston::~Weston()
{
    stop(xwayland, 10);
    if (control >= 0)
        close(control);
    stop(weston, 10);
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

void Weston::stop(pid_t& process, double timeoutSeconds)
{
    if (process <= 0)
        return;
    kill(process, SIGTERM);
    const Clock::time_point deadline = after(timeoutSeconds);
    while (waitpid(process, nullptr, WNOHANG) != process) {
        if (Clock::now() > deadline) {
            kill(process, SIGKILL);
            waitpid(process, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    process = -1;
}

bool Weston::running()
{
    if (weston <= 0)
        return false;
    int status = 0;
    if (waitpid(weston, &status, WNOHANG) == weston) {
        weston = -1;
        return false;
    }
    return true;
}

std::vector<std::string> Weston::environment() const
{
    std::vector<std::string> result{"WAYLAND_DISPLAY=" + socketName, "XDG_RUNTIME_DIR=" + folder, "WAYLAND_SOCKET"};
    result.push_back(xDisplay.empty() ? "DISPLAY" : "DISPLAY=" + xDisplay);
    return result;
}

std::string Weston::command(const std::string& line, double timeoutSeconds)
{
    if (control < 0) {
        ADD_FAILURE() << "weston was started without its control module";
        return "";
    }
    const std::string text = line + "\n";
    if (send(control, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
        ADD_FAILURE() << "cannot send \"" << line << "\" to weston's module: " << std::strerror(errno);
        return "";
    }
    std::string answer;
    const Clock::time_point deadline = after(timeoutSeconds);
    pollfd ready{control, POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, millisecondsUntil(deadline)) > 0 && read(control, &c, 1) == 1) {
        if (c == '\n')
            return answer;
        answer += c;
    }
    ADD_FAILURE() << "weston's module did not answer \"" << line << "\" within " << timeoutSeconds << " s";
    return "";
}

const std::string& Weston::startXwayland()
{
    if (!xDisplay.empty() || weston <= 0)
        return xDisplay;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return xDisplay;
    }
    // -displayfd: it picks a free display number itself. -noreset: it would
    // reset whenever its last client leaves.
    std::vector<std::string> argv{"Xwayland", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, (folder + "/xwayland.out").c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> variables = withUnset({"WAYLAND_SOCKET", "DISPLAY"},
                                                   {"WAYLAND_DISPLAY=" + socketName, "XDG_RUNTIME_DIR=" + folder});
    const int error = posix_spawnp(&xwayland, "Xwayland", &actions, nullptr, pointers(argv).data(),
                                   pointers(variables).data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (error != 0) {
        xwayland = -1;
        close(fds[0]);
        ADD_FAILURE() << "cannot start Xwayland: " << std::strerror(error) << " (scripts/test installs it)";
        return xDisplay;
    }
    std::string number;
    const Clock::time_point deadline = after(startSeconds);
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, millisecondsUntil(deadline)) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty()) {
        const std::string reason = lastLine(folder + "/xwayland.out");
        ADD_FAILURE() << "Xwayland did not report its display" << (reason.empty() ? "" : ": " + reason);
        stop(xwayland, 5);
    } else {
        xDisplay = ":" + number;
    }
    return xDisplay;
}

std::string Weston::log() const
{
    std::ifstream in(folder + "/weston.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<Placement> Weston::query(const std::string& title)
{
    std::istringstream in(command(title.empty() ? "query" : "query " + title));
    std::string ok;
    Placement p;
    if (in >> ok >> p.x >> p.y >> p.width >> p.height && ok == "ok")
        return p;
    return std::nullopt;
}

}  // namespace talo::test
