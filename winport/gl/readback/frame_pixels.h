// Room for the pixels of a captured frame as GL reads them back. It grows to
// the largest frame once, so a frame after that allocates nothing, and a
// frame larger than the process can hold is refused with a reason, never an
// exception: the capture then ends the program with one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace winport {

class FramePixels {
public:
    // Room for width × height RGBA8 pixels, both above 0; nullptr with the
    // reason in `error` when it cannot be had, keeping what it held.
    std::uint8_t* reserve(int width, int height, std::string& error)
    {
        // In 64 bits whatever size_t is: two ints times 4 stay below 2^64.
        const unsigned long long needed = static_cast<unsigned long long>(width) *
                                          static_cast<unsigned long long>(height) * 4;
        if (needed <= capacity)
            return bytes.get();
        // malloc, not new (std::nothrow): Emscripten's, built without
        // exceptions, aborts where malloc returns null.
        auto* grown = static_cast<std::uint8_t*>(needed <= SIZE_MAX ? std::malloc(static_cast<std::size_t>(needed))
                                                                    : nullptr);
        if (!grown) {
            error = "a frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels needs " +
                    std::to_string(needed) + " bytes, more than this process can have";
            return nullptr;
        }
        bytes.reset(grown);
        capacity = needed;
        return grown;
    }

private:
    struct Free {
        void operator()(std::uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<std::uint8_t, Free> bytes;
    unsigned long long capacity = 0;
};

}  // namespace winport
