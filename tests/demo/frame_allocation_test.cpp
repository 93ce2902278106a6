// The CPU part of a frame (pose, offsets, bone matrices, the copy and the
// skinning) allocates nothing, C or C++.
#include "heap_counter.h"
#include "kivo10_probe.h"

#include <gtest/gtest.h>

namespace {

TEST(Frames, AllocateNothing)
{
    Kivo10Probe demo;
    QuadVertex calQuadVertices[12];
    animTime = 0;
    const std::size_t before = heapAllocations();
    for (int n = 0; n < 1000; ++n)
        demo.poseAndSkin(calQuadVertices);
    EXPECT_EQ(heapAllocations() - before, 0u);
}

}  // namespace
