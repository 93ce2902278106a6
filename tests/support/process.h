// Child processes for the tests: programs under test and X servers of their own.
#pragma once

#include <sys/types.h>

#include <optional>
#include <functional>
#include <string>
#include <vector>

namespace talo::test {

// Seconds a test waits for what only a hang keeps from coming (a window, a
// program's end, a server's answer): a bound for hangs, generous for a
// loaded or small machine, never for speed.
constexpr int hangLimitSeconds = 60;

// A program started in the background, its stdout and stderr going to files.
// The destructor kills it if it is still running.
// Polls done() every 10 ms until it holds; false after `seconds` without.
bool waitUntil(const std::function<bool()>& done, double seconds);

// The parent's environment with the settings applied: NAME=value sets,
// a bare NAME unsets.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& settings);
// The strings as exec and spawn take them, ending with nullptr; they point
// into `strings`.
std::vector<char*> pointers(std::vector<std::string>& strings);

class Process {
public:
    // environment: "NAME=value" sets a variable for the child, "NAME" unsets it.
    explicit Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return child; }

    // The exit status once the process has ended within the time, nothing
    // if it has not (it keeps running), -1 when a signal ended it.
    std::optional<int> wait(double timeoutSeconds);

    std::string output() const;
    std::string errors() const;

private:
    pid_t child = -1;
    std::optional<int> status;
    std::string outPath;
    std::string errPath;
};

struct Finished {
    std::optional<int> status;  // nothing: killed after the timeout
    std::string output;
    std::string errors;
};

// Runs a program to its end, killing it after the timeout.
Finished runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
                  double timeoutSeconds = 30);

// An Xvfb of our own on a display number it picks itself, with the screen
// TALO_XVFB_SCREEN names, as the scripts' Xvfb has; stopped by the destructor.
// extraArguments such as {"-extension", "GLX"}.
class XServer {
public:
    explicit XServer(const std::vector<std::string>& extraArguments);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return name; }

private:
    pid_t server = -1;
    std::string name;
};

}  // namespace talo::test
