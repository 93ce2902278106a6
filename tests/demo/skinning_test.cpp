// The skinning of a whole table against the vertex-by-vertex sum it stands
// for, Vector3 * Matrix4 for each counted bone added up with the vector
// operators from 0: to the bit, over random tables and bones that are full of
// the values the arithmetic treats apart.
#include "death_tests.h"
#include "float_bits.h"
#include "kivo10.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>

namespace {

Vector3 skinnedOneByOne(const QuadVertex& vertex, const Matrix4 (&bones)[2])
{
    const Vector3 position(vertex.pos[0], vertex.pos[1], vertex.pos[2]);
    Vector3 vec(0, 0, 0);
    for (int j = 0; j < vertex.boneCount; ++j) {
        const Vector3 temp = position * bones[vertex.boneIndex[j]];
        vec += temp * vertex.weight[j];
    }
    return vec;
}

// One float in four is a signed zero, a subnormal, an extreme, an infinity
// or a NaN; the rest spread over 2^-30 to 2^30, wide enough that the double
// sums round and an order other than the pinned one shows.
class TestFloats {
public:
    explicit TestFloats(unsigned seed) : random(seed) {}

    float next()
    {
        using limits = std::numeric_limits<float>;
        static const float specials[] = {0.0f,
                                         -0.0f,
                                         limits::denorm_min(),
                                         -limits::denorm_min(),
                                         3e-39f,
                                         -1e-40f,
                                         limits::min(),
                                         limits::max(),
                                         -limits::max(),
                                         limits::infinity(),
                                         -limits::infinity(),
                                         limits::quiet_NaN(),
                                         1.0f,
                                         -1.0f};
        if (pick(4) == 0) {
            return specials[pick(std::size(specials))];
        }
        const float mantissa = std::uniform_real_distribution<float>(-2.0f, 2.0f)(random);
        return std::ldexp(mantissa, static_cast<int>(pick(61)) - 30);
    }

    unsigned pick(std::size_t count) { return static_cast<unsigned>(random() % count); }

private:
    std::mt19937 random;
};

// Which of two NaNs a sum keeps follows the order of its operands, which the
// compiler may swap: NaN payloads are not pinned.
::testing::AssertionResult sameBitsOrBothNaN(float actual, float expected)
{
    if (std::isnan(actual) && std::isnan(expected)) {
        return ::testing::AssertionSuccess();
    }
    return sameBits(actual, expected);
}

TEST(VertexSkinning, GivesTheBitsOfTheVertexByVertexSum)
{
    TestFloats values(2024);
    for (int round = 0; round < 2000; ++round) {
        QuadVertex table[quadVertexCount];
        // The padding too, which the skinning copies with the fields around it.
        std::memset(table, 0x5a, sizeof table);
        for (QuadVertex& vertex : table) {
            for (float& component : vertex.color)
                component = values.next();
            for (float& component : vertex.pos)
                component = values.next();
            for (float& weight : vertex.weight)
                weight = values.next();
            vertex.boneCount = static_cast<std::int16_t>(values.pick(3));
            for (int j = 0; j < 2; ++j) {
                // A slot that does not count may name any bone.
                const unsigned bones = j < vertex.boneCount ? 2 : 100;
                vertex.boneIndex[j] = static_cast<std::int16_t>(values.pick(bones));
            }
        }
        Matrix4 bones[2];
        for (Matrix4& bone : bones) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                for (std::uint32_t r = 0; r < 4; ++r)
                    bone[c][r] = values.next();
            }
        }

        QuadVertex skinned[quadVertexCount];
        std::memset(skinned, 0xa5, sizeof skinned);
        VertexSkinning(table).skin(bones, skinned);

