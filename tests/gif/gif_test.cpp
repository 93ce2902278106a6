// GIFs written by talo_gif and pngs2gif, decoded again with giflib's own reader.
#include "talo_gif.h"
#include "talo_image.h"
#include "gif_decode.h"
#include "process.h"
#include "temp_files.h"
#include "tool_failure.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using talo::gif::GifOptions;
using talo::gif::writeGif;
using talo::image::Image;
using talo::test::coloursOf;
using talo::test::DecodedGif;
using talo::test::decodeGif;
using talo::test::expectToolFailure;
using talo::test::Finished;
using talo::test::rgbOf;
using talo::test::tempPath;

// Colour number i of a set of distinct colours with every channel in use.
std::uint32_t colour(int i)
{
    // Red is i itself, which keeps colours 0 to 255 apart: colour(1) is 0x01FE25. Number 256
    // overflows its channel, but the three low bytes the frames keep come to 255, 255, 0, still
    // unlike colour(255), which is 255, 0, 219. The 257-colour case relies on that.
    return std::uint32_t(i) << 16 | std::uint32_t(255 - i) << 8 | std::uint32_t((i * 37) & 255);
}

// 32 x 8 frames (256 pixels) cycling through `colours` colours, shifted per frame,
// so every colour appears and no two frames are alike.
std::vector<Image> syntheticFrames(int colours, int count)
{
    std::vector<Image> frames;
    for (int f = 0; f < count; ++f) {
        Image frame{32, 8, {}};
        for (int pixel = 0; pixel < 32 * 8; ++pixel) {
            // Each frame starts 7 colours further on. With 4 colours, frames 0, 1 and 2 start at
            // colours 0, 3 and 2.
            const std::uint32_t rgb = colour((pixel + 7 * f) % colours);
            frame.rgba.insert(frame.rgba.end(),
                              {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb), 255});
        }
        frames.push_back(frame);
    }
    return frames;
}

TEST(WriteGif, KeepsEveryPixelAndOnlyTheUsedColours)
{
    struct Case {
        int colours;
        std::size_t tableSize;  // a power of two, at least 2
    };
    // A GIF colour table has 2 to 256 entries, always a power of two. So 1 colour is padded to 2
    // entries, 3 to 4 and 5 to 8, while 4 and 256 fill their tables exactly.
    const Case cases[] = {{1, 2}, {3, 4}, {4, 4}, {5, 8}, {256, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.colours) + " colours");
        const std::vector<Image> frames = syntheticFrames(c.colours, 3);
        const std::string path = tempPath("colours.gif");
        std::string error;
        ASSERT_TRUE(writeGif(path, frames, GifOptions{}, &error)) << error;
        DecodedGif decoded;
        decodeGif(path, decoded);
        std::remove(path.c_str());
        // A failed ASSERT inside decodeGif returns from decodeGif alone and the test runs on, so
        // the count is asserted here before the frames are indexed.
        ASSERT_EQ(decoded.frames.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_EQ(decoded.frames[i].width, frames[i].width);
            EXPECT_EQ(decoded.frames[i].height, frames[i].height);
            EXPECT_EQ(decoded.frames[i].rgba, frames[i].rgba);
        }
        EXPECT_EQ(decoded.palette.size(), c.tableSize);
        // Compared as sets, the padding must repeat a used colour: with 3 colours in a table of 4,
        // a fourth entry of some new colour would fail here.
        EXPECT_EQ(std::set<std::uint32_t>(decoded.palette.begin(), decoded.palette.end()), coloursOf(frames));
        EXPECT_FALSE(decoded.hasLocalTables);
    }
}

TEST(WriteGif, WritesTheAskedDelayAndLoop)
{
    struct Case {
        GifOptions options;
        int loopCount;
    };
    // The delays 0 and 65535 are the two ends of the 16-bit field. A looping file stores a count
    // of 0; one that plays once has no loop block at all, which decodes as -1.
    const Case cases[] = {{{4, true}, 0}, {{0, true}, 0}, {{65535, false}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.options.delayCentiseconds) +
                     (c.options.loop ? ", looping" : ", once"));
        const std::string path = tempPath("options.gif");
        std::string error;
        ASSERT_TRUE(writeGif(path, syntheticFrames(4, 5), c.options, &error)) << error;
        DecodedGif decoded;
        decodeGif(path, decoded);
        std::remove(path.c_str());
        // Five frames, five equal delays: a delay written for the first frame only would show.
        EXPECT_EQ(decoded.delays, std::vector<int>(5, c.options.delayCentiseconds));
        EXPECT_EQ(decoded.loopCount, c.loopCount);
    }
}

