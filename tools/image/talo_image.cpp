#include "talo_image.h"

#include <png.h>

#include <climits>
#include <utility>
#include <cstdlib>

namespace talo::image {
namespace {

bool fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::uint8_t* pixels,
              std::ptrdiff_t rowStride, std::string* error) {
  if (width <= 0 || height <= 0 || width > INT_MAX / 4)
    return fail(error, path + ": invalid image size " + std::to_string(width) + "x" +
                           std::to_string(height));
  const std::ptrdiff_t rowBytes = std::ptrdiff_t{width} * 4;
  if (std::abs(rowStride) < rowBytes || std::abs(rowStride) > INT_MAX)
    return fail(error, path + ": row stride " + std::to_string(rowStride) +
                           " does not fit rows of " + std::to_string(rowBytes) + " bytes");

  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = PNG_FORMAT_RGBA;
  // libpng counts the stride in components, which are bytes for 8-bit channels,
  // and takes a negative one as bottom row first, like ours.
  if (!png_image_write_to_file(&png, path.c_str(), 0, pixels, static_cast<png_int_32>(rowStride),
                               nullptr))
    return fail(error, path + ": " + png.message);
  return true;
}

bool readPng(const std::string& path, Image& out, std::string* error) {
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
