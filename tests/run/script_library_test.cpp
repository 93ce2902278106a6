// scripts/lib/common.sh, sourced by a shell of the test's own: the package
// installer's calls, seen through stand-ins for the package tools, and the
// Xvfb it starts for a script.
#include "process.h"
#include "temp_files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace talo::test {
namespace {

const std::string common = TALO_SOURCE_DIR "/scripts/lib/common.sh";
const std::string web = TALO_SOURCE_DIR "/scripts/lib/web.sh";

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

// A new folder of stand-ins for the package tools, to put first on the PATH:
// nothing is installed and the script runs as root. The tests add what the
// case needs, which writes down its calls in the folder's file calls.
void makePackageTools(const std::string& tools)
{
    std::filesystem::remove_all(tools);
    std::filesystem::create_directories(tools);
    ASSERT_NO_FATAL_FAILURE(writeProgram(tools + "/dpkg-query", "exit 1"));
    ASSERT_NO_FATAL_FAILURE(writeProgram(tools + "/id", "echo 0"));
}

// Every package is missing and apt-get is called without sudo; it only
// writes down its arguments.
TEST(ScriptLibrary, InstallMissingWaitsForThePackageLockAndUpdatesOnce)
{
    const std::string tools = tempPath("apt-tools");
    ASSERT_NO_FATAL_FAILURE(makePackageTools(tools));
    const std::string calls = tools + "/calls";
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

// The 32-bit Windows tree's packages on a fresh machine: the i386
// architecture is added, and the package lists are fetched again to have it;
// where it is there already, neither happens.
TEST(ScriptLibrary, EnableI386AddsTheArchitectureOnceAndUpdatesAgain)
{
    struct Case {
        const char* name;
        const char* foreign;
        const char* calls;
    };
    const Case cases[] = {
        {"fresh machine", "", "update -qq\ninstall one\ndpkg --add-architecture i386\nupdate -qq\ninstall two:i386\n"},
        {"i386 already there", "i386", "update -qq\ninstall one\ninstall two:i386\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tools = tempPath("i386-tools");
        ASSERT_NO_FATAL_FAILURE(makePackageTools(tools));
        const std::string calls = tools + "/calls";
        ASSERT_NO_FATAL_FAILURE(
            writeProgram(tools + "/dpkg", std::string("case $1 in --print-foreign-architectures) echo '") + c.foreign +
                                              "' ;; *) echo \"dpkg $*\" >>\"" + calls + "\" ;; esac"));
        // Writes down an update, or an install by its last package.
        ASSERT_NO_FATAL_FAILURE(
            writeProgram(tools + "/apt-get",
                         "shift 2; for last; do :; done\n"
                         "if [ \"$1\" = update ]; then echo \"$*\"; else echo \"install $last\"; fi >>\"" +
                             calls + "\""));
        const Finished run = runToEnd(
            {"/bin/bash", "-c",
             "set -euo pipefail; source \"$0\"; install_missing one; enable_i386; install_missing two:i386", common},
            {"PATH=" + tools + ":" + std::getenv("PATH")}, 30);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(contents(calls), c.calls);
        std::filesystem::remove_all(tools);
    }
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

// The server takes the port the system gives it and names it only once it
// listens: the page is there at the address of its first line.
TEST(ScriptLibrary, ServeFolderServesAtThePortItNames)
{
    const std::string folder = tempPath("served");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/index.html") << "the page\n";

    Process serve({"/bin/bash", "-c", "set -euo pipefail; source \"$0\"; source \"$1\"; serve_folder \"$2\"", common,
                   web, folder});
    const std::string start = "serving " + folder + ": open http://127.0.0.1:";
    std::string line;
    for (int i = 0; i < 100 && line.empty(); ++i) {
        const std::string output = serve.output();
        if (output.find('\n') != std::string::npos)
            line = output.substr(0, output.find('\n'));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(line.rfind(start, 0), 0u) << "no address within 10 s: " << line << serve.errors();
    const std::string end = "/ (Ctrl-C stops)";
    ASSERT_GT(line.size(), start.size() + end.size()) << line;
    ASSERT_EQ(line.compare(line.size() - end.size(), end.size(), end), 0) << line;
    const std::string port = line.substr(start.size(), line.size() - start.size() - end.size());
    EXPECT_NE(port, "0");

    const Finished fetch =
        runToEnd({"/usr/bin/python3", "-c",
                  "import sys, urllib.request\n"
                  "sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=10).read().decode())",
                  "http://127.0.0.1:" + port + "/index.html"},
                 {}, 30);
    EXPECT_EQ(fetch.status, 0) << fetch.errors;
    EXPECT_EQ(fetch.output, "the page\n");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace talo::test
