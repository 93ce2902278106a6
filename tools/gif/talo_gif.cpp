#include "talo_gif.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace talo::gif {
namespace {

bool fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

std::uint32_t rgbAt(const image::Image& frame, std::size_t pixel)
{
    const std::uint8_t* p = &frame.rgba[pixel * 4];
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

// The colours of every frame, sorted, so the same frames always give the same file.
bool collectColours(const std::vector<image::Image>& frames, std::vector<std::uint32_t>& colours, std::string& reason)
{
    constexpr std::size_t tableLimit = 256;
    std::unordered_set<std::uint32_t> seen;
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const image::Image& frame = frames[index];
        const std::size_t pixels = std::size_t(frame.width) * std::size_t(frame.height);
        for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
            if (frame.rgba[pixel * 4 + 3] != 255)
                return fail(&reason, "frame " + std::to_string(index) + " has a pixel that is not opaque (" +
                                         std::to_string(pixel % frame.width) + ", " +
                                         std::to_string(pixel / frame.width) + "); GIF frames are opaque here");
            if (seen.insert(rgbAt(frame, pixel)).second && seen.size() > tableLimit)
                return fail(&reason, "the frames use more than 256 colours (257 by frame " + std::to_string(index) +
                                         "); a GIF colour table holds 256");
        }
    }
    colours.assign(seen.begin(), seen.end());
    std::sort(colours.begin(), colours.end());
    return true;
}

struct GifCloser {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

struct MapFreer {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

}  // namespace

bool writeGif(const std::string& path, const std::vector<image::Image>& frames, const GifOptions& options,
              std::string* error)
{
    if (frames.empty())
        return fail(error, path + ": no frames");
    const int width = frames.front().width;
    const int height = frames.front().height;
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return fail(error, path + ": GIF frames are 1 to 65535 pixels wide and high, not " + std::to_string(width) +
                               "x" + std::to_string(height));
    for (std::size_t index = 0; index < frames.size(); ++index) {
        const image::Image& frame = frames[index];
        if (frame.width != width || frame.height != height ||
            frame.rgba.size() != std::size_t(width) * std::size_t(height) * 4)
            return fail(error, path + ": frame " + std::to_string(index) + " is " + std::to_string(frame.width) + "x" +
                                   std::to_string(frame.height) + ", frame 0 is " + std::to_string(width) + "x" +
                                   std::to_string(height));
    }
    if (options.delayCentiseconds < 0 || options.delayCentiseconds > 65535)
        return fail(error,
                    path + ": delay " + std::to_string(options.delayCentiseconds) + " is not 0 to 65535 centiseconds");

    std::vector<std::uint32_t> colours;
    std::string reason;
    if (!collectColours(frames, colours, reason))
        return fail(error, path + ": " + reason);

    // GIF tables hold a power of two entries, at least two; the padding repeats
    // the first colour so that the table holds no colour the frames do not use.
    int tableBits = 1;
    while ((std::size_t{1} << tableBits) < colours.size())
        ++tableBits;
    std::vector<GifColorType> table(std::size_t{1} << tableBits);
    std::unordered_map<std::uint32_t, GifPixelType> indexOf;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::uint32_t rgb = colours[i < colours.size() ? i : 0];
        table[i] = {static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                    static_cast<GifByteType>(rgb)};
        if (i < colours.size())
            indexOf[rgb] = static_cast<GifPixelType>(i);
    }
    const std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(static_cast<int>(table.size()), table.data()));
    if (!map)
        return fail(error, path + ": out of memory for the colour table");

    // Opened here rather than by giflib, which makes the file private to its owner (0600).
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0)
        return fail(error, path + ": " + std::strerror(errno));
    // A file that could not be written whole is not left behind as a GIF.
    const auto abandon = [&](int code) {
        std::remove(path.c_str());
        return fail(error, path + ": " + GifErrorString(code));
    };
    int code = 0;
    GifFile gif(EGifOpenFileHandle(file, &code));
    if (!gif) {
        close(file);
        return abandon(code);
    }
    const auto gifFailed = [&] { return abandon(gif->Error); };

    EGifSetGifVersion(gif.get(), true);
    const GifPixelType background = indexOf.at(rgbAt(frames.front(), 0));
    if (EGifPutScreenDesc(gif.get(), width, height, tableBits, background, map.get()) == GIF_ERROR)
        return gifFailed();

    if (options.loop) {
        // Loop count 0: for ever.
        GifByteType loopForever[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif.get(), 11, "NETSCAPE2.0") == GIF_ERROR ||
            EGifPutExtensionBlock(gif.get(), sizeof loopForever, loopForever) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif.get()) == GIF_ERROR)
            return gifFailed();
    }

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = options.delayCentiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType controlBytes[4];
    const auto controlSize = static_cast<int>(EGifGCBToExtension(&control, controlBytes));

    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    // Runs of one colour are the rule in these pictures: skip the hash for them.
    std::uint32_t lastRgb = rgbAt(frames.front(), 0);
    GifPixelType lastIndex = background;
    for (const image::Image& frame : frames) {
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, controlSize, controlBytes) == GIF_ERROR ||
            EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_ERROR)
            return gifFailed();
        for (int y = 0; y < height; ++y) {
            const std::size_t first = std::size_t(y) * std::size_t(width);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t rgb = rgbAt(frame, first + std::size_t(x));
                if (rgb != lastRgb) {
                    lastRgb = rgb;
                    lastIndex = indexOf.at(rgb);
                }
                row[std::size_t(x)] = lastIndex;
            }
            if (EGifPutLine(gif.get(), row.data(), width) == GIF_ERROR)
                return gifFailed();
        }
    }

    if (EGifCloseFile(gif.release(), &code) == GIF_ERROR)
        return abandon(code);
    return true;
}

}  // namespace talo::gif
