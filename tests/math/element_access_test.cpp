#include "talomath.h"

#include <gtest/gtest.h>

namespace {

// The index is unsigned: a negative one arrives as a huge value and fails too.
TEST(ElementAccessDeathTest, IndexPastTheEndFailsTheAssertion)
{
    Vector4 v;
    const Vector4& constV = v;
    Matrix4 m;
    const Matrix4& constM = m;
    EXPECT_DEATH(v[4] = 1.0f, "i < this->length\\(\\)");
    EXPECT_DEATH(static_cast<void>(constV[4]), "i < this->length\\(\\)");
    EXPECT_DEATH(m[4] = Vector4(), "i < this->length\\(\\)");
    EXPECT_DEATH(static_cast<void>(constM[4]), "i < this->length\\(\\)");
    EXPECT_DEATH(static_cast<void>(constV[static_cast<std::uint32_t>(-1)]), "i < this->length\\(\\)");
}

} // namespace
