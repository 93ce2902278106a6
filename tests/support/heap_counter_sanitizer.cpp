// The heap counter of the tests in the sanitizer builds: ASan's and
// ThreadSanitizer's allocators own malloc, and a second one in their place
// would hand them blocks they never made (ThreadSanitizer's build crashed as
// it listed the tests).
// So nothing is counted, and every test of a binary that links the counter is
// skipped as it starts; the plain build runs them.
#include "heap_counter.h"

#include <gtest/gtest.h>

namespace {
// A skip recorded as a test starts keeps gtest from running its SetUp and body.
class SkipEveryTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        GTEST_SKIP() << "counting heap allocations replaces malloc, which the sanitizer's allocator owns in "
                        "this build; the plain build runs this test";
    }
};
const bool skipping = (::testing::UnitTest::GetInstance()->listeners().Append(new SkipEveryTest), true);
}  // namespace

std::size_t heapAllocations() { return 0; }
