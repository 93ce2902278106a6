// 8-bit RGBA PNG files, rows top first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace talo::image {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, top row first
};

// Whether writePng takes a width × height picture: both above 0 and at most
// 4 GiB of pixels, which libpng's simplified writer counts in 32 bits. When
// not, and `error` is given, says why in one line.
bool fitsPng(int width, int height, std::string* error = nullptr);

// Writes `pixels` (RGBA8) to `path`. `rowStride` is the step in bytes from one
// row of the buffer to the next; a negative step means the buffer starts with
// the bottom row, as glReadPixels leaves it, so the caller needs no flipped
// copy. On failure removes what it wrote, returns false and, when `error` is
// given, says why in one line.
bool writePng(const std::string& path, int width, int height, const std::uint8_t* pixels, std::ptrdiff_t rowStride,
              std::string* error = nullptr);

// The same into `file`, open for writing, which it flushes and leaves open
// for the caller to close; `name` names it in the error. On failure what it
// wrote stays: the caller discards the file.
bool writePng(std::FILE* file, const std::string& name, int width, int height, const std::uint8_t* pixels,
              std::ptrdiff_t rowStride, std::string* error = nullptr);

// Reads any PNG file into `out`, converted to RGBA8. On failure returns false,
// leaves `out` empty and, when `error` is given, says why in one line.
bool readPng(const std::string& path, Image& out, std::string* error = nullptr);

}  // namespace talo::image
