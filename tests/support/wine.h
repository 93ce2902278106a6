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

// The command running a program of that tree, given by its path inside it:
// through the tree's runner, which gives Wine the tree's prefix and settings.
inline std::vector<std::string> underWine(const std::string& program)
{
    const std::string tree = windowsBuildDir();
    return {tree + "/wine-run", tree + "/" + program};
}

// xwin find's options naming the window of a program run so: its file name,
// which Wine gives the window's class (WM_CLASS), and not the pid, since the
// process started need not be the program's (a Wine loader of the other
// pointer width starts it as another one).
inline std::vector<std::string> wineWindowOwner(const std::string& program)
{
    return {"--class", program.substr(program.rfind('/') + 1)};
}

}  // namespace talo::test
