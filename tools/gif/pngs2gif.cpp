// pngs2gif: PNG frames in, one looping animated GIF out, colours kept exactly.
#include "talo_gif.h"
#include "talo_image.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char usage[] = "usage: pngs2gif [--delay CENTISECONDS] [--no-loop] OUT.gif IN.png...\n"
                     "Writes the PNG frames, in the order given, as an animated GIF with one global\n"
                     "colour table of exactly the colours they use (at most 256; no dithering).\n"
                     "  --delay CS   time between frames in centiseconds (default 4)\n"
                     "  --no-loop    play once instead of looping for ever\n";

[[noreturn]] void fail(const std::string& reason, int status = 1)
{
    std::fprintf(stderr, "pngs2gif: %s\n", reason.c_str());
    std::exit(status);
}

[[noreturn]] void badUsage(const std::string& reason) { fail(reason + " (pngs2gif --help for usage)", 2); }

}  // namespace

int main(int argc, char** argv)
{
    talo::gif::GifOptions options;
    int next = 1;
    for (; next < argc && argv[next][0] == '-'; ++next) {
        const std::string option = argv[next];
        if (option == "--help" || option == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (option == "--no-loop") {
            options.loop = false;
        } else if (option == "--delay") {
            if (next + 1 == argc)
                badUsage("--delay needs a number of centiseconds");
            const char* value = argv[++next];
            char* end = nullptr;
            const long delay = std::strtol(value, &end, 10);
            if (!*value || *end || delay < 0 || delay > 65535)
                badUsage(std::string("bad delay \"") + value + "\" (0 to 65535 centiseconds)");
            options.delayCentiseconds = static_cast<int>(delay);
        } else {
            badUsage("unknown option " + option);
        }
    }
    if (argc - next < 2)
        badUsage("needs an output GIF and at least one PNG");
    const std::string output = argv[next++];

    std::vector<talo::image::Image> frames(static_cast<std::size_t>(argc - next));
    std::string error;
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (!talo::image::readPng(argv[next + static_cast<int>(i)], frames[i], &error))
            fail(error);
    if (!talo::gif::writeGif(output, frames, options, &error))
        fail(error);
    return 0;
}
