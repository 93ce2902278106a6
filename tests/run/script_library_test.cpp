// scripts/lib/common.sh, sourced by a shell of the test's own: the package
// installer's calls, seen through stand-ins for the package tools, and the
// Xvfb it starts for a script.
#include "process.h"
#include "temp_files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace talo::test {
namespace {

const std::string common = TALO_SOURCE_DIR "/scripts/lib/common.sh";

void writeProgram(const std::string& path, const std::string& body)
{
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
}

std::string contents(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Nothing installed, running as root: every package is missing and apt-get
// is called without sudo; it only writes down its arguments.
TEST(ScriptLibrary, InstallMissingWaitsForThePackageLockAndUpdatesOnce)
{
    const std::string tools = tempPath("apt-tools");
    std::filesystem::remove_all(tools);
    std::filesystem::create_directories(tools);
    const std::string calls = tools + "/calls";
    ASSERT_NO_FATAL_FAILURE(writeProgram(tools + "/dpkg-query", "exit 1"));
    ASSERT_NO_FATAL_FAILURE(writeProgram(tools + "/id", "echo 0"));
    ASSERT_NO_FATAL_FAILURE(writeProgram(tools + "/apt-get", "echo \"$*\" >>\"" + calls + "\""));

    const Finished run = runToEnd({"/bin/bash", "-c",
                                   "set -euo pipefail; source \"$0\"; install_missing one two; install_missing three",
                                   common},
                                  {"PATH=" + tools + ":" + std::getenv("PATH")}, 30);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(contents(calls), "-o DPkg::Lock::Timeout=300 update -qq\n"
                               "-o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends one two\n"
                               "-o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends three\n");
    std::filesystem::remove_all(tools);
}

// The caller's EXIT trap still runs once start_xvfb has set its own, and
// the server is gone when the shell has ended, with the shell's own status.
TEST(ScriptLibrary, StartXvfbKeepsTheCallersExitTrap)
{
    struct Case {
        const char* trap;
        std::string after;
    };
    const Case cases[] = {
        {"trap 'echo \"caller'\\''s trap\"' EXIT; ", "caller's trap\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        const std::string script = std::string("set -euo pipefail; source \"$0\"; ") + c.trap +
                                   "start_xvfb; echo \"$XVFB_PID\"; exit 3";
        const Finished run = runToEnd({"/bin/bash", "-c", script, common}, {}, 30);
        ASSERT_EQ(run.status, 3) << run.errors;
        const std::size_t end = run.output.find('\n');
        ASSERT_NE(end, std::string::npos) << run.output;
        EXPECT_EQ(run.output.substr(end + 1), c.after);
        const pid_t server = std::stoi(run.output.substr(0, end));
        EXPECT_TRUE(kill(server, 0) == -1 && errno == ESRCH) << "Xvfb " << server << " still runs";
    }
}

}  // namespace
}  // namespace talo::test
