// Our layer against a Windows-compatible runtime: talo_trace built through
// winport and the same program built for Windows, run under Wine on the same
// X server, must receive the same messages in every phase and get the same
// results and error codes, apart from the differences listed below.
#include <gtest/gtest.h>

#include "process.h"
#include "wine.h"
#include "xwin_client.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Trace {
    std::map<std::string, std::vector<std::string>> messages;  // phase -> "proc 0x0005 WM_SIZE 0 ..."
    std::map<std::string, std::string> calls;                  // "phase what" -> "result [error]"
    std::vector<std::string> problems;                         // timeouts, unreadable lines, bad exit
    std::set<std::string> phases;                              // every phase that printed a line
};

// Where the two disagree, with what each prints and why; our layer sides
// with Windows 10.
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

void parseLine(const std::string& line, Trace& trace)
{
    std::istringstream words(line);
    std::string phase, kind;
    words >> phase >> kind;
    std::string rest;
    std::getline(words >> std::ws, rest);
    trace.phases.insert(phase);
    if (kind == "proc" || kind == "peek") {
        trace.messages[phase].push_back(kind + " " + rest);
    } else if (kind == "call") {
        const std::size_t space = rest.find(' ');
        trace.calls[phase + " " + rest.substr(0, space)] = space == std::string::npos ? "" : rest.substr(space + 1);
    } else if (kind != "wait") {
        trace.problems.push_back(line);
    }
}

// How long one run may take, from its start to its end: many times what
// Wine's first start in a prefix takes on a loaded machine, and both runs
// within ctest's timeout.
constexpr std::chrono::seconds runLimit(2 * talo::test::hangLimitSeconds);

// Runs the program on the display given, closes its window (the one xwin
// find's options owner name, or else the started process's) as a window
// manager would once it says it waits for that, and reads what it printed.
Trace runTrace(const std::vector<std::string>& command, const std::string& display, std::vector<std::string> owner = {})
{
    Trace trace;
    talo::test::Process program(command, {"DISPLAY=" + display});
    const std::string limit = std::to_string(runLimit.count()) + " s";
    const auto giveUp = std::chrono::steady_clock::now() + runLimit;
    while (program.output().find("wmclose wait") == std::string::npos && !program.wait(0.01)) {
        if (std::chrono::steady_clock::now() > giveUp) {
            trace.problems.push_back("did not wait to be closed within " + limit);
            return trace;
        }
    }
    if (owner.empty()) {
        owner = {"--pid", std::to_string(program.pid())};
    }
    std::vector<std::string> find{"find", "--title", "TALOTrace", "--timeout",
                                  std::to_string(talo::test::hangLimitSeconds)};
    find.insert(find.end(), owner.begin(), owner.end());
    const std::string window = talo::test::xwin(find, {"DISPLAY=" + display});
    if (!window.empty()) {
        talo::test::xwin({"close", window}, {"DISPLAY=" + display});
    }
    const std::chrono::duration<double> left = giveUp - std::chrono::steady_clock::now();
    const std::optional<int> status = program.wait(std::max(left.count(), 1.0));
    if (!status) {
        trace.problems.push_back("did not end within " + limit + " of its start");
    } else if (*status != 0) {
        trace.problems.push_back("exit status " + std::to_string(*status));
    }
    std::string output = program.output();
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        parseLine(line, trace);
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
    if (talo::test::windowsBuildDir().empty()) {
        GTEST_SKIP() << "TALO_WINDOWS_BUILD names no Windows build tree (scripts/test sets it)";
    }
    // A server of its own: the windows of tests beside it would activate,
    // cover and expose the traced windows, adding messages to the traces.
    const talo::test::XServer server({});
    ASSERT_FALSE(server.display().empty());
    const Trace layer = runTrace({TALO_TRACE}, server.display());
    const std::string program = "tests/trace/talo_trace.exe";
    const Trace wine = runTrace(talo::test::underWine(program), server.display(), talo::test::wineWindowOwner(program));
    EXPECT_EQ(joined(layer.problems), "");
    EXPECT_EQ(joined(wine.problems), "");

    // Wine sends more than our layer does (IME, icons, palettes); compare
    // only the messages our layer emits at all.
    std::set<std::string> emitted;
    for (const auto& phase : layer.messages) {
        for (const std::string& message : phase.second) {
            emitted.insert(codeOf(message));
        }
    }
    for (const char* phase : phases) {
        SCOPED_TRACE(std::string("phase ") + phase);
        EXPECT_TRUE(layer.phases.count(phase)) << "our layer's trace never got here";
        EXPECT_TRUE(wine.phases.count(phase)) << "the trace under Wine never got here";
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
    for (const KnownDifference& difference : knownDifferences) {
        EXPECT_TRUE(calls.count(difference.call)) << "no call " << difference.call << " in either trace";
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
