// The Windows build tree that scripts/lib/windows.sh makes beside a Linux
// one, and how a test runs its programs under Wine on the same X server.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace talo::test {

// The Windows build tree named by TALO_WINDOWS_BUILD; empty when there is none.
inline std::string windowsBuildDir()
{
    const char* dir = std::getenv("TALO_WINDOWS_BUILD");
    return dir ? dir : "";
}

// The command running a program of that tree, given by its path inside it;
// without address randomization, which now and then makes Wine fail to start
// (cmake/mingw-w64-x86_64.cmake says why).
inline std::vector<std::string> underWine(const std::string& program)
{
    return {"/usr/bin/env", "setarch", "-R", "wine", windowsBuildDir() + "/" + program};
}

// The tree's own prefix, nothing on stderr from Wine itself, and no installer
// dialog that could wait for a person.
inline std::vector<std::string> wineEnvironment()
{
    return {"WINEPREFIX=" + windowsBuildDir() + "/wineprefix", "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
}

}  // namespace talo::test
