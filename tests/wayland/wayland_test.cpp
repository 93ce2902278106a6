// A headless weston of each test's own; the bare Wayland + EGL loop drawing
// on it; the tests' module resizing, moving and closing its window.
#include "process.h"
#include "weston.h"
#include "window_size.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace talo::test {
namespace {

const std::string bare = TALO_BARE_WAYLAND;

// The compositor's environment, and the client size the bare loop draws at: the demo's.
std::vector<std::string> loopEnvironment(const talo::test::Weston& weston)
{
    std::vector<std::string> environment = weston.environment();
    const talo::test::ClientSize client = talo::test::clientSize();
    environment.push_back("TALO_CLIENT_SIZE=" + std::to_string(client.width) + "x" + std::to_string(client.height));
    return environment;
}

// Bounds for hangs, on a loaded machine too.
constexpr double waitSeconds = hangLimitSeconds;

bool waitFor(const std::function<bool()>& done, double seconds = waitSeconds) { return waitUntil(done, seconds); }

TEST(Weston, StartsInAPrivateRuntimeFolderAndEndsWithItsDestructor)
{
    std::string folder;
    {
        Weston weston;
        ASSERT_TRUE(weston.running());
        folder = weston.runtimeFolder();
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(access((folder + "/" + weston.socket()).c_str(), F_OK), 0);
        EXPECT_NE(weston.log().find("headless"), std::string::npos);
        const pid_t pid = weston.pid();
        ASSERT_GT(pid, 0);
    }
    // The destructor has waited for weston and taken its folder away.
    EXPECT_NE(access(folder.c_str(), F_OK), 0);
}

TEST(Weston, TwoAtOnceKeepApart)
{
    Weston first;
    Weston second;
    ASSERT_TRUE(first.running());
    ASSERT_TRUE(second.running());
    EXPECT_NE(first.runtimeFolder(), second.runtimeFolder());
}

TEST(BareWaylandLoop, PresentsFramesOnWeston)
{
    Weston weston;
    ASSERT_TRUE(weston.running());
    // Frameless, and framed by libdecor as the demo is, paced as the layer paces.
    const std::vector<std::string> options[] = {{}, {"--libdecor", "--frame-callbacks"}};
    for (const auto& extra : options) {
        std::vector<std::string> command = {bare, "--frames", "120"};
        command.insert(command.end(), extra.begin(), extra.end());
        SCOPED_TRACE(extra.empty() ? "frameless" : "libdecor");
        const Finished run = runToEnd(command, loopEnvironment(weston), waitSeconds);
        ASSERT_TRUE(run.status) << "the loop did not end";
        EXPECT_EQ(*run.status, 0) << run.errors;
        EXPECT_NE(run.output.find("presented 120"), std::string::npos) << run.output;
        EXPECT_EQ(run.errors, "");
    }
}

TEST(BareWaylandLoop, FramedByLibdecorFollowsTheResizeAndTheClose)
{
    Weston weston({1024, 768, true});
    ASSERT_TRUE(weston.running());
    Process loop({bare, "--libdecor", "--frame-callbacks"}, loopEnvironment(weston));
    ASSERT_TRUE(waitFor([&] { return weston.query().has_value(); })) << "the window never showed";

    // The compositor sizes the whole window; the loop draws below the title bar.
    EXPECT_EQ(weston.command("resize 300 200"), "ok");
    EXPECT_TRUE(waitFor([&] { return loop.output().find("configure 300 ") != std::string::npos; })) << loop.output();

    EXPECT_EQ(weston.command("close"), "ok");
    const std::optional<int> status = loop.wait(waitSeconds);
    ASSERT_TRUE(status) << "the loop did not end when closed";
    EXPECT_EQ(*status, 0) << loop.errors();
    EXPECT_NE(loop.output().find("close\n"), std::string::npos);
}

TEST(BareWaylandLoop, FailsWithOneLineWithoutACompositor)
{
    Weston weston;
    ASSERT_TRUE(weston.running());
    std::vector<std::string> environment = loopEnvironment(weston);
    environment.push_back("WAYLAND_DISPLAY=no-such-socket");
    const Finished run = runToEnd({bare}, environment, waitSeconds);
    ASSERT_TRUE(run.status);
    EXPECT_EQ(*run.status, 1);
    EXPECT_EQ(run.errors.rfind("frame_rate_bare_wayland: cannot connect to a Wayland compositor", 0), 0u) << run.errors;
    EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
}

TEST(BareWaylandLoop, EndsWithOneLineWhenTheCompositorGoes)
{
    Weston weston({1024, 768, true});
    ASSERT_TRUE(weston.running());
    Process loop({bare}, loopEnvironment(weston));
    ASSERT_TRUE(waitFor([&] { return weston.query().has_value(); })) << "the window never showed";
    kill(weston.pid(), SIGKILL);
    const std::optional<int> status = loop.wait(waitSeconds);
    ASSERT_TRUE(status) << "the loop kept running without its compositor";
    EXPECT_EQ(*status, 1);
    EXPECT_NE(loop.errors().find("frame_rate_bare_wayland: lost the compositor"), std::string::npos) << loop.errors();
}

TEST(WestonControl, ResizesMovesAndClosesTheWindow)
{
    Weston weston({1024, 768, true});
    ASSERT_TRUE(weston.running());
    Process loop({bare}, loopEnvironment(weston));
    std::optional<Placement> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = weston.query()).has_value(); })) << "the window never showed";
    const ClientSize client = clientSize();
    EXPECT_EQ(shown->width, client.width);
    EXPECT_EQ(shown->height, client.height);

    EXPECT_EQ(weston.command("resize 300 200"), "ok");
    EXPECT_TRUE(waitFor([&] { return loop.output().find("configure 300 200\n") != std::string::npos; }))
        << loop.output();
    EXPECT_TRUE(waitFor([&] {
        const auto now = weston.query();
        return now && now->width == 300 && now->height == 200;
    })) << "the window did not take the size";

    EXPECT_EQ(weston.command("move 100 120 frame_rate_bare_wayland"), "ok");
    const std::optional<Placement> moved = weston.query();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->x, 100);
    EXPECT_EQ(moved->y, 120);

    EXPECT_EQ(weston.command("close"), "ok");
    const std::optional<int> status = loop.wait(waitSeconds);
    ASSERT_TRUE(status) << "the loop did not end when closed";
    EXPECT_EQ(*status, 0) << loop.errors();
    EXPECT_NE(loop.output().find("close\n"), std::string::npos);
    EXPECT_TRUE(waitFor([&] { return weston.command("query") == "error no window"; }));
}