        for (std::size_t i = 0; i < quadVertexCount; ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", vertex " << i);
            const Vector3 expected = skinnedOneByOne(table[i], bones);
            EXPECT_TRUE(sameBitsOrBothNaN(skinned[i].pos[0], expected.x));
            EXPECT_TRUE(sameBitsOrBothNaN(skinned[i].pos[1], expected.y));
            EXPECT_TRUE(sameBitsOrBothNaN(skinned[i].pos[2], expected.z));
            EXPECT_EQ(0, std::memcmp(skinned[i].color, table[i].color, sizeof table[i].color));
            EXPECT_EQ(0, std::memcmp(skinned[i].weight, table[i].weight,
                                     sizeof(QuadVertex) - offsetof(QuadVertex, weight)));
        }
        if (::testing::Test::HasFailure())
            break;
    }
}

// Random values seldom cancel enough for the order of the double sums to
// show once rounded to float. Each row here cancels two terms of 2^40, and
// only ((x * m0 + y * m1) + z * m2) + m3 gives the bits of the point transform.
TEST(VertexSkinning, SumsInTheOrderOfThePointTransform)
{
    const float big = std::ldexp(1.0f, 40);
    const float justAboveOne = std::nextafter(1.0f, 2.0f);
    Matrix4 bone;
    bone.setIdentity();
    const float rows[3][4] = {
        {big, -big, justAboveOne, 0},
        {justAboveOne, big, -big, 0},
        {big, justAboveOne, 0, -big},
    };
    for (std::uint32_t r = 0; r < 3; ++r) {
        for (std::uint32_t c = 0; c < 4; ++c)
            bone[c][r] = rows[r][c];
    }
    const Matrix4 bones[2] = {bone, bone};

    QuadVertex table[quadVertexCount];
    std::memcpy(table, quadVertices, sizeof table);
    for (QuadVertex& vertex : table) {
        vertex.pos[0] = vertex.pos[1] = vertex.pos[2] = 1;
        vertex.weight[0] = 1;
        vertex.boneCount = 1;
    }
    QuadVertex skinned[quadVertexCount];
    VertexSkinning(table).skin(bones, skinned);

    const Vector3 expected = skinnedOneByOne(table[0], bones);
    // In the pinned order the first row cancels exactly, the others lose the
    // low bits of justAboveOne to 2^40.
    EXPECT_TRUE(sameBits(expected.x, justAboveOne));
    EXPECT_TRUE(sameBits(expected.y, 1.0f));
    EXPECT_TRUE(sameBits(expected.z, 1.0f));
    for (std::size_t i = 0; i < quadVertexCount; ++i) {
        SCOPED_TRACE(testing::Message() << "vertex " << i);
        EXPECT_TRUE(sameBits(skinned[i].pos[0], expected.x));
        EXPECT_TRUE(sameBits(skinned[i].pos[1], expected.y));
        EXPECT_TRUE(sameBits(skinned[i].pos[2], expected.z));
    }
}

TEST(VertexSkinningDeathTest, AssertsOnSlotsItCannotSkin)
{
    TALO_SKIP_WITHOUT_DEATH_TESTS();
    struct Case {
        const char* name;
        std::int16_t boneIndex[2];
        std::int16_t boneCount;
        const char* expression;
    };
    const Case cases[] = {
        {"three slots", {0, 1}, 3, "boneCount <= 2"},
        {"a counted slot naming bone 2", {0, 2}, 2, "boneIndex\\[j\\] == 1"},
    };
    // The case is named in the failure, not by a scoped trace: that starts a
    // thread in the child, whose death then loses its message under 32-bit Wine.
    for (const Case& c : cases) {
        QuadVertex table[quadVertexCount];
        std::memcpy(table, quadVertices, sizeof table);
        table[5].boneIndex[0] = c.boneIndex[0];
        table[5].boneIndex[1] = c.boneIndex[1];
        table[5].boneCount = c.boneCount;
        EXPECT_DEATH_IF_SUPPORTED(static_cast<void>(VertexSkinning(table)), c.expression) << c.name;
    }
}

}  // namespace
