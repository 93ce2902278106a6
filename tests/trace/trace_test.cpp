// Our layer against a Windows-compatible runtime: talo_trace built through
// winport and the same program built for Windows, run under Wine on the same
// X server, must receive the same messages in every phase and get the same
// results and error codes, apart from the differences listed below.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Trace {
    std::map<std::string, std::vector<std::string>> messages;  // phase -> "proc 0x0005 WM_SIZE 0 ..."
    std::map<std::string, std::string> calls;                  // "phase what" -> "result [error]"
    std::vector<std::string> problems;                         // timeouts, unreadable lines, bad exit
};

// The runtimes disagree here, and our layer sides with Windows 10.
struct KnownDifference {
    const char* call;
    const char* underWine;
    const char* throughLayer;
    const char* reason;
};

const KnownDifference knownDifferences[] = {
    {"opengl client", "632 453", "624 441",
        "Wine without a window manager draws a 4-pixel frame and a 23-pixel caption; Windows 10 at 96 DPI "
        "8 and 31, so an outer 640 x 480 leaves 624 x 441"},
    {"opengl frame", "4 23 4 4", "8 31 8 8", "the same frame metrics, from AdjustWindowRectEx"},
    {"calls CreateWindowExW-unknown-class", "0 1411", "0 1407",
        "Wine reports ERROR_CLASS_DOES_NOT_EXIST, Windows ERROR_CANNOT_FIND_WND_CLASS"},
};

const char* const phases[] = {
    "create", "show", "update", "opengl", "sendsize", "quit", "postclose", "wmclose", "calls", "destroy", "stale",
};

std::string firstLineOf(const std::string& command)
{
    std::string line;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, pipe)) {
            line = buffer;
        }
        pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

// Closes the trace's window as a window manager would, once it says it waits.
std::string closeWindowOf(pid_t pid)
{
    const std::string window =
        firstLineOf(std::string(TALO_XWIN) + " find --title TALOTrace --pid " + std::to_string(pid) + " --timeout 10");
    if (window.empty()) {
        return "no TALOTrace window of process " + std::to_string(pid);
    }
    if (std::system((std::string(TALO_XWIN) + " close " + window).c_str()) != 0) {
        return "xwin close " + window + " failed";
    }
    return "";
}

void parseLine(const std::string& line, Trace& trace)
{
    std::istringstream words(line);
    std::string phase, kind;
    words >> phase >> kind;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (kind == "proc" || kind == "peek") {
        trace.messages[phase].push_back(kind + " " + rest);
    } else if (kind == "call") {
        const std::size_t space = rest.find(' ');
        trace.calls[phase + " " + rest.substr(0, space)] = space == std::string::npos ? "" : rest.substr(space + 1);
    } else if (kind != "wait") {
        trace.problems.push_back(line);
    }
}

// Starts the program, reads its lines, closes its window when it waits for
// that, and gives up after a minute (Wine's first start in a prefix is slow).
Trace runTrace(const std::vector<std::string>& command)
{
    Trace trace;
    int output[2];
    if (pipe(output) != 0) {
        trace.problems.push_back("pipe failed");
        return trace;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        std::vector<char*> argv;
        for (const std::string& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(output[1]);

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string pending;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        pollfd readable = {output[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, int(left.count())) <= 0) {
            trace.problems.push_back("no end of output within a minute");
            kill(pid, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t count = read(output[0], buffer, sizeof buffer);
        ended = count <= 0;
        pending.append(buffer, count > 0 ? std::size_t(count) : 0);
        for (std::size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            parseLine(line, trace);
            if (line == "wmclose wait") {
                const std::string problem = closeWindowOf(pid);
                if (!problem.empty()) {
                    trace.problems.push_back(problem);
                }
            }
        }
    }
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        trace.problems.push_back("exit status " + std::to_string(status));
    }
    return trace;
}

std::string codeOf(const std::string& message)
{
    std::istringstream words(message);
    std::string kind, code;
    words >> kind >> code;
    return code;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

const KnownDifference* knownDifferenceFor(const std::string& call)
{
    for (const KnownDifference& difference : knownDifferences) {
        if (call == difference.call) {
            return &difference;
        }
    }
    return nullptr;
}

TEST(TraceConformance, LayerMatchesWineMessageForMessageAndCallForCall)
{
    const char* windowsTrace = std::getenv("TALO_WINDOWS_TRACE");
    if (!windowsTrace || !*windowsTrace) {
        GTEST_SKIP() << "TALO_WINDOWS_TRACE names no Windows build of talo_trace (scripts/test sets it)";
    }
    setenv("WINEDEBUG", "-all", 1);
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);

    const Trace layer = runTrace({TALO_TRACE});
    const Trace wine = runTrace({"wine", windowsTrace});
    EXPECT_EQ(joined(layer.problems), "");
    EXPECT_EQ(joined(wine.problems), "");

    // Wine sends more than the notes need (IME, icons, palettes); compare
    // only the messages our layer emits at all.
    std::set<std::string> emitted;
    for (const auto& phase : layer.messages) {
        for (const std::string& message : phase.second) {
            emitted.insert(codeOf(message));
        }
    }
    for (const char* phase : phases) {
        SCOPED_TRACE(std::string("phase ") + phase);
        std::vector<std::string> wineShare;
        const auto wineMessages = wine.messages.find(phase);
        if (wineMessages != wine.messages.end()) {
            for (const std::string& message : wineMessages->second) {
                if (emitted.count(codeOf(message))) {
                    wineShare.push_back(message);
                }
            }
        }
        const auto layerMessages = layer.messages.find(phase);
        EXPECT_EQ(joined(layerMessages == layer.messages.end() ? std::vector<std::string>() : layerMessages->second),
            joined(wineShare));
    }

    std::set<std::string> calls;
    for (const auto& call : layer.calls) {
        calls.insert(call.first);
    }
    for (const auto& call : wine.calls) {
        calls.insert(call.first);
    }
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        const auto layerResult = layer.calls.find(call);
        const auto wineResult = wine.calls.find(call);
        ASSERT_NE(layerResult, layer.calls.end()) << "printed only under Wine";
        ASSERT_NE(wineResult, wine.calls.end()) << "printed only through our layer";
        if (const KnownDifference* difference = knownDifferenceFor(call)) {
            SCOPED_TRACE(difference->reason);
            EXPECT_EQ(wineResult->second, difference->underWine);
            EXPECT_EQ(layerResult->second, difference->throughLayer);
        } else {
            EXPECT_EQ(layerResult->second, wineResult->second);
        }
    }
}

}  // namespace
