// Starts a program with a module preloaded and the time of the exec in
// TALO_EXEC_NS (CLOCK_MONOTONIC nanoseconds), for bench/first_frame.cpp to
// measure the program's start-up from. Nothing is preloaded into the
// launcher itself, so loading the module is the program's cost alone.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: first_frame_launch MODULE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    setenv("LD_PRELOAD", argv[1], 1);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    setenv("TALO_EXEC_NS", std::to_string(now.tv_sec * 1000000000LL + now.tv_nsec).c_str(), 1);
    execv(argv[2], argv + 2);
    std::perror("first_frame_launch: exec");
    return 127;
}
