// The demo through the layer's Wayland backend on a weston of each test's
// own: its captured frames and the compositor's picture of its window, the
// frame libdecor draws (or the line saying there is none), resizing and
// closing it as a user would, and the compositor going away or not being
// there.
#include "picture_checks.h"
#include "process.h"
#include "temp_files.h"
#include "weston.h"
#include "window_size.h"
#include "xwin_client.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace talo::test {
namespace {

// Bounds for hangs, on a loaded machine too.
constexpr double waitSeconds = hangLimitSeconds;

bool waitFor(const std::function<bool()>& done, double seconds = waitSeconds) { return waitUntil(done, seconds); }

// The whole output as weston-screenshooter takes it (weston --debug).
image::Image screenshot(Weston& weston)
{
    const std::string folder = tempPath("screenshot");
    mkdir(folder.c_str(), 0700);
    const Finished shot = runToEnd({"/bin/sh", "-c", "cd \"$0\" && exec weston-screenshooter", folder},
                                   weston.environment(), waitSeconds);
    EXPECT_EQ(shot.status, 0) << shot.errors;
    image::Image image;
    if (DIR* listing = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
                std::string error;
                EXPECT_TRUE(image::readPng(folder + "/" + name, image, &error)) << error;
                std::remove((folder + "/" + name).c_str());
            }
        }
        closedir(listing);
    }
    rmdir(folder.c_str());
    EXPECT_GT(image.width, 0) << "weston-screenshooter wrote no picture";
    return image;
}

image::Image crop(const image::Image& from, int x, int y, int width, int height)
{
    image::Image part;
    part.width = width;
    part.height = height;
    part.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            for (int c = 0; c < 4; ++c)
                part.rgba[(static_cast<std::size_t>(row) * width + column) * 4 + c] =
                    from.rgba[(static_cast<std::size_t>(y + row) * from.width + x + column) * 4 + c];
    return part;
}

// Whether the picture is one of the demo's frames, else what the closest
// misses. The demo sets its projection once, for the first client size: a
// new size changes the viewport alone.
testing::AssertionResult showsAFrame(const image::Image& picture)
{
    const ClientSize first = clientSize();
    FrameSequence frames;
    std::vector<std::string> closest;
    for (int n = 0; n < 100000; ++n) {
        const std::vector<std::string> mismatches = sceneMismatches(picture, frames.next(), first.width, first.height);
        if (mismatches.empty())
            return testing::AssertionSuccess();
        if (closest.empty() || mismatches.size() < closest.size())
            closest = mismatches;
    }
    testing::AssertionResult failure = testing::AssertionFailure() << "no frame of the demo; the closest misses";
    for (const std::string& line : closest)
        failure << "\n  " << line;
    return failure;
}

std::vector<std::string> onWeston(Weston& weston, std::vector<std::string> more = {})
{
    std::vector<std::string> environment = weston.environment();
    environment.emplace_back("DISPLAY");
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
}

TEST(DemoOnWayland, CapturedFramesShowTheSkinnedScene)
{
    Weston weston;
    ASSERT_TRUE(weston.running());
    const std::string folder = tempPath("wayland-frames");
    mkdir(folder.c_str(), 0755);
    const Finished run = runToEnd({TALO_DEMO},
                                  onWeston(weston, {"TALO_CAPTURE_DIR=" + folder, "TALO_CAPTURE_STEP=100",
                                                    "TALO_CAPTURE_COUNT=4", "TALO_CAPTURE_EXIT=1"}),
                                  waitSeconds * 2);
    ASSERT_TRUE(run.status) << "the program did not close itself after its last capture";
    EXPECT_EQ(*run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    for (const int n : {0, 100, 200, 300}) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.png", n);
        image::Image frame;
        std::string error;
        ASSERT_TRUE(image::readPng(folder + name, frame, &error)) << error;
        std::remove((folder + name).c_str());
        EXPECT_EQ(frame.width, clientSize().width);
        EXPECT_EQ(frame.height, clientSize().height);
        for (const std::string& mismatch : sceneMismatches(frame, sceneOfFrame(n)))
            ADD_FAILURE() << mismatch;
    }
    rmdir(folder.c_str());
}

