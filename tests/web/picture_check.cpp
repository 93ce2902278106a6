// The demo's picture checks (tests/demo/picture_checks.h) as a program, for
// the browser tests: it reads a picture as a PAM file, which they write from
// the page's PNGs, and looks for a frame of the demo that it shows.
//
//   picture_check FILE.pam FIRST LAST [PROJECTION_WIDTH PROJECTION_HEIGHT]
//
// Exit 0 and "shows frame N" when one frame from FIRST to LAST passes every
// check; 1 and the closest frame's mismatches when none does; 2 on a bad
// argument or file. The projection is that of the picture's own size unless
// another client size is given, as after a resize.
#include "picture_checks.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using talo::image::Image;

bool readPam(const std::string& path, Image& image, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::string line;
    int depth = 0, maxval = 0;
    std::getline(file, line);
    if (line != "P7") {
        error = path + " is not a PAM file";
        return false;
    }
    while (std::getline(file, line) && line != "ENDHDR") {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "WIDTH")
            words >> image.width;
        else if (key == "HEIGHT")
            words >> image.height;
        else if (key == "DEPTH")
            words >> depth;
        else if (key == "MAXVAL")
            words >> maxval;
    }
    if (image.width <= 0 || image.height <= 0 || depth != 4 || maxval != 255) {
        error = path + " is not an RGBA PAM file of 8-bit samples";
        return false;
    }
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    if (!file.read(reinterpret_cast<char*>(image.rgba.data()), static_cast<std::streamsize>(image.rgba.size()))) {
        error = path + " ends before its last pixel";
        return false;
    }
    return true;
}

bool readNumber(const char* text, int& number)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 1000000)
        return false;
    number = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int first = 0, last = 0;
    if ((argc != 4 && argc != 6) || !readNumber(argv[2], first) || !readNumber(argv[3], last) || last < first) {
        std::fprintf(stderr, "usage: picture_check FILE.pam FIRST LAST [PROJECTION_WIDTH PROJECTION_HEIGHT]\n");
        return 2;
    }
    Image image;
    std::string error;
    if (!readPam(argv[1], image, error)) {
        std::fprintf(stderr, "picture_check: %s\n", error.c_str());
        return 2;
    }
    int projectionWidth = image.width, projectionHeight = image.height;
    if (argc == 6 && (!readNumber(argv[4], projectionWidth) || !readNumber(argv[5], projectionHeight) ||
                      projectionWidth == 0 || projectionHeight == 0)) {
        std::fprintf(stderr, "picture_check: the projection's size must be two whole numbers above 0\n");
        return 2;
    }

    talo::test::FrameSequence frames;
    int closestFrame = -1;
    std::vector<std::string> closest;
    for (int n = 0; n <= last; ++n) {
        const talo::test::Scene scene = frames.next();
        if (n < first)
            continue;
        const std::vector<std::string> mismatches = talo::test::sceneMismatches(image, scene, projectionWidth,
                                                                                projectionHeight);
        if (mismatches.empty()) {
            std::printf("shows frame %d\n", n);
            return 0;
        }
        if (closestFrame < 0 || mismatches.size() < closest.size()) {
            closestFrame = n;
            closest = mismatches;
        }
    }
    std::printf("no frame from %d to %d matches; frame %d is closest and misses:\n", first, last, closestFrame);
    for (const std::string& mismatch : closest)
        std::printf("  %s\n", mismatch.c_str());
    return 1;
}
