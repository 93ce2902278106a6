// Death tests run their statement in a child process, which GoogleTest cannot
// start under WebAssembly. There EXPECT_DEATH does not compile and
// EXPECT_DEATH_IF_SUPPORTED passes without running anything, so a death test
// begins with TALO_SKIP_WITHOUT_DEATH_TESTS() to show up as skipped instead.
#pragma once

#include <gtest/gtest.h>

#ifdef GTEST_HAS_DEATH_TEST
inline constexpr bool taloHasDeathTests = true;
#else
inline constexpr bool taloHasDeathTests = false;
#endif

#define TALO_SKIP_WITHOUT_DEATH_TESTS()                                                         \
    do {                                                                                        \
        if (!taloHasDeathTests) {                                                               \
            GTEST_SKIP() << "death test not run: GoogleTest cannot start a child process here"; \
        }                                                                                       \
    } while (false)