// weston 10 offers no server-side decorations: libdecor draws a title bar
// above the client area, which alone is the surface's.
TEST(DemoOnWayland, TheCompositorShowsTheSceneUnderATitleBarAndResizesAndClosesIt)
{
    Weston weston({1024, 768, true, true});
    ASSERT_TRUE(weston.running());
    Process demo({TALO_DEMO}, onWeston(weston));
    std::optional<Placement> shown;
    ASSERT_TRUE(waitFor([&] { return (shown = weston.query()).has_value(); })) << demo.errors();
    const ClientSize client = clientSize();
    EXPECT_EQ(shown->width, client.width);
    const int bar = shown->height - client.height;
    EXPECT_GT(bar, 0) << "no title bar above the client area";

    const auto showsTheScene = [&](const Placement& at, int width, int height) {
        image::Image picture;
        // The first frames may still be on their way to the screen.
        waitFor([&] {
            const image::Image whole = screenshot(weston);
            if (whole.width < at.x + width || whole.height < at.y + at.height)
                return false;
            picture = crop(whole, at.x, at.y + at.height - height, width, height);
            return sameColour(picture, 2, 2, background, 1);
        });
        EXPECT_TRUE(showsAFrame(picture)) << "the client area of " << width << " x " << height;
        return picture;
    };
    showsTheScene(*shown, client.width, client.height);
    // The bar: not the background, and darker than the scene's background.
    const image::Image whole = screenshot(weston);
    if (bar > 0 && whole.width > 0) {
        const image::Image title = crop(whole, shown->x, shown->y, client.width, bar);
        EXPECT_FALSE(sameColour(title, client.width / 4, bar / 2, background, 8)) << "the bar is the client area's";
    }

    EXPECT_EQ(weston.command("resize 300 200"), "ok");
    std::optional<Placement> resized;
    EXPECT_TRUE(waitFor([&] {
        resized = weston.query();
        return resized && resized->width == 300 && resized->height == 200;
    })) << "the window did not take the size";
    if (resized)
        showsTheScene(*resized, 300, 200 - bar);

    EXPECT_EQ(weston.command("close"), "ok");
    const std::optional<int> status = demo.wait(waitSeconds);
    ASSERT_TRUE(status) << "the program did not end when closed";
    EXPECT_EQ(*status, 0) << demo.errors();
    EXPECT_EQ(demo.errors(), "");
}

// Where libdecor has no plugin it would draw no frame: the window has none,
// the layer's one line says so, and libdecor's own lines never come.
TEST(DemoOnWayland, SaysInOneLineThatTheWindowHasNoTitleBarWhereLibdecorHasNoPlugin)
{
    Weston weston({1024, 768, true});
    ASSERT_TRUE(weston.running());
    const std::string empty = tempPath("no-plugins");
    mkdir(empty.c_str(), 0755);
    for (const std::string& folder : {empty, empty + "/missing"}) {
        SCOPED_TRACE(folder);
        Process demo({TALO_DEMO}, onWeston(weston, {"LIBDECOR_PLUGIN_DIR=" + folder}));
        std::optional<Placement> shown;
        ASSERT_TRUE(waitFor([&] { return (shown = weston.query()).has_value(); })) << demo.errors();
        EXPECT_EQ(shown->height, clientSize().height) << "a title bar above the client area";
        EXPECT_EQ(weston.command("close"), "ok");
        const std::optional<int> status = demo.wait(waitSeconds);
        ASSERT_TRUE(status) << "the program did not end when closed";
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(demo.errors(), "winport: Wayland compositor " + weston.socket() +
                                     " draws no window frames and libdecor has no plugin in " + folder +
                                     ": windows have no title bar\n");
    }
    rmdir(empty.c_str());
}

// A fast drag's storm of configures, faster than the demo presents: it keeps
// up with the compositor, which would otherwise drop it, and ends as closed.
TEST(DemoOnWayland, KeepsUpWithAStormOfResizes)
{
    Weston weston({1024, 768, true});
    ASSERT_TRUE(weston.running());
    Process demo({TALO_DEMO}, onWeston(weston));
    ASSERT_TRUE(waitFor([&] { return weston.query().has_value(); })) << demo.errors();
    constexpr int perSecond = 500;
    constexpr int seconds = 25;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < perSecond * seconds; ++i) {
        std::this_thread::sleep_until(start + std::chrono::microseconds(i * 1000000LL / perSecond));
        const std::string answer = weston.command("resize " + std::to_string(i % 2 ? 1000 : 300) + " " +
                                                  std::to_string(i % 2 ? 740 : 200));
        ASSERT_EQ(answer, "ok") << "resize " << i << " of " << perSecond * seconds << ": " << demo.errors()
                                << weston.log();
    }
    EXPECT_EQ(weston.command("close"), "ok");
    const std::optional<int> status = demo.wait(waitSeconds);
    ASSERT_TRUE(status) << "the program did not end when closed";
    EXPECT_EQ(*status, 0) << demo.errors();
    EXPECT_EQ(demo.errors(), "");
}

TEST(DemoOnWayland, EndsWithOneLineWhenTheCompositorGoes)
{
    Weston weston({1024, 768, true});
    ASSERT_TRUE(weston.running());
    Process demo({TALO_DEMO}, onWeston(weston));
    ASSERT_TRUE(waitFor([&] { return weston.query().has_value(); })) << demo.errors();
    kill(weston.pid(), SIGKILL);
    const std::optional<int> status = demo.wait(waitSeconds);
    ASSERT_TRUE(status) << "the program kept running without its compositor";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(demo.errors(), "winport: lost the connection to the Wayland compositor " + weston.socket() + "\n");
}

