// Compiled into each suite whose cases run once per backend: on the Wayland
// backend the process starts a weston of its own.
#include "weston_environment.h"

#include <cstdlib>
#include <cstring>

namespace {

bool onWayland()
{
    const char* backend = std::getenv("WINPORT_BACKEND");
    return backend && std::strcmp(backend, "wayland") == 0;
}

const testing::Environment* const environment =
    onWayland() ? testing::AddGlobalTestEnvironment(talo::test::westonForProcess()) : nullptr;

}  // namespace
