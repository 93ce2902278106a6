#include "talo_image.h"

#include <png.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>
#include <cstdlib>

namespace talo::image {
namespace {

bool fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Why these arguments make no picture; empty when they make one.
std::string badArguments(int width, int height, std::ptrdiff_t rowStride)
{
    std::string reason;
    if (!fitsPng(width, height, &reason))
        return reason;
    const std::ptrdiff_t rowBytes = std::ptrdiff_t{width} * 4;
    if (std::abs(rowStride) < rowBytes || std::abs(rowStride) > INT_MAX)
        return "row stride " + std::to_string(rowStride) + " does not fit rows of " + std::to_string(rowBytes) +
               " bytes";
    return "";
}

// Encodes the picture into `file` and flushes it; why it failed, empty when done.
std::string encode(std::FILE* file, int width, int height, const std::uint8_t* pixels, std::ptrdiff_t rowStride)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGBA;
    // libpng counts the stride in components, which are bytes for 8-bit channels,
    // and takes a negative one as bottom row first, like ours.
    errno = 0;
    const bool encoded = png_image_write_to_stdio(&png, file, 0, pixels, static_cast<png_int_32>(rowStride), nullptr);
    // libpng says only "Write Error" when a write fails; errno says why (a full disk).
    if (!encoded)
        return errno != 0 ? std::strerror(errno) : png.message;
    if (std::fflush(file) != 0 || std::ferror(file))
        return std::strerror(errno);
    return "";
}

}  // namespace

bool fitsPng(int width, int height, std::string* error)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width <= 0 || height <= 0 || width > INT_MAX / 4)
        return fail(error, "invalid image size " + size);
    if (static_cast<unsigned long long>(width) * 4 * static_cast<unsigned long long>(height) > 0xFFFFFFFFull)
        return fail(error, "image size " + size + " is more than libpng writes: 4 GiB of pixels");
    return true;
}

bool writePng(const std::string& path, int width, int height, const std::uint8_t* pixels, std::ptrdiff_t rowStride,
              std::string* error)
{
    const std::string bad = badArguments(width, height, rowStride);
    if (!bad.empty())
        return fail(error, path + ": " + bad);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return fail(error, path + ": " + std::strerror(errno));
    std::string reason = encode(file, width, height, pixels, rowStride);
    if (std::fclose(file) != 0 && reason.empty())
        reason = std::strerror(errno);
    if (reason.empty())
        return true;
    std::remove(path.c_str());
    return fail(error, path + ": " + reason);
}

bool writePng(std::FILE* file, const std::string& name, int width, int height, const std::uint8_t* pixels,
              std::ptrdiff_t rowStride, std::string* error)
{
    std::string reason = badArguments(width, height, rowStride);
    if (reason.empty())
        reason = encode(file, width, height, pixels, rowStride);
    return reason.empty() || fail(error, name + ": " + reason);
}

bool readPng(const std::string& path, Image& out, std::string* error)
{
    out = Image{};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return fail(error, path + ": " + png.message);
    png.format = PNG_FORMAT_RGBA;
    // libpng's own size macro works in 32 bits; a large header would wrap it.
    std::vector<std::uint8_t> rgba(std::size_t{png.width} * png.height * 4);
    if (!png_image_finish_read(&png, nullptr, rgba.data(), 0, nullptr))
        return fail(error, path + ": " + png.message);
    out.width = static_cast<int>(png.width);
    out.height = static_cast<int>(png.height);
    out.rgba = std::move(rgba);
    return true;
}

}  // namespace talo::image
