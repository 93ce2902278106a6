// Decodes a GIF with giflib's own reader, for tests that check what was written.
#pragma once

#include "talo_image.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace talo::test {

// Packs the first three bytes at p as 0xRRGGBB: 255, 128, 0 gives 0xFF8000. Alpha is never read,
// so RGBA pixels and three-byte table entries compare alike.
inline std::uint32_t rgbOf(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
}

// decodeGif appends to the vectors and does not clear them, so each decode needs a fresh object.
struct DecodedGif {
    std::vector<image::Image> frames;
    std::vector<int> delays;             // centiseconds, per frame
    std::vector<std::uint32_t> palette;  // the global colour table
    bool hasLocalTables = false;
    int loopCount = -1;  // from NETSCAPE2.0; -1 when the file has none
};

// The count is spread over two neighbouring blocks: the 11-byte application name, then 3 bytes of
// data, a 1 and the count with its low byte first. Data of 1, 44, 1 gives 44 + 256 = 300. A stored
// 0 means looping for ever, which is why a missing count is -1.
inline int netscapeLoopCount(const ExtensionBlock* blocks, int count)
{
    for (int i = 0; i + 1 < count; ++i) {
        const ExtensionBlock& application = blocks[i];
        const ExtensionBlock& data = blocks[i + 1];
        if (application.Function == APPLICATION_EXT_FUNC_CODE && application.ByteCount == 11 &&
            std::equal(application.Bytes, application.Bytes + 11, "NETSCAPE2.0") &&
            data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount == 3 && data.Bytes[0] == 1)
            return data.Bytes[1] | data.Bytes[2] << 8;
    }
    return -1;
}

// Fails the calling test (through ASSERT) when the file does not decode.
inline void decodeGif(const std::string& path, DecodedGif& out)
{
    int code = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &code);
    ASSERT_NE(gif, nullptr) << GifErrorString(code);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    ASSERT_NE(gif->SColorMap, nullptr);
    for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
        const GifColorType& c = gif->SColorMap->Colors[i];
        const std::uint8_t rgb[] = {c.Red, c.Green, c.Blue};
        out.palette.push_back(rgbOf(rgb));
    }
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        // Each frame has to cover the whole screen, so its pixels can be compared directly,
        // without drawing it over the frame before.
        ASSERT_EQ(saved.ImageDesc.Left, 0);
        ASSERT_EQ(saved.ImageDesc.Top, 0);
        ASSERT_EQ(saved.ImageDesc.Width, gif->SWidth);
        ASSERT_EQ(saved.ImageDesc.Height, gif->SHeight);
        out.hasLocalTables = out.hasLocalTables || saved.ImageDesc.ColorMap != nullptr;
        image::Image frame{saved.ImageDesc.Width, saved.ImageDesc.Height, {}};
        for (int pixel = 0; pixel < frame.width * frame.height; ++pixel) {
            const GifByteType index = saved.RasterBits[pixel];
            // An index can reach 255 while the table may hold as few as 2 colours, so it is
            // checked before the lookup.
            ASSERT_LT(index, gif->SColorMap->ColorCount);
            const GifColorType& c = gif->SColorMap->Colors[index];
            frame.rgba.insert(frame.rgba.end(), {c.Red, c.Green, c.Blue, 255});
        }
        out.frames.push_back(frame);
        GraphicsControlBlock control{};
        // This also fails for a frame without a graphics control block, so delays stays in step
        // with frames.
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        out.delays.push_back(control.DelayTime);
    }
    // giflib hangs the extension blocks it reads before an image on that image, so the loop block
    // is found with the first frame.
    if (gif->ImageCount > 0)
        out.loopCount = netscapeLoopCount(gif->SavedImages[0].ExtensionBlocks, gif->SavedImages[0].ExtensionBlockCount);
    DGifCloseFile(gif, &code);
}

inline std::set<std::uint32_t> coloursOf(const std::vector<image::Image>& frames)
{
    std::set<std::uint32_t> colours;
    for (const image::Image& frame : frames)
        for (std::size_t p = 0; p < frame.rgba.size(); p += 4)
            colours.insert(rgbOf(&frame.rgba[p]));
    return colours;
}

}  // namespace talo::test
