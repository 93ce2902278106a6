/*
 * Fills a table from each of two builds of the same calculations, then requires equal counts and
 * equal bit patterns, so even a changed sign of zero fails.
 */
#include "math_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(Optimisation, SameBitsAtO0AndO2)
{
    const MathTable unoptimised = mathTableAtO0();
    const MathTable optimised = mathTableAtO2();
    // Stops the test on a mismatch, since the loop indexes both tables by one count.
    ASSERT_EQ(unoptimised.count, optimised.count);
    ASSERT_GT(unoptimised.count, 0u);
    for (std::size_t i = 0; i < unoptimised.count; ++i) {
        std::uint32_t a;
        std::uint32_t b;
        std::memcpy(&a, &unoptimised.values[i], sizeof a);
        std::memcpy(&b, &optimised.values[i], sizeof b);
        EXPECT_EQ(a, b) << "entry " << i << ": " << std::hexfloat << unoptimised.values[i] << " at -O0, "
                        << optimised.values[i] << " at -O2";
    }
}

}  // namespace
