// The capture's settings, read when the first window is made: bad ones stop
// the program with one line before any window opens, whatever the window
// system.
#include <gtest/gtest.h>

#include "capture_folder.h"
#include "process.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using talo::test::CaptureFolder;
using talo::test::filesIn;
using talo::test::Finished;

TEST(CaptureSettings, RefusesBadSettingsWithOneLineBeforeAnyWindow)
{
    const CaptureFolder folder("capture");
    const std::string dir = folder.path.string();
    const std::string aFile = dir + "-file";
    std::ofstream(aFile) << "not a folder";
    struct Case {
        std::vector<std::string> settings;
        std::string line;
    };
    const std::string number = " must be a whole number from ";
    const Case cases[] = {
        {{"TALO_CAPTURE_DIR=" + dir + "/missing"},
         "TALO_CAPTURE_DIR \"" + dir + "/missing\" cannot be used: No such file or directory"},
        {{"TALO_CAPTURE_DIR=" + aFile}, "TALO_CAPTURE_DIR \"" + aFile + "\" is not a folder"},
        // Not even root makes files there.
        {{"TALO_CAPTURE_DIR=/proc"}, "TALO_CAPTURE_DIR \"/proc\" is not writable: "},
        {{"TALO_CAPTURE_DIR=" + dir, "TALO_CAPTURE_FIRST=x"},
         "TALO_CAPTURE_FIRST" + number + "0 to 9223372036854775807, not \"x\""},
        {{"TALO_CAPTURE_DIR=" + dir, "TALO_CAPTURE_FIRST=-1"},
         "TALO_CAPTURE_FIRST" + number + "0 to 9223372036854775807, not \"-1\""},
        {{"TALO_CAPTURE_DIR=" + dir, "TALO_CAPTURE_FIRST= 3"},
         "TALO_CAPTURE_FIRST" + number + "0 to 9223372036854775807, not \" 3\""},
        {{"TALO_CAPTURE_DIR=" + dir, "TALO_CAPTURE_STEP=0", "TALO_CAPTURE_EXIT=1"},
         "TALO_CAPTURE_STEP" + number + "1 to 9223372036854775807, not \"0\""},
        {{"TALO_CAPTURE_DIR=" + dir, "TALO_CAPTURE_STEP=2x"},
         "TALO_CAPTURE_STEP" + number + "1 to 9223372036854775807, not \"2x\""},
        {{"TALO_CAPTURE_DIR=" + dir, "TALO_CAPTURE_COUNT=0"},
         "TALO_CAPTURE_COUNT" + number + "1 to 9223372036854775807, not \"0\""},
        // Shown with its newline escaped: it forges no line.
        {{"TALO_CAPTURE_DIR=" + dir, "TALO_CAPTURE_COUNT=1\nwinport: forged line"},
         "TALO_CAPTURE_COUNT" + number + "1 to 9223372036854775807, not \"1\\nwinport: forged line\""},
        {{"TALO_CAPTURE_DIR=" + dir, "TALO_CAPTURE_COUNT=99999999999999999999"},
         "TALO_CAPTURE_COUNT" + number + "1 to 9223372036854775807, not \"99999999999999999999\""},
        // The last frame number fits, the one after it, where the count ends, does not.
        {{"TALO_CAPTURE_DIR=" + dir, "TALO_CAPTURE_FIRST=1", "TALO_CAPTURE_STEP=2",
          "TALO_CAPTURE_COUNT=4611686018427387904"},
         "TALO_CAPTURE_FIRST + TALO_CAPTURE_STEP * TALO_CAPTURE_COUNT must be at most 9223372036854775807, "
         "not 1 + 2 * 4611686018427387904"},
        {{"TALO_CAPTURE_DIR=" + dir, "TALO_CAPTURE_EXIT=yes"}, "TALO_CAPTURE_EXIT must be 0, 1 or empty, not \"yes\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Finished run = talo::test::runToEnd({TALO_CAPTURE_PROBE, "40"}, c.settings);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "") << "the probe drew frames";
        EXPECT_EQ(run.errors.rfind("winport: " + c.line, 0), 0u) << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
        EXPECT_TRUE(filesIn(folder.path).empty());
    }
    std::filesystem::remove(aFile);
}

TEST(CaptureSettings, OffWithoutAFolderWhateverTheRestSays)
{
    const Finished run = talo::test::runToEnd({TALO_CAPTURE_PROBE, "3"},
                                              {"TALO_CAPTURE_DIR=", "TALO_CAPTURE_STEP=0", "TALO_CAPTURE_EXIT=yes"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "3\n");
    EXPECT_EQ(run.errors, "");
}

}  // namespace
