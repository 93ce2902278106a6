// The weston of the test process's own windows on the Wayland backend: a
// GoogleTest global environment starts it, with the tests' module, before
// the first case, and names it in the process's WAYLAND_DISPLAY,
// XDG_RUNTIME_DIR and WINPORT_BACKEND before the layer connects (the layer
// chooses its backend once a process); it ends after the last case, with the
// programs the cases started on it gone.
#pragma once

#include "weston.h"

#include <gtest/gtest.h>

namespace talo::test {

// A new environment for testing::AddGlobalTestEnvironment.
testing::Environment* westonForProcess();

// That weston while it runs; nullptr before and after.
Weston* processWeston();

}  // namespace talo::test
