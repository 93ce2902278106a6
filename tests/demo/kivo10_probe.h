// The demo class as its tests reach it: made with this module's handle, with
// the key poses, the bone matrices and the CPU part of a frame opened up.
#pragma once

#include "kivo10.h"

struct Kivo10Probe : Kivo10 {
    Kivo10Probe() : Kivo10(GetModuleHandleW(nullptr)) {}
    using Kivo10::animation;
    using Kivo10::boneMatrices;
    using Kivo10::fullTurn;
    using Kivo10::poseAndSkin;
};
