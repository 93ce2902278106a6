/*
 * Checks PNG writing and reading through temporary files, with pixels as RGBA bytes, top row
 * first. One constant 3 x 2 picture serves several tests: layout stores its rows in another order
 * or with padding, and what is read back must equal the constant. Failures are checked as closely
 * as successes: the call returns false, the error names the path, and a failed write to a full
 * disk leaves no file while a failed read leaves an empty image. The size limit is also tested on
 * its own, without any pixels.
 */
#include "talo_image.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using talo::image::Image;
using talo::image::readPng;
using talo::image::writePng;
using talo::test::tempPath;

// A 3 x 2 picture whose every byte differs, alpha included, so a swapped
// channel, a flipped row or premultiplied alpha shows.
const std::vector<std::uint8_t> topFirst = {
    255, 0,  0,  255, 0,  255, 0,  128, 0,  0,   255, 0,    // top row
    10,  20, 30, 40,  50, 60,  70, 80,  90, 100, 110, 120,  // bottom row
};
constexpr int pictureWidth = 3;
constexpr int pictureHeight = 2;
// 3 pixels of 4 bytes, so 12 bytes without padding.
constexpr std::size_t rowBytes = pictureWidth * 4;

// The same rows laid out with `padding` bytes after each, in the given order.
std::vector<std::uint8_t> layout(bool bottomFirst, std::size_t padding)
{
    std::vector<std::uint8_t> buffer;
    for (int i = 0; i < pictureHeight; ++i) {
        // With bottomFirst, i = 0 takes row 1 and i = 1 takes row 0.
        const int row = bottomFirst ? pictureHeight - 1 - i : i;
        buffer.insert(buffer.end(), topFirst.begin() + row * rowBytes, topFirst.begin() + (row + 1) * rowBytes);
        // 0xEE (238) occurs nowhere in the picture, so padding mistaken for pixels cannot pass
        // unnoticed.
        buffer.insert(buffer.end(), padding, 0xEE);
    }
    return buffer;
}

