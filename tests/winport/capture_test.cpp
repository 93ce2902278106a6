// Frame-exact capture: a program run with the capture variables writes the
// frames asked for, top row first, and closes when told to; bad settings stop
// it before its window opens, and a frame it cannot write ends it.
#include <gtest/gtest.h>

#include "capture_folder.h"
#include "process.h"
#include "talo_image.h"
#include "temp_files.h"
#include "window_size.h"
#include "xwin_client.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using talo::test::CaptureFolder;
using talo::test::filesIn;
using talo::test::Finished;
using talo::test::Process;

// Frame n of the probe: its whole client area, the top red n, the bottom green.
void expectProbeFrame(const talo::image::Image& image, int frame)
{
    ASSERT_EQ(image.width, talo::test::clientSize().width);
    ASSERT_EQ(image.height, talo::test::clientSize().height);
    const std::vector<std::uint8_t> top(image.rgba.begin(), image.rgba.begin() + 4);
    const std::vector<std::uint8_t> bottom(image.rgba.end() - 4, image.rgba.end());
    EXPECT_EQ(top, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(frame), 0, 0, 255}));
    EXPECT_EQ(bottom, (std::vector<std::uint8_t>{0, 255, 0, 255}));
}

// Whether `file` came before a hang's bound.
bool waitForFile(const fs::path& file)
{
    return talo::test::waitUntil([&] { return fs::exists(file); }, talo::test::hangLimitSeconds);
}

class FrameCapture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X server"; }
};

TEST_F(FrameCapture, WritesTheFramesAskedForAndClosesAfterTheLast)
{
    struct Case {
        const char* name;
        std::vector<std::string> settings;
        std::set<std::string> files;
        std::string presented;  // frames the program drew before it ended
    };
    const Case cases[] = {
        {"defaults: frame 0 only, no close", {}, {"frame-000000.png"}, "40\n"},
        {"first, step and count, then close",
         {"TALO_CAPTURE_FIRST=3", "TALO_CAPTURE_STEP=2", "TALO_CAPTURE_COUNT=3", "TALO_CAPTURE_EXIT=1"},
         {"frame-000003.png", "frame-000005.png", "frame-000007.png"},
         "8\n"},
        {"empty settings are the defaults",
         {"TALO_CAPTURE_FIRST=", "TALO_CAPTURE_STEP=", "TALO_CAPTURE_COUNT=", "TALO_CAPTURE_EXIT="},
         {"frame-000000.png"},
         "40\n"},
        {"exit 0 does not close",
         {"TALO_CAPTURE_COUNT=2", "TALO_CAPTURE_EXIT=0"},
         {"frame-000000.png", "frame-000001.png"},
         "40\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureFolder folder("capture");
        std::vector<std::string> environment = c.settings;
        environment.push_back("TALO_CAPTURE_DIR=" + folder.path.string());
        const Finished run = talo::test::runToEnd({TALO_CAPTURE_PROBE, "40"}, environment);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, c.presented);
        EXPECT_EQ(run.errors, "");
        // Nothing else either: no temporary file, no trace of the folder's check.
        EXPECT_EQ(filesIn(folder.path), c.files);

        for (const std::string& file : c.files) {
            SCOPED_TRACE(file);
            talo::image::Image image;
            std::string error;
            ASSERT_TRUE(talo::image::readPng((folder.path / file).string(), image, &error)) << error;
            expectProbeFrame(image, std::stoi(file.substr(6, 6)));
        }
    }
}

