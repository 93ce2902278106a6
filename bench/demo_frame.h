// The demo's frame without its window, as the frame benchmarks run it.
#pragma once

#include "kivo10.h"

namespace talo::bench {

// Time values over several turns of the upper bone, so that no run meets
// only one angle; few enough to stay in L1.
constexpr int timeCount = 64;
inline float timeValue(int i) { return 0.37f * static_cast<float>(i % timeCount); }

// The demo with its frame's CPU work (pose, bone matrices, skinning) in reach.
struct Demo : Kivo10 {
    Demo() : Kivo10(GetModuleHandleW(nullptr)) {}
    using Kivo10::poseAndSkin;
};

}  // namespace talo::bench
