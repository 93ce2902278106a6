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

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::uint8_t* pixels, std::ptrdiff_t rowStride,
              std::string* error)
{
    if (width <= 0 || height <= 0 || width > INT_MAX / 4)
        return fail(error, path + ": invalid image size " + std::to_string(width) + "x" + std::to_string(height));
    const std::ptrdiff_t rowBytes = std::ptrdiff_t{width} * 4;
    if (std::abs(rowStride) < rowBytes || std::abs(rowStride) > INT_MAX)
        return fail(error, path + ": row stride " + std::to_string(rowStride) + " does not fit rows of " +
                               std::to_string(rowBytes) + " bytes");

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGBA;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return fail(error, path + ": " + std::strerror(errno));
    // libpng counts the stride in components, which are bytes for 8-bit channels,
    // and takes a negative one as bottom row first, like ours.
    errno = 0;
    const bool encoded = png_image_write_to_stdio(&png, file, 0, pixels, static_cast<png_int_32>(rowStride), nullptr);
    // libpng says only "Write Error" when a write fails; errno says why (a full disk).
    std::string reason = encoded ? "" : errno != 0 ? std::strerror(errno) : png.message;
    if (reason.empty() && (std::fflush(file) != 0 || std::ferror(file)))
        reason = std::strerror(errno);
    if (std::fclose(file) != 0 && reason.empty())
        reason = std::strerror(errno);
    if (reason.empty())
        return true;
    std::remove(path.c_str());
    return fail(error, path + ": " + reason);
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
