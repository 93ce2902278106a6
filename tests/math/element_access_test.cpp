#include "death_tests.h"
#include "talomath.h"

#include <gtest/gtest.h>

namespace {

// The index is unsigned: a negative one arrives as a huge value and fails too.
TEST(ElementAccessDeathTest, IndexPastTheEndFailsTheAssertion)
{
    TALO_SKIP_WITHOUT_DEATH_TESTS();
    Vector4 v;
    const Vector4& constV = v;
    Matrix4 m;
    const Matrix4& constM = m;
    EXPECT_DEATH_IF_SUPPORTED(v[4] = 1.0f, "i < this->length\\(\\)");
    EXPECT_DEATH_IF_SUPPORTED(static_cast<void>(constV[4]), "i < this->length\\(\\)");
    EXPECT_DEATH_IF_SUPPORTED(m[4] = Vector4(), "i < this->length\\(\\)");
    EXPECT_DEATH_IF_SUPPORTED(static_cast<void>(constM[4]), "i < this->length\\(\\)");
    EXPECT_DEATH_IF_SUPPORTED(static_cast<void>(constV[static_cast<std::uint32_t>(-1)]), "i < this->length\\(\\)");
}

}  // namespace