TEST(WestonControl, RefusesWhatItCannotDo)
{
    Weston weston({1024, 768, true});
    ASSERT_TRUE(weston.running());
    const struct {
        const char* command;
        const char* answer;
    } cases[] = {
        {"query", "error no window"},
        {"close", "error no window"},
        {"resize 10 10 Some Title", "error no window titled Some Title"},
        {"resize 10", "error resize needs two numbers"},
        {"move", "error move needs two numbers"},
        {"jump 1 2", "error unknown command jump"},
        {"", "error empty command"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(weston.command(c.command), c.answer) << c.command;

    Process first({bare}, loopEnvironment(weston));
    Process second({bare}, loopEnvironment(weston));
    ASSERT_TRUE(waitFor([&] { return weston.command("query").rfind("error 2 windows", 0) == 0; }));
    EXPECT_EQ(weston.command("resize 0 10 frame_rate_bare_wayland"), "error 2 windows");
}

TEST(Weston, RunsAnXwaylandForXClients)
{
    Weston weston;
    ASSERT_TRUE(weston.running());
    const std::string display = weston.startXwayland();
    ASSERT_FALSE(display.empty());
    const Finished info = runToEnd({"/usr/bin/env", "xdpyinfo"}, weston.environment(), waitSeconds);
    ASSERT_TRUE(info.status);
    EXPECT_EQ(*info.status, 0) << info.errors;
    EXPECT_NE(info.output.find("name of display:    " + display), std::string::npos) << info.output;
}

}  // namespace
}  // namespace talo::test
