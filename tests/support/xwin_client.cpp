#include "xwin_client.h"

#include "process.h"

#include <gtest/gtest.h>

namespace talo::test {

std::vector<std::string> xwinCommand(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{TALO_XWIN};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

std::string xwin(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    // Beyond the --timeout of its own waits.
    Finished run = runToEnd(xwinCommand(arguments), environment, hangLimitSeconds + 30);
    if (run.status != 0) {
        ADD_FAILURE() << "xwin " << arguments[0] << " failed: " << run.errors;
        return "";
    }
    while (!run.output.empty() && run.output.back() == '\n')
        run.output.pop_back();
    return run.output;
}

std::string findShellWindow(pid_t pid) { return findShellWindow({"--pid", std::to_string(pid)}); }

std::string findShellWindow(const std::vector<std::string>& owner)
{
    std::vector<std::string> arguments{"find", "--title", shellWindowTitle, "--timeout",
                                        std::to_string(hangLimitSeconds), "--viewable"};
    arguments.insert(arguments.end(), owner.begin(), owner.end());
    return xwin(arguments);
}

}  // namespace talo::test
