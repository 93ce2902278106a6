// What the tests of the command-line tools share: private file names and a
// way to run a tool and keep what it says.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace talo::test {

// A file name in the test folder, one per process: other build folders may run
// the same tests at the same time.
inline std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "talo_" + std::to_string(getpid()) + "_" + name;
}

struct CommandResult {
  int status;          // exit status; -1 when it did not run or did not exit
  std::string output;  // stdout and stderr together
};

// Runs `commandLine` through the shell.
inline CommandResult runCommand(const std::string& commandLine) {
  CommandResult result{-1, ""};
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace talo::test