TEST(WritePng, RoundTripsEveryLayoutTopRowFirst)
{
    struct Case {
        const char* name;
        bool bottomFirst;
        std::size_t padding;
    };
    const Case cases[] = {
        {"packed, top first", false, 0},
        {"padded, top first", false, 4},
        {"packed, bottom first", true, 0},
        {"padded, bottom first", true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> buffer = layout(c.bottomFirst, c.padding);
        const auto stride = static_cast<std::ptrdiff_t>(rowBytes + c.padding);
        const std::string path = tempPath("layout.png");
        std::string error;
        // The sign of the stride gives the row order, while the pointer is the start of the buffer
        // either way. For the last case it is -(12 + 8) = -20, and buffer.data() points at the
        // bottom row, not the top one.
        ASSERT_TRUE(
            writePng(path, pictureWidth, pictureHeight, buffer.data(), c.bottomFirst ? -stride : stride, &error))
            << error;
        Image read;
        ASSERT_TRUE(readPng(path, read, &error)) << error;
        EXPECT_EQ(read.width, pictureWidth);
        EXPECT_EQ(read.height, pictureHeight);
        EXPECT_EQ(read.rgba, topFirst);
        std::remove(path.c_str());
    }
}

TEST(WritePng, RejectsBadArguments)
{
    struct Case {
        const char* name;
        std::string path;
        int width;
        int height;
        std::ptrdiff_t stride;
    };
    const std::ptrdiff_t stride = rowBytes;
    // The two short strides are 11 and -11, one byte less than a row in either direction. The
    // largest size comes to 32768 * 32768 * 4 = 2^32 bytes, the first value that 32 bits cannot
    // hold.
    const Case cases[] = {
        {"zero width", tempPath("bad.png"), 0, pictureHeight, stride},
        {"negative height", tempPath("bad.png"), pictureWidth, -1, stride},
        {"stride shorter than a row", tempPath("bad.png"), pictureWidth, pictureHeight, stride - 1},
        {"negative stride shorter than a row", tempPath("bad.png"), pictureWidth, pictureHeight, 1 - stride},
        {"folder that does not exist", tempPath("missing/bad.png"), pictureWidth, pictureHeight, stride},
        // Refused before a pixel is read: there are not that many.
        {"more than libpng writes", tempPath("bad.png"), 32768, 32768, 32768 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(writePng(c.path, c.width, c.height, topFirst.data(), c.stride, &error));
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// libpng's simplified writer counts the whole picture's bytes in 32 bits.
TEST(FitsPng, TakesUpTo4GiBOfPixels)
{
    // 32768 * 32767 * 4 is 4294836224 bytes, one row of 131072 short of 2^32.
    EXPECT_TRUE(talo::image::fitsPng(32768, 32767));
    EXPECT_TRUE(talo::image::fitsPng(1, INT_MAX / 4));
    std::string error;
    EXPECT_FALSE(talo::image::fitsPng(32768, 32768, &error));
    EXPECT_EQ(error, "image size 32768x32768 is more than libpng writes: 4 GiB of pixels");
    // Guards against a product that wraps: 70000 * 70000 * 4 is 19600000000, which cut to 32 bits
    // becomes 2420130816 and would seem to fit.
    EXPECT_FALSE(talo::image::fitsPng(70000, 70000));
}

// A full disk (a link to /dev/full, on any machine, root or not) fails a big
// picture inside libpng's writes, which name no cause, and a small one when
// it is flushed: the error says why, and nothing of the picture stays.
TEST(WritePng, SaysWhenTheDiskIsFull)
{
    // Noise hardly compresses, so the 262144 bytes stay big enough in the PNG to overflow the
    // file's buffer while libpng is still writing.
    std::vector<std::uint8_t> noise(256 * 256 * 4);
    // A fixed start gives the same noise on every run. The generator works modulo 2^32, and each
    // byte comes from the top 8 bits because the low bits of such a generator repeat after short
    // periods.
    std::uint32_t state = 1;
    for (std::uint8_t& byte : noise)
        byte = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    struct Case {
        const char* name;
        int width;
        int height;
        const std::uint8_t* pixels;
    };
    const Case cases[] = {
        {"noise, far beyond the file's buffer", 256, 256, noise.data()},
        {"a few pixels, within it", pictureWidth, pictureHeight, topFirst.data()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("full.png");
        std::remove(path.c_str());
        ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
        std::string error;
        EXPECT_FALSE(writePng(path, c.width, c.height, c.pixels, std::ptrdiff_t{c.width} * 4, &error));
        // The whole message is compared, so both the failure during writing and the one on
        // flushing must report the system's reason.
        EXPECT_EQ(error, path + ": No space left on device");
        struct stat left;
        EXPECT_NE(lstat(path.c_str(), &left), 0) << "the file is still there";
        std::remove(path.c_str());
    }
}

// The file is written with libpng directly, since writePng takes four bytes a pixel and this test
// needs a PNG without alpha. Each pixel must gain an alpha of 255: 1, 2, 3 becomes 1, 2, 3, 255.
TEST(ReadPng, ConvertsOtherFormatsToOpaqueRgba)
{
    const std::uint8_t rgb[] = {1, 2, 3, 4, 5, 6};
    const std::string path = tempPath("rgb.png");
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 2;
    png.height = 1;
    png.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, rgb, 0, nullptr)) << png.message;

    Image read;
    std::string error;
    ASSERT_TRUE(readPng(path, read, &error)) << error;
    EXPECT_EQ(read.width, 2);
    EXPECT_EQ(read.height, 1);
    EXPECT_EQ(read.rgba, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    std::remove(path.c_str());
}

TEST(ReadPng, FailsOnMissingAndForeignFilesAndLeavesTheImageEmpty)
{
    const std::string foreign = tempPath("foreign.png");
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before readPng opens it.
    std::ofstream(foreign) << "not a PNG file\n";
    for (const std::string& path : {tempPath("missing.png"), foreign}) {
        SCOPED_TRACE(path);
        // Starts as a filled 1 x 1 picture, so the checks below pass only if the failed read
        // clears it.
        Image read{1, 1, {0, 0, 0, 0}};
        std::string error;
        EXPECT_FALSE(readPng(path, read, &error));
        EXPECT_EQ(read.width, 0);
        EXPECT_EQ(read.height, 0);
        EXPECT_TRUE(read.rgba.empty());
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    std::remove(foreign.c_str());
}

}  // namespace
