#include "process.h"

#include "temp_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace talo::test {
namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<int> decode(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

}  // namespace

bool waitUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& settings)
{
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry)
        merged.emplace_back(*entry);
    for (const std::string& setting : settings) {
        const std::string prefix = setting.substr(0, setting.find('=')) + "=";
        merged.erase(std::remove_if(merged.begin(), merged.end(),
                                    [&](const std::string& entry) {
                                        return entry.compare(0, prefix.size(), prefix) == 0;
                                    }),
                     merged.end());
        if (setting.find('=') != std::string::npos)
            merged.push_back(setting);
    }
    return merged;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment)
    : outPath(createTempFile("out")), errPath(createTempFile("err"))
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = mergedEnvironment(environment);
    const int error = posix_spawn(&child, arguments[0].c_str(), &actions, nullptr, pointers(arguments).data(),
                                  pointers(variables).data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(error);
        child = -1;
        status = -1;
    }
}

Process::~Process()
{
    if (!status && child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
}

std::optional<int> Process::wait(double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!status) {
        int waitStatus = 0;
        if (waitpid(child, &waitStatus, WNOHANG) == child) {
            status = decode(waitStatus);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return status;
}

std::string Process::output() const { return readFile(outPath); }
std::string Process::errors() const { return readFile(errPath); }

Finished runToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  double timeoutSeconds)
{
    Process process(argv, environment);
    const std::optional<int> status = process.wait(timeoutSeconds);
    return {status, process.output(), process.errors()};
}

XServer::XServer(const std::vector<std::string>& extraArguments)
{
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    // -displayfd picks a free display number and writes it to the pipe, so
    // servers of parallel tests never collide. -noreset: by default the server
    // resets whenever its last client leaves, and resets the connections
    // that arrive meanwhile.
    std::vector<std::string> argv{"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset"};
    // The screen of the scripts' Xvfb (scripts/lib/common.sh), else Xvfb's own default.
    const char* screen = std::getenv("TALO_XVFB_SCREEN");
    if (screen && *screen)
        argv.insert(argv.end(), {"-screen", "0", screen});
    argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> variables = mergedEnvironment({});
    const int error = posix_spawnp(&server, "Xvfb", &actions, nullptr, pointers(argv).data(),
                                   pointers(variables).data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (error != 0) {
        ADD_FAILURE() << "cannot start Xvfb: " << std::strerror(error);
        close(fds[0]);
        server = -1;
        return;
    }
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c;
    while (poll(&ready, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        ADD_FAILURE() << "Xvfb did not report its display";
    else
        name = ":" + number;
}

// A busy machine's Xvfb has been seen to let one SIGTERM pass and end on the
// next: the signal is sent again until it ends, and SIGKILL ends a server
// that never does, instead of waiting for ever.
XServer::~XServer()
{
    if (server <= 0)
        return;
    for (int tries = 0; tries < 100; ++tries) {
        kill(server, SIGTERM);
        for (int polls = 0; polls < 50; ++polls) {
            if (waitpid(server, nullptr, WNOHANG) != 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ADD_FAILURE() << "Xvfb " << name << " did not end on SIGTERM within 10 s";
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
}

}  // namespace talo::test
