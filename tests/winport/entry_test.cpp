// The program entry: main hands wWinMain the module, no previous instance,
// the arguments as one wide command line and SW_SHOWDEFAULT, and returns its result.
#include <gtest/gtest.h>

#include "process.h"

#include <string>
#include <vector>

namespace {

TEST(Entry, PassesTheCommandLineWideAndReturnsWhatWWinMainReturns)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::string line;  // code points
    };
    const Case cases[] = {
        {"no arguments", {}, ""},
        {"words", {"a", "bc"}, " 61 20 62 63"},
        {"an argument with a space is quoted", {"a b"}, " 22 61 20 62 22"},
        {"an empty argument is quoted", {""}, " 22 22"},
        {"UTF-8 becomes code points", {"\xc3\xa9\xe2\x9c\x93\xf0\x9f\x98\x80"}, " e9 2713 1f600"},
        {"a byte that is no UTF-8 stands for itself", {"\xff"}, " ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv{TALO_ENTRY_PROBE};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const talo::test::Finished run = talo::test::runToEnd(argv);
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.output, "instance module, previous null, show 10, line" + c.line + "\n");
    }
}

}  // namespace
