// scripts/run: on a machine without a display it draws one whole turn on an
// Xvfb of its own and writes it as a GIF and a PNG; it says why when the demo
// cannot start.
#include "gif_decode.h"
#include "process.h"
#include "talo_image.h"
#include "temp_files.h"
#include "xwin_client.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace talo::test {
namespace {

const std::string buildFolder = "TALO_BUILD_DIR=" TALO_BUILD_DIR;

image::Image readCapture(const std::string& path)
{
    image::Image picture;
    std::string error;
    EXPECT_TRUE(image::readPng(path, picture, &error)) << error;
    return picture;
}

void expectSamePixels(const image::Image& actual, const image::Image& expected)
{
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    EXPECT_TRUE(actual.rgba == expected.rgba);
}

TEST(RunScript, WithoutADisplayWritesOneTurnAsGifAndPng)
{
    const std::string out = tempPath("run");
    const Finished run = runToEnd({TALO_RUN_SCRIPT, "--out", out}, {"DISPLAY", buildFolder}, 45);
    ASSERT_TRUE(run.status.has_value()) << "scripts/run did not end within 45 s";
    ASSERT_EQ(*run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("wrote " + out + "/demo.gif\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("wrote " + out + "/demo.png\n"), std::string::npos) << run.output;
    EXPECT_NE(run.errors.find("capturing frames: 87/87\n"), std::string::npos) << run.errors;

    DecodedGif gif;
    ASSERT_NO_FATAL_FAILURE(decodeGif(out + "/demo.gif", gif));
    ASSERT_EQ(gif.frames.size(), 87u);
    EXPECT_EQ(gif.delays, std::vector<int>(87, 4));
    EXPECT_EQ(gif.loopCount, 0) << "loops for ever";
    EXPECT_FALSE(gif.hasLocalTables);
    // Background, yellow, green and blue: nothing is blended, nothing dithered.
    EXPECT_EQ(gif.palette.size(), 4u);
    EXPECT_EQ(coloursOf(gif.frames).size(), 4u);

    // GIF frame k is presented frame 5k.
    struct Case {
        int gifFrame;
        const char* capture;
    };
    const Case cases[] = {{0, "frame-000000.png"}, {20, "frame-000100.png"}, {86, "frame-000430.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capture);
        expectSamePixels(gif.frames[c.gifFrame], readCapture(out + "/frames/" + c.capture));
    }
    expectSamePixels(readCapture(out + "/demo.png"), readCapture(out + "/frames/frame-000000.png"));
    // Kept when an assertion above stopped the test, to be looked at.
    std::filesystem::remove_all(out);
}

// GLX asked of an X server without it: the demo gets no OpenGL.
TEST(RunScript, SaysWhyWhenTheDemoCannotStart)
{
    const XServer withoutGlx({"-extension", "GLX"});
    ASSERT_FALSE(withoutGlx.display().empty());
    const std::string out = tempPath("run");
    const Finished run = runToEnd({TALO_RUN_SCRIPT, "--out", out},
                                  {"DISPLAY=" + withoutGlx.display(), "WINPORT_GL=glx", buildFolder}, 45);
    ASSERT_TRUE(run.status.has_value()) << "scripts/run did not end within 45 s";
    EXPECT_NE(*run.status, 0);
    EXPECT_NE(run.errors.find("offers no GLX"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("run: the demo failed with status 2\n"), std::string::npos) << run.errors;
}

// A count beyond the layer's frame counter: the demo refuses it before its
// window opens, and the script passes the demo's line on, after its progress
// line, and fails.
TEST(RunScript, PassesOnWhyTheDemoCouldNotCapture)
{
    const std::string out = tempPath("run");
    const Finished run = runToEnd({TALO_RUN_SCRIPT, "--out", out, "--frames", "99999999999999999999"},
                                  {"DISPLAY", buildFolder}, 120);
    EXPECT_EQ(run.status, 1);
    const std::string end = "\nwinport: TALO_CAPTURE_COUNT must be a whole number from 1 to 9223372036854775807, "
                            "not \"99999999999999999999\"\nrun: the demo failed with status 1\n";
    EXPECT_TRUE(run.errors.size() > end.size() &&
                run.errors.compare(run.errors.size() - end.size(), end.size(), end) == 0)
        << run.errors;
    std::filesystem::remove_all(out);
}

// On a desktop: the window, and the demo's status once it is closed. The
// X server is the test's own, so the title alone finds the window.
TEST(RunScript, WithADisplayShowsTheWindowUntilItIsClosed)
{
    const XServer desktop({});
    ASSERT_FALSE(desktop.display().empty());
    // Its children alone get the display: the process's own outlives the server.
    const std::string display = "DISPLAY=" + desktop.display();
    Process run({TALO_RUN_SCRIPT}, {display, buildFolder});
    const std::string id = xwin({"find", "--title", shellWindowTitle, "--viewable", "--timeout",
                                 std::to_string(hangLimitSeconds)},
                                {display});
    ASSERT_FALSE(id.empty()) << run.errors();
    xwin({"close", id}, {display});
    const std::optional<int> status = run.wait(hangLimitSeconds);
    ASSERT_TRUE(status.has_value()) << "still running after the close";
    EXPECT_EQ(*status, 0) << run.errors();
}

TEST(RunScript, RejectsOptionsItCannotUse)
{
    const Finished help = runToEnd({TALO_RUN_SCRIPT, "--help"}, {buildFolder}, 30);
    ASSERT_EQ(help.status, 0) << help.errors;
    ASSERT_EQ(help.output.rfind("usage: scripts/run ", 0), 0u) << help.output;

    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string reason;
    };
    const Case cases[] = {
        {{"--bogus"}, 2, "run: unknown option --bogus\n" + help.output},
        {{"--web", "-x"}, 2, "run: unknown option -x\n" + help.output},
        {{"--frames", "0"}, 1, "run: --frames takes a whole number above 0, not '0'\n"},
        {{"--step", "x"}, 1, "run: --step takes a whole number above 0, not 'x'\n"},
        {{"--out"}, 1, "run: --out needs a folder\n"},
        {{"--no-serve"}, 1, "run: --no-serve goes with --web\n"},
        {{"--web", "--headless"}, 1, "run: --frames, --step and --headless go without --web\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> argv{TALO_RUN_SCRIPT};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const Finished run = runToEnd(argv, {buildFolder}, 30);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.errors, c.reason);
    }
}

}  // namespace
}  // namespace talo::test
