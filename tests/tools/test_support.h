// What the tests of the command-line tools share: private file names, and
// the check of how a tool fails. They run the tools through runToEnd
// (tests/shell/process.h).
#pragma once

#include "process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace talo::test {

// A file name in the test folder, one per process: other build folders may run
// the same tests at the same time.
inline std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "talo_" + std::to_string(getpid()) + "_" + name;
}

// A tool that fails exits with `status` and says why in one line on stderr,
// "<tool>: ..." containing `reason`, and nothing on stdout.
inline void expectToolFailure(const Finished& result, const std::string& tool, int status,
                              const std::string& reason) {
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors.rfind(tool + ": ", 0), 0u) << result.errors;
  EXPECT_NE(result.errors.find(reason), std::string::npos) << result.errors;
  EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
}

}  // namespace talo::test
