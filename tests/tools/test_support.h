// Private file names for the tests that write files. The tests run programs
// through Process and runToEnd (tests/shell/process.h).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace talo::test {

// A file name in the test folder, one per process: other build folders may run
// the same tests at the same time.
inline std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + "talo_" + std::to_string(getpid()) + "_" + name;
}

}  // namespace talo::test