TEST(WriteGif, RejectsFramesItCannotKeepExactly)
{
    std::vector<Image> translucent = syntheticFrames(2, 2);
    // Row 1, column 1 of a frame 32 wide is pixel 32 + 1 = 33; four bytes each, plus 3 to reach
    // alpha. The value 254 is the least step away from opaque.
    translucent[1].rgba[4 * 33 + 3] = 254;  // pixel (1, 1)
    std::vector<Image> mixedSizes = syntheticFrames(2, 2);
    // 8 x 32 has the same 256 pixels as 32 x 8, so the buffer still matches its frame and the
    // shape alone is wrong.
    mixedSizes[1] = Image{8, 32, mixedSizes[1].rgba};
    struct Case {
        const char* name;
        std::string path;
        std::vector<Image> frames;
        GifOptions options;
        const char* reason;
    };
    // The 257 colours need both frames. A frame has 256 pixels, so frame 0 shows colours 0 to 255,
    // and frame 1, starting at colour 7, brings in number 256. This makes the limit count over the
    // whole GIF, not per frame. The two delays lie one step outside 0 to 65535.
    const Case cases[] = {
        {"no frames", tempPath("bad.gif"), {}, {}, "no frames"},
        {"257 colours", tempPath("bad.gif"), syntheticFrames(257, 2), {}, "more than 256 colours"},
        {"translucent pixel", tempPath("bad.gif"), translucent, {}, "frame 1 has a pixel that is not opaque (1, 1)"},
        {"mixed sizes", tempPath("bad.gif"), mixedSizes, {}, "frame 1 is 8x32, frame 0 is 32x8"},
        {"negative delay", tempPath("bad.gif"), syntheticFrames(2, 1), {-1, true}, "delay -1"},
        {"delay past 16 bits", tempPath("bad.gif"), syntheticFrames(2, 1), {65536, true}, "delay 65536"},
        {"folder that does not exist", tempPath("missing/bad.gif"), syntheticFrames(2, 1), {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(writeGif(c.path, c.frames, c.options, &error));
        // rfind from position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::remove(tempPath("bad.gif").c_str());
}

// A full disk (a link to /dev/full) fails many frames inside giflib's writes
// and one small frame when the file is closed: either way nothing of the GIF
// stays, as with the PNGs.
TEST(WriteGif, LeavesNoFileWhenTheDiskIsFull)
{
    struct Case {
        const char* name;
        std::vector<Image> frames;
    };
    const Case cases[] = {
        {"200 frames, far beyond the file's buffer", syntheticFrames(256, 200)},
        {"one frame, within it", syntheticFrames(2, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("full.gif");
        // symlink fails when the name already exists, so whatever an earlier run left is removed
        // first.
        std::remove(path.c_str());
        ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
        std::string error;
        EXPECT_FALSE(writeGif(path, c.frames, {}, &error));
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
        struct stat left;
        // lstat asks about the link itself and not about /dev/full behind it, so a failure means
        // the name is gone.
        EXPECT_NE(lstat(path.c_str(), &left), 0) << "the file is still there";
        std::remove(path.c_str());
    }
}

// The tool's own path goes in front as argv[0], so callers pass only the arguments that follow it.
Finished runPngs2gif(const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{TALO_PNGS2GIF};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return talo::test::runToEnd(argv);
}

TEST(Pngs2gif, EncodesThePngsInTheOrderGiven)
{
    // The three frames start at different colours, so PNGs taken in another order fail the pixel
    // comparison.
    const std::vector<Image> frames = syntheticFrames(4, 3);
    std::vector<std::string> inputs;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string png = tempPath("frame" + std::to_string(i) + ".png");
        std::string error;
        ASSERT_TRUE(talo::image::writePng(png, frames[i].width, frames[i].height, frames[i].rgba.data(),
                                          frames[i].width * 4, &error))
            << error;
        inputs.push_back(png);
    }
    struct Case {
        std::vector<std::string> options;
        int delay;
        int loopCount;
    };
    // The first case gives no options and so pins the tool's defaults: 4 centiseconds a frame,
    // looping for ever.
    const Case cases[] = {{{}, 4, 0}, {{"--delay", "7", "--no-loop"}, 7, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.delay));
        const std::string gif = tempPath("tool.gif");
        // The order on the command line is options, output GIF, then the PNGs in frame order.
        std::vector<std::string> arguments = c.options;
        arguments.push_back(gif);
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        const Finished result = runPngs2gif(arguments);
        ASSERT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "");
        DecodedGif decoded;
        decodeGif(gif, decoded);
        std::remove(gif.c_str());
        ASSERT_EQ(decoded.frames.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(decoded.frames[i].rgba, frames[i].rgba) << "frame " << i;
        EXPECT_EQ(decoded.delays, std::vector<int>(frames.size(), c.delay));
        EXPECT_EQ(decoded.loopCount, c.loopCount);
    }
    for (std::size_t i = 0; i < frames.size(); ++i)
        std::remove(tempPath("frame" + std::to_string(i) + ".png").c_str());
}

TEST(Pngs2gif, FailsWithOneLineSayingWhy)
{
    // Nothing creates this file. The first case has a valid command line and fails on reading its
    // input, with status 1; the others are wrong as command lines and must give 2, even where they
    // name the missing file too.
    const std::string missing = tempPath("missing.png");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string reason;
    };
    const std::string out = tempPath("out.gif");
    const Case cases[] = {
        {{out, missing}, 1, missing},
        {{out}, 2, "needs an output GIF and at least one PNG"},
        {{"--delay", "soon", out, missing}, 2, "bad delay \"soon\""},
        {{"--fast", out, missing}, 2, "unknown option --fast"},
        {{"--delay"}, 2, "--delay needs a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        expectToolFailure(runPngs2gif(c.arguments), "pngs2gif", c.status, c.reason);
    }
}

}  // namespace
