// How a command-line tool fails, checked the same way for every tool: the
// tests run the tools through runToEnd (process.h).
#pragma once

#include "process.h"

#include <gtest/gtest.h>

#include <string>

namespace talo::test {

// A tool that fails exits with `status` and says why in one line on stderr,
// "<tool>: ..." containing `reason`, and nothing on stdout.
inline void expectToolFailure(const Finished& result, const std::string& tool, int status, const std::string& reason)
{
    EXPECT_EQ(result.status, status);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors.rfind(tool + ": ", 0), 0u) << result.errors;
    EXPECT_NE(result.errors.find(reason), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
}

}  // namespace talo::test
