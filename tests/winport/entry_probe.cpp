// A program for the entry test: prints what wWinMain was given, the command
// line as hexadecimal code points.
#include <windows.h>

#include <cstdio>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand)
{
    std::printf("instance %s, previous %s, show %d, line", instance == GetModuleHandleW(nullptr) ? "module" : "other",
                previousInstance ? "set" : "null", showCommand);
    for (const WCHAR* c = commandLine; *c; ++c)
        std::printf(" %x", static_cast<unsigned>(*c));
    std::printf("\n");
    return 3;
}