// Checked before the window: the probe, which draws once it has one, draws
// nothing, and ends with the status of a missing window.
// The first frame that fails ends the program with one line; the ones before
// it stay, whole.
TEST_F(FrameCapture, EndsAtOnceWhenAFrameCannotBeWritten)
{
    struct Case {
        const char* name;
        std::vector<std::string> command;                    // the probe's by default
        std::function<void(const fs::path& folder)> before;  // the start
        std::function<void(const fs::path& folder)> during;  // the run
        std::string reason;                                  // the line's end
        std::optional<std::set<std::string>> files;          // left in the folder
    };
    const Case cases[] = {
        // Under the shell's limit of 512 bytes a file, as on a full disk, the
        // first frame's writes fail in libpng, which names no cause.
        {"a write fails",
         {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" 1000000", TALO_CAPTURE_PROBE},
         nullptr,
         nullptr,
         "frame-000000.png: File too large",
         std::set<std::string>{}},
        {"a folder where the frame goes",
         {},
         [](const fs::path& folder) { fs::create_directory(folder / "frame-000002.png"); },
         nullptr,
         "frame-000002.png: Is a directory",
         std::set<std::string>{"frame-000000.png", "frame-000001.png", "frame-000002.png"}},
        {"the folder goes away",
         {},
         nullptr,
         [](const fs::path& folder) {
             ASSERT_TRUE(waitForFile(folder / "frame-000001.png")) << "frame 1 never came";
             // Frames keep coming while it is emptied: again until it is gone.
             std::error_code error;
             for (int tried = 0; tried < 1000 && fs::exists(folder); ++tried)
                 fs::remove_all(folder, error);
             ASSERT_FALSE(fs::exists(folder)) << error.message();
         },
         ": No such file or directory",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureFolder folder("capture");
        if (c.before)
            c.before(folder.path);
        Process probe(c.command.empty() ? std::vector<std::string>{TALO_CAPTURE_PROBE, "1000000"} : c.command,
                      {"TALO_CAPTURE_DIR=" + folder.path.string(), "TALO_CAPTURE_COUNT=1000000"});
        if (c.during)
            c.during(folder.path);
        const std::optional<int> status = probe.wait(talo::test::hangLimitSeconds);
        ASSERT_TRUE(status.has_value()) << "still running " << talo::test::hangLimitSeconds
                                        << " s after its frame failed";
        EXPECT_EQ(*status, 1);
        EXPECT_EQ(probe.output(), "");
        const std::string errors = probe.errors();
        EXPECT_EQ(errors.rfind("winport: cannot capture frame ", 0), 0u) << errors;
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
        const std::string end = c.reason + "\n";
        EXPECT_TRUE(errors.size() >= end.size() && errors.compare(errors.size() - end.size(), end.size(), end) == 0)
            << errors;
        if (c.files) {
            EXPECT_EQ(filesIn(folder.path), *c.files);
        }
    }
}

// The folder is the one named when the program started: renamed, with a link
// to another folder put under its name, it still gets every frame whole, and
// the link's folder none.
TEST_F(FrameCapture, KeepsWritingIntoTheFolderWhateverTakesItsName)
{
    const CaptureFolder folder("capture");
    const CaptureFolder moved("capture-moved");
    const CaptureFolder elsewhere("capture-victim");
    fs::remove(moved.path);
    constexpr int frames = 100;
    Process probe({TALO_CAPTURE_PROBE, "1000000"},
                  {"TALO_CAPTURE_DIR=" + folder.path.string(), "TALO_CAPTURE_COUNT=" + std::to_string(frames),
                   "TALO_CAPTURE_EXIT=1"});
    ASSERT_TRUE(waitForFile(folder.path / "frame-000001.png")) << "frame 1 never came";
    fs::rename(folder.path, moved.path);
    fs::create_directory_symlink(elsewhere.path, folder.path);
    const bool exchangedInTime = !fs::exists(moved.path / "frame-000099.png");

    const std::optional<int> status = probe.wait(talo::test::hangLimitSeconds);
    ASSERT_TRUE(status.has_value()) << "still running " << talo::test::hangLimitSeconds << " s after it started";
    EXPECT_EQ(*status, 0) << probe.errors();
    EXPECT_EQ(probe.errors(), "");
    EXPECT_TRUE(exchangedInTime) << "the frames were all written before the folder was exchanged";
    EXPECT_EQ(filesIn(elsewhere.path), std::set<std::string>{});
    std::set<std::string> expected;
    for (int frame = 0; frame < frames; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        expected.insert(name);
    }
    EXPECT_EQ(filesIn(moved.path), expected);
    talo::image::Image image;
    std::string error;
    ASSERT_TRUE(talo::image::readPng((moved.path / "frame-000099.png").string(), image, &error)) << error;
    expectProbeFrame(image, 99);
}

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files planted where a frame goes: a link under the frame's temporary or
// own name must not lead the picture into the file it names, and nothing
// planted may stop the capture. Each frame ends up a file of its own with the
// permissions a plain create gives under the umask, which the layer learns
// without setting it (the probe tells when it is set).
TEST_F(FrameCapture, WritesNoFileItFindsAndGivesFramesTheUmasksPermissions)
{
    struct Case {
        const char* name;
        std::string planted;  // under frame 1's name plus this
        bool link;            // to the victim, else a file of its own
    };
    const Case cases[] = {
        {"a link under the temporary name", ".partial", true},
        {"a file under the temporary name, left by a run that was killed", ".partial", false},
        {"a link under the frame's name", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CaptureFolder folder("capture");
        const CaptureFolder elsewhere("capture-victim");
        const fs::path victim = elsewhere.path / "victim";
        std::ofstream(victim) << "not to be touched";
        const fs::path planted = folder.path / ("frame-000001.png" + c.planted);
        if (c.link)
            fs::create_symlink(victim, planted);
        else
            std::ofstream(planted) << "stale";

        // Not the usual 022, so that the frames cannot have it by chance.
        const mode_t before = umask(027);
        const Finished run = talo::test::runToEnd({TALO_CAPTURE_PROBE, "40"},
                                                  {"TALO_CAPTURE_DIR=" + folder.path.string(), "TALO_CAPTURE_COUNT=3",
                                                   "TALO_CAPTURE_EXIT=1"});
        umask(before);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_TRUE(contentOf(victim) == "not to be touched") << "written through the link";

        std::set<std::string> expected = {"frame-000000.png", "frame-000001.png", "frame-000002.png"};
        if (!c.planted.empty()) {
            // Not ours: left as it was.
            expected.insert(planted.filename().string());
            EXPECT_EQ(fs::is_symlink(planted), c.link);
            if (!c.link) {
                EXPECT_EQ(contentOf(planted), "stale");
            }
        }
        EXPECT_EQ(filesIn(folder.path), expected);
        for (int frame = 0; frame < 3; ++frame) {
            const fs::path file = folder.path / ("frame-00000" + std::to_string(frame) + ".png");
            SCOPED_TRACE(file.filename().string());
            struct stat placed = {};
            ASSERT_EQ(lstat(file.c_str(), &placed), 0);
            EXPECT_TRUE(S_ISREG(placed.st_mode));
            EXPECT_EQ(placed.st_mode & 07777, 0640u);
            talo::image::Image image;
            std::string error;
            ASSERT_TRUE(talo::image::readPng(file.string(), image, &error)) << error;
            expectProbeFrame(image, frame);
        }
    }
}

// The back buffer holds what was drawn while the window is iconic, at the
// size it had: every frame asked for is written, none skipped.
TEST_F(FrameCapture, WritesTheFramesDrawnWhileIconic)
{
    const CaptureFolder folder("capture");
    // From frame 5 on, drawn iconic.
    Process probe({TALO_CAPTURE_PROBE, "20", "5"},
                  {"TALO_CAPTURE_DIR=" + folder.path.string(), "TALO_CAPTURE_COUNT=20", "TALO_CAPTURE_EXIT=1"});
    const std::string id = talo::test::xwin({"find", "--title", "capture probe", "--pid", std::to_string(probe.pid()),
                                             "--timeout", std::to_string(talo::test::hangLimitSeconds), "--viewable"});
    ASSERT_FALSE(id.empty());
    talo::test::xwin({"iconify", id});
    const std::optional<int> status = probe.wait(talo::test::hangLimitSeconds);
    ASSERT_TRUE(status.has_value()) << "still running " << talo::test::hangLimitSeconds << " s after it was iconified";
    EXPECT_EQ(*status, 0) << probe.output();
    EXPECT_EQ(probe.output(), "20\n");
    EXPECT_EQ(probe.errors(), "");
    for (int frame = 0; frame < 20; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        SCOPED_TRACE(name);
        talo::image::Image image;
        std::string error;
        ASSERT_TRUE(talo::image::readPng((folder.path / name).string(), image, &error)) << error;
        expectProbeFrame(image, frame);
    }
}

}  // namespace
