// perspective in a build without assertions: a failed check writes nothing.
#include "kivo10.h"

#include <gtest/gtest.h>

namespace {

// Both cases divide by zero if the check is skipped: an aspect of 0, or zFar - zNear = 5 - 5.
TEST(PerspectiveWithoutAssertions, LeavesTheMatrixAsItWasWhenACheckFails)
{
    struct Case {
        const char* name;
        float aspect, zNear, zFar;
    };
    const Case cases[] = {{"zero aspect", 0, 0.1f, 100}, {"equal planes", 1, 5, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float matrix[16];
        // Sixteen different values, so a matrix cleared or partly filled before the failed check
        // shows in the comparison.
        for (int i = 0; i < 16; ++i)
            matrix[i] = static_cast<float>(i);
        Kivo10::perspective(45, c.aspect, c.zNear, c.zFar, matrix);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(matrix[i], static_cast<float>(i)) << "element " << i;
    }
}

}  // namespace