// A compositor that takes the connection and never answers, as a stopped or
// hung one does: after the connect's bound, X11 where Wayland was only the
// first choice, one line where it was asked for.
TEST(DemoOnWayland, ACompositorThatNeverAnswersIsLeftForX11OrToldInOneLine)
{
    const std::string folder = tempPath("silent-runtime");
    mkdir(folder.c_str(), 0700);
    const std::string silentName = "wayland-silent";
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = folder + "/" + silentName;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    const XServer x({});
    ASSERT_FALSE(x.display().empty());
    Weston stopped;
    ASSERT_TRUE(stopped.running());
    kill(stopped.pid(), SIGSTOP);
    const std::string captures = tempPath("silent-frames");
    mkdir(captures.c_str(), 0755);

    const struct {
        const char* name;
        std::string runtime;
        std::string socket;
    } silent[] = {{"a socket that never accepts", folder, silentName},
                  {"a stopped weston", stopped.runtimeFolder(), stopped.socket()}};
    for (const auto& compositor : silent) {
        SCOPED_TRACE(compositor.name);
        const std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + compositor.runtime,
                                                      "WAYLAND_DISPLAY=" + compositor.socket, "DISPLAY=" + x.display()};
        std::vector<std::string> asked = environment;
        asked.emplace_back("WINPORT_BACKEND=wayland");
        const Finished refused = runToEnd({TALO_DEMO}, asked, waitSeconds);
        EXPECT_EQ(refused.status, 1) << "the connect is not bounded";
        EXPECT_EQ(refused.errors, "winport: no window system: Wayland compositor " + compositor.socket +
                                      " did not answer within 5 s\n");

        std::vector<std::string> automatic = environment;
        automatic.insert(automatic.end(), {"WINPORT_BACKEND", "TALO_CAPTURE_DIR=" + captures, "TALO_CAPTURE_EXIT=1"});
        const Finished onX11 = runToEnd({TALO_DEMO}, automatic, waitSeconds);
        EXPECT_EQ(onX11.status, 0) << "no run on X11: " << onX11.errors;
        EXPECT_EQ(onX11.errors, "");
        EXPECT_EQ(std::remove((captures + "/frame-000000.png").c_str()), 0) << "no frame drawn on X11";
    }
    kill(stopped.pid(), SIGCONT);
    rmdir(captures.c_str());
    close(listener);
    unlink(path.c_str());
    rmdir(folder.c_str());
}

// Which window system the program takes, and the one line when it has none.
TEST(DemoOnWayland, TakesWaylandFirstAndX11WhenTold)
{
    Weston weston({1024, 768, true});
    ASSERT_TRUE(weston.running());
    const struct {
        const char* name;
        std::vector<std::string> environment;
        std::string line;
    } refusals[] = {
        {"Wayland asked for, no compositor",
         {"WINPORT_BACKEND=wayland", "WAYLAND_DISPLAY=no-such-compositor"},
         "winport: no window system: cannot connect to Wayland compositor no-such-compositor\n"},
        {"Wayland asked for, WAYLAND_DISPLAY unset",
         {"WINPORT_BACKEND=wayland", "WAYLAND_DISPLAY"},
         "winport: no window system: WAYLAND_DISPLAY is not set\n"},
        {"X11 asked for beside a compositor",
         {"WINPORT_BACKEND=x11"},
         "winport: no window system: cannot open X display (DISPLAY is not set)\n"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const Finished run = runToEnd({TALO_DEMO}, onWeston(weston, c.environment), waitSeconds);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.line);
    }

    // With both, the native window; X11 (XWayland's) when told.
    const std::string xDisplay = weston.startXwayland();
    ASSERT_FALSE(xDisplay.empty());
    for (const char* backend : {"", "x11"}) {
        SCOPED_TRACE(*backend ? backend : "automatic");
        std::vector<std::string> environment = weston.environment();
        environment.push_back(std::string("WINPORT_BACKEND=") + backend);
        Process demo({TALO_DEMO}, environment);
        if (!*backend) {
            EXPECT_TRUE(waitFor([&] { return weston.query().has_value(); })) << demo.errors();
        }
        const Finished found = runToEnd(xwinCommand({"find", "--title", "TALOWinApp", "--pid",
                                                     std::to_string(demo.pid()), "--timeout",
                                                     *backend ? std::to_string(hangLimitSeconds) : "1"}),
                                        {"DISPLAY=" + xDisplay}, waitSeconds);
        EXPECT_EQ(found.status == 0, *backend != 0) << "an X window on XWayland: " << found.output;
    }
}

}  // namespace
}  // namespace talo::test
