// Our layer against a Windows-compatible runtime on bad arguments: talo_probe
// built through winport and the same program built for Windows, run under
// Wine, must answer every case alike, result and error code, apart from the
// differences listed below (docs/winport.md gives the same list).
#include <gtest/gtest.h>

#include "process.h"
#include "wine.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Answers {
    std::map<std::string, std::string> results;  // case -> "result error"
    std::vector<std::string> problems;           // unreadable or repeated lines, a bad end
};

// Cases (separated by spaces) where the two answer differently, with what
// each answers and why. The layer follows Wine unless Windows 10 is
// documented or measured to differ, or Wine fails to fail.
struct KnownDifference {
    const char* cases;
    const char* underWine;
    const char* throughLayer;
    const char* reason;
};

const KnownDifference knownDifferences[] = {
    {"AdjustWindowRectEx-overlapped", "1:4/23/4/4 unchanged", "1:8/31/8/8 unchanged",
     "Wine without a window manager draws a 4-pixel frame and a 23-pixel caption; Windows 10 at 96 DPI 8 and 31"},
    {"AdjustWindowRectEx-overlapped-menu", "1:4/42/4/4 unchanged", "1:8/51/8/8 unchanged",
     "the same frame, and the 20-pixel menu bar of Windows 10 where Wine has 19"},
    {"CreateWindowExW-class-null CreateWindowExW-class-unknown CreateWindowExW-class-unknown-atom "
     "CreateWindowExW-instance-forged",
     "null 1411", "null 1407", "Wine reports ERROR_CLASS_DOES_NOT_EXIST, Windows ERROR_CANNOT_FIND_WND_CLASS"},
    {"DestroyWindow-null DestroyWindow-stale DestroyWindow-dc DestroyWindow-forged DestroyWindow-huge", "0 5", "0 1400",
     "Wine answers a handle it cannot find with ERROR_ACCESS_DENIED, as for another process's window; Windows "
     "documents ERROR_INVALID_WINDOW_HANDLE for a handle that is no window"},
    {"UpdateWindow-stale UpdateWindow-dc UpdateWindow-forged UpdateWindow-huge", "1 1400", "0 1400",
     "Wine reports success while it sets ERROR_INVALID_WINDOW_HANDLE; a handle that is no window fails the call"},
    {"CreateWindowExW-instance-null CreateWindowExW-owner-live CreateWindowExW-owner-live-popup PeekMessageW-thread "
     "PeekMessageW-flags-garbage PeekMessageW-filter-null PeekMessageW-drain",
     "", "",
     "Wine leaves ERROR_INVALID_WINDOW_HANDLE behind on these successes; a successful call's error code means "
     "nothing, and the layer leaves it alone"},
    {"DefWindowProcW-other-thread-syscommand-close", "", "",
     "Wine's send to the window's thread sets the error code to 0 on its way; a success's error code means nothing, "
     "and the layer leaves it alone"},
    {"GetDC-null", "handle 1400", "null 1400",
     "GetDC(NULL) is the screen's DC on Windows; nothing of ours draws on the screen, so the layer refuses it"},
    {"GetStockObject-6", "handle unchanged", "null unchanged", "the layer has the stock brushes only, no pens"},
    {"LoadCursorW-ibeam", "handle unchanged", "null 1813", "the layer has the system arrow only"},
    {"RegisterClassExW-proc-null", "1 unchanged", "0 87",
     "Wine registers a class without a window procedure, whose windows could get no message; the layer refuses it"},
    {"PostMessageW-10001", "10001 unchanged", "10000 1816",
     "Windows documents a quota of 10,000 posted messages per queue, which Wine lacks"},
    {"SetWindowLongPtrW-style-visible-after", "0x14cf0000/2 unchanged", "0x4cf0000/2 unchanged",
     "Wine sets WS_VISIBLE in the style of a window it does not show; the layer's WS_VISIBLE, WS_MINIMIZE and "
     "WS_MAXIMIZE are the window's state, which ShowWindow and the window system change"},
    {"SetWindowLongPtrW-style-minimize-maximize-after", "0x25cf0000/2 unchanged", "0x4cf0000/2 unchanged",
     "the same: a style change neither minimises nor maximises the window"},
    {"PeekMessageW-after-broadcast PeekMessageW-after-minus-1", "0/0 unchanged", "1/1 unchanged",
     "Wine answers TRUE but posts to none of the process's windows; Windows documents that HWND_BROADCAST posts "
     "to every top-level window"},
    {"wglMakeCurrent-both-null", "0 6", "1 unchanged",
     "Wine fails on a thread that never had a current context; Windows documents that a NULL context makes none "
     "current and that the DC is then ignored"},
};

