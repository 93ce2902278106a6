// The demo's frame without its window, as the frame benchmarks and the bare
// loop run it: the demo's own code, and no Win32 call.
#pragma once

#include "kivo10_frame.h"

#include <cstdio>
#include <cstdlib>

namespace talo::bench {

// Time values over several turns of the upper bone, so that no run meets
// only one angle; few enough to stay in L1.
constexpr int timeCount = 64;
inline float timeValue(int i) { return 0.37f * static_cast<float>(i % timeCount); }

// The demo's frame with its GL set-up, its drawing and its CPU work (pose,
// bone matrices, skinning) in reach.
struct Demo : Kivo10Frame {
    using Kivo10Frame::drawFrame;
    using Kivo10Frame::poseAndSkin;
    using Kivo10Frame::setUpGl;
};

// The demo's client size for the bare loops, from TALO_CLIENT_SIZE
// (WIDTHxHEIGHT, as bench/client_size prints the layer's); false without one.
inline bool clientSizeFromEnvironment(int& width, int& height)
{
    const char* size = std::getenv("TALO_CLIENT_SIZE");
    char end = 0;
    return size && std::sscanf(size, "%dx%d%c", &width, &height, &end) == 2 && width > 0 && height > 0;
}

}  // namespace talo::bench
