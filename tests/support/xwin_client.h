// The X test client xwin (tests/xwin) as the tests call it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace talo::test {

// The shell's window title: TALOWinApp names its window after its class.
constexpr const char* shellWindowTitle = "TALOWinApp";

// The command line that runs xwin with these arguments, for a Process or runToEnd.
std::vector<std::string> xwinCommand(const std::vector<std::string>& arguments);

// Runs xwin and returns its output without the final newline; a failure of
// xwin becomes a test failure (and an empty result).
// environment as for Process, such as {"DISPLAY=:5"}.
std::string xwin(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {});

// The id of the shell's window that process pid opened, waiting until it is
// mapped; empty (and a test failure) when it is not.
std::string findShellWindow(pid_t pid);
// The same for the window that xwin find's options owner name, such as
// {"--class", "talo_demo.exe"}.
std::string findShellWindow(const std::vector<std::string>& owner);

}  // namespace talo::test
