// The heap counter of the tests in the sanitizer build: ASan's allocator owns
// malloc, and a second one in its place would hand ASan blocks it never made.
// So nothing is counted, and every test of a binary that links the counter is
// skipped as it starts; the plain build runs them.
#include "heap_counter.h"

#include <gtest/gtest.h>

namespace {
// A skip recorded as a test starts keeps gtest from running its SetUp and body.
class SkipEveryTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        GTEST_SKIP() << "counting heap allocations replaces malloc, which ASan's allocator owns in "
                        "this sanitizer build; the plain build runs this test";
    }
};
const bool skipping = (::testing::UnitTest::GetInstance()->listeners().Append(new SkipEveryTest), true);
}  // namespace

std::size_t heapAllocations() { return 0; }
