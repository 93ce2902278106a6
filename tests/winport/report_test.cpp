// Every line of the layer goes through one sink: a test takes it and reads
// the lines whole, "winport: " first, causes that repeat told once.
#include <gtest/gtest.h>

#include "report.h"
#include "read_back.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> lines;
void keep(const char* line) { lines.emplace_back(line); }

TEST(Report, LinesGoToTheSinkWhole)
{
    lines.clear();
    winport::setReportSink(keep);
    winport::report("cannot open %s :%d", "X display", 5);
    winport::report("%s", std::string(2000, 'x').c_str());
    winport::setReportSink(nullptr);
    winport::report("after the sink is gone, to standard error");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "winport: cannot open X display :5");
    EXPECT_EQ(lines[1].rfind("winport: xxx", 0), 0u) << "a long line is cut, not lost";
}

TEST(Report, ACauseThatRepeatsIsToldOnceAProcess)
{
    static bool toldEarlier = false;  // by an earlier repeat of this case
    lines.clear();
    winport::setReportSink(keep);
    for (int i = 0; i < 3; ++i)
        winport::reportOnce(winport::Once::ForeignContext, "told %d", i);
    winport::setReportSink(nullptr);
    EXPECT_EQ(lines, toldEarlier ? std::vector<std::string>{} : std::vector<std::string>{"winport: told 0"});
    toldEarlier = true;
}

// The GL APIs' capture says why a folder will not do through the funnel too.
TEST(Report, TheCaptureFolderCheckTellsThroughTheSink)
{
    lines.clear();
    winport::setReportSink(keep);
    unsigned permissions = 0;
    EXPECT_FALSE(winport::checkFrameFolder("/no-such-folder-of-winport", permissions));
    winport::setReportSink(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"winport: TALO_CAPTURE_DIR \"/no-such-folder-of-winport\" cannot be "
                                              "used: No such file or directory"});
}

}  // namespace
