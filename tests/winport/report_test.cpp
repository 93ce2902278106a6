// Every line of the layer goes through one sink: a test takes it and reads
// the lines whole, "winport: " first, control characters escaped, causes
// that repeat told once, the end of the process told once.
#include <gtest/gtest.h>

#include "report.h"
#include "read_back.h"

#include <atomic>
#include <string>
#include <thread>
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

// Settings and names are printed as given: whatever they hold, a line stays one.
TEST(Report, ShowsControlCharactersEscaped)
{
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"x11\nwinport: forged line", "x11\\nwinport: forged line"},
        {"a\rb\tc", "a\\rb\\tc"},
        {"\x1b[2J\x7f\x01", "\\x1b[2J\\x7f\\x01"},
        {"C1 \xc2\x9b and \xc2\x80, not \xc2\xa0 or \xc3\xa9", "C1 \\u009b and \\u0080, not \xc2\xa0 or \xc3\xa9"},
        {"a lone \xc2 at the end\xc2", "a lone \xc2 at the end\xc2"},
    };
    lines.clear();
    winport::setReportSink(keep);
    for (const Case& c : cases)
        winport::report("not \"%s\"", c.text);
    // An escape that would not fit is left out whole.
    winport::report("%s\n", std::string(1014, 'x').c_str());
    winport::setReportSink(nullptr);
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(lines[i], std::string("winport: not \"") + cases[i].shown + "\"");
    EXPECT_EQ(lines.back(), "winport: " + std::string(1014, 'x'));
}

// Threads that lose the window system at once each end the process: one
// line comes, not one a thread.
TEST(ReportDeathTest, TheEndOfTheProcessIsToldOnce)
{
    const auto loseTogether = [] {
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 16; ++i)
            threads.emplace_back([&] {
                while (!go)
                    std::this_thread::yield();
                winport::endProcess(1, "lost the connection to X display :%d", 5);
            });
        go = true;
        for (std::thread& thread : threads)
            thread.join();
    };
    EXPECT_EXIT(loseTogether(), testing::ExitedWithCode(1),
                testing::Eq(std::string("winport: lost the connection to X display :5\n")));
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