// Where a case's answers differ, or nullptr. An empty answer stands for the
// result alone: the error codes may differ, the results may not.
const KnownDifference* knownDifferenceFor(const std::string& name)
{
    for (const KnownDifference& difference : knownDifferences) {
        std::istringstream cases(difference.cases);
        for (std::string listed; cases >> listed;)
            if (listed == name)
                return &difference;
    }
    return nullptr;
}

// How long one run may take: many times what the run under Wine takes,
// Wine's first start in a prefix included, and both within ctest's timeout.
constexpr double runLimitSeconds = 25;

Answers runProbe(const std::vector<std::string>& command, const std::string& display)
{
    Answers answers;
    const talo::test::Finished run = talo::test::runToEnd(command, {"DISPLAY=" + display}, runLimitSeconds);
    if (!run.status)
        answers.problems.push_back("did not end within " + std::to_string(int(runLimitSeconds)) + " s");
    else if (*run.status != 0)
        answers.problems.push_back("exit status " + std::to_string(*run.status) + ": " + run.errors);
    std::string output = run.output;
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name, result, error, extra;
        if (!(words >> name >> result >> error) || (words >> extra)) {
            answers.problems.push_back("unreadable: " + line);
        } else if (!answers.results.emplace(name, result + " " + error).second) {
            answers.problems.push_back("twice: " + name);
        }
    }
    return answers;
}

std::string resultOf(const std::string& answer) { return answer.substr(0, answer.find(' ')); }

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST(ProbeConformance, LayerAnswersBadArgumentsAsWineDoesApartFromTheListedDifferences)
{
    if (talo::test::windowsBuildDir().empty()) {
        GTEST_SKIP() << "TALO_WINDOWS_BUILD names no Windows build tree (scripts/test sets it)";
    }
    const talo::test::XServer server({});
    ASSERT_FALSE(server.display().empty());
    const Answers layer = runProbe({TALO_PROBE}, server.display());
    const Answers wine = runProbe(talo::test::underWine("tests/probe/talo_probe.exe"), server.display());
    EXPECT_EQ(joined(layer.problems), "");
    EXPECT_EQ(joined(wine.problems), "");
    EXPECT_GT(layer.results.size(), 100u) << "the probe stopped early";

    std::set<std::string> names;
    for (const auto& answer : layer.results)
        names.insert(answer.first);
    for (const auto& answer : wine.results)
        names.insert(answer.first);
    for (const KnownDifference& difference : knownDifferences) {
        std::istringstream cases(difference.cases);
        for (std::string listed; cases >> listed;)
            EXPECT_TRUE(names.count(listed)) << "no case " << listed << " in either run";
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto layerAnswer = layer.results.find(name);
        const auto wineAnswer = wine.results.find(name);
        ASSERT_NE(layerAnswer, layer.results.end()) << "answered only under Wine";
        ASSERT_NE(wineAnswer, wine.results.end()) << "answered only through our layer";
        const KnownDifference* difference = knownDifferenceFor(name);
        if (!difference) {
            EXPECT_EQ(layerAnswer->second, wineAnswer->second);
            continue;
        }
        SCOPED_TRACE(difference->reason);
        if (*difference->underWine) {
            EXPECT_EQ(wineAnswer->second, difference->underWine);
            EXPECT_EQ(layerAnswer->second, difference->throughLayer);
        } else {
            EXPECT_EQ(resultOf(layerAnswer->second), resultOf(wineAnswer->second));
            EXPECT_NE(layerAnswer->second, wineAnswer->second) << "no longer a difference";
        }
    }
}

}  // namespace
