// The room for captured frames: kept for smaller frames, grown for larger
// ones, and a frame beyond what the process can hold refused with a reason.
// No X server needed.
#include "frame_pixels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

using winport::FramePixels;

TEST(FramePixels, GrowsToTheLargestFrameAndKeepsIt)
{
    FramePixels pixels;
    std::string error;
    std::uint8_t* first = pixels.reserve(4, 3, error);
    ASSERT_NE(first, nullptr) << error;
    std::memset(first, 0xAB, 4 * 3 * 4);
    EXPECT_EQ(pixels.reserve(3, 4, error), first) << "the same size moved";
    EXPECT_EQ(pixels.reserve(1, 1, error), first) << "a smaller frame moved";
    std::uint8_t* larger = pixels.reserve(5, 3, error);
    ASSERT_NE(larger, nullptr) << error;
    std::memset(larger, 0xCD, 5 * 3 * 4);
    EXPECT_EQ(error, "");
}

TEST(FramePixels, RefusesAFrameBeyondMemoryAndKeepsWhatItHeld)
{
    struct Case {
        const char* name;
        int width;
        int height;
        const char* bytes;
    };
    const Case cases[] = {
        // More than any address space holds, and beyond size_t where it is 32 bits.
        {"the largest frame two ints make", INT_MAX, INT_MAX, "18446744056529682436"},
#ifdef __EMSCRIPTEN__
        // Within size_t, beyond the heap, which has a size fixed at the start.
        {"a GiB", 16384, 16384, "1073741824"},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePixels pixels;
        std::string error;
        std::uint8_t* held = pixels.reserve(2, 2, error);
        ASSERT_NE(held, nullptr) << error;
        EXPECT_EQ(pixels.reserve(c.width, c.height, error), nullptr);
        EXPECT_EQ(error, "a frame of " + std::to_string(c.width) + " x " + std::to_string(c.height) + " pixels needs " +
                             c.bytes + " bytes, more than this process can have");
        EXPECT_EQ(pixels.reserve(2, 2, error), held);
    }
}

}  // namespace
