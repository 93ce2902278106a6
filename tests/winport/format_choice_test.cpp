// The closest-format choice on made-up formats: no X server needed.
#include "format_choice.h"
#include "shell_request.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using winport::chooseFormat;
using winport::contenders;
using winport::FormatTraits;

// Double-buffered RGBA8 with depth 24 and stencil 8: what Mesa offers.
FormatTraits rgba8(int depth = 24, int stencil = 8)
{
    FormatTraits f;
    f.doubleBuffer = true;
    f.colorBits = 32;
    f.redBits = f.greenBits = f.blueBits = f.alphaBits = 8;
    f.depthBits = depth;
    f.stencilBits = stencil;
    return f;
}

template <typename Change>
FormatTraits rgba8With(Change change)
{
    FormatTraits f = rgba8();
    change(f);
    return f;
}

template <typename Change>
PIXELFORMATDESCRIPTOR requestWith(Change change)
{
    PIXELFORMATDESCRIPTOR request = shellRequest();
    change(request);
    return request;
}

// What glXChooseFBConfig tells of a format: the flags, and 1 for each buffer it has.
FormatTraits told(FormatTraits f)
{
    for (int* size : {&f.alphaBits, &f.depthBits, &f.stencilBits, &f.accumBits, &f.auxBuffers})
        *size = *size > 0;
    f.colorBits = f.redBits = f.greenBits = f.blueBits = f.samples = 0;
    return f;
}

// The closest format found the way ChoosePixelFormat finds it: among the
// contenders picked from what GLX tells, by their real sizes.
int closestAmongContenders(const PIXELFORMATDESCRIPTOR& request, const std::vector<FormatTraits>& formats)
{
    std::vector<FormatTraits> toldFormats;
    for (const FormatTraits& f : formats)
        toldFormats.push_back(told(f));
    const std::vector<int> picked = contenders(request, toldFormats.data(), static_cast<int>(toldFormats.size()));
    std::vector<FormatTraits> sized;
    for (int index : picked)
        sized.push_back(formats[static_cast<std::size_t>(index)]);
    const int best = chooseFormat(request, sized.data(), static_cast<int>(sized.size()));
    return best ? picked[static_cast<std::size_t>(best - 1)] + 1 : 0;
}

struct Case {
    const char* name;
    PIXELFORMATDESCRIPTOR request;
    std::vector<FormatTraits> formats;
    int expected;  // 1-based, 0 = none
};

TEST(ChooseFormat, PicksTheClosestFormatByRank)
{
    const Case cases[] = {
        {"no formats", shellRequest(), {}, 0},
        {"hard constraints drop single buffering and colour index",
         shellRequest(),
         {rgba8With([](FormatTraits& f) { f.doubleBuffer = false; }),
          rgba8With([](FormatTraits& f) { f.rgba = false; }), rgba8(16, 0)},
         3},
        {"nothing meets the hard constraints",
         shellRequest(),
         {rgba8With([](FormatTraits& f) { f.doubleBuffer = false; })},
         0},
        {"double buffering may be left open",
         requestWith([](PIXELFORMATDESCRIPTOR& r) { r.dwFlags |= PFD_DOUBLEBUFFER_DONTCARE; }),
         {rgba8With([](FormatTraits& f) { f.doubleBuffer = false; })},
         1},
        {"GDI support asked for is a hard constraint",
         requestWith([](PIXELFORMATDESCRIPTOR& r) { r.dwFlags |= PFD_SUPPORT_GDI; }),
         {rgba8()},
         0},
        {"stereo asked for",
         requestWith([](PIXELFORMATDESCRIPTOR& r) { r.dwFlags |= PFD_STEREO; }),
         {rgba8(), rgba8With([](FormatTraits& f) { f.stereo = true; })},
         2},
        {"a slow format with every buffer loses to a fast one without accumulation (as Windows chose)",
         shellRequest(),
         {rgba8With([](FormatTraits& f) { f.slow = true, f.accumBits = 64; }), rgba8()},
         2},
        {"fewer missing buffers beat closer depths", shellRequest(), {rgba8(24, 0), rgba8(16, 8)}, 2},
        {"an asked-for accumulation buffer counts when it is missing",
         shellRequest(),
         {rgba8(), rgba8With([](FormatTraits& f) { f.accumBits = 64; })},
         2},
        {"closest depth", shellRequest(), {rgba8(32, 8), rgba8(16, 8), rgba8(24, 8)}, 3},
        {"closest colour bits",
         shellRequest(),
         {rgba8With([](FormatTraits& f) { f.colorBits = 24, f.alphaBits = 0; }), rgba8()},
         2},
        {"closest channel bits",
         requestWith(
             [](PIXELFORMATDESCRIPTOR& r) { r.cColorBits = 16, r.cRedBits = r.cBlueBits = 5, r.cGreenBits = 6; }),
         {rgba8(), rgba8With([](FormatTraits& f) {
              f.colorBits = 16, f.redBits = f.blueBits = 5, f.greenBits = 6, f.alphaBits = 0;
          })},
         2},
        {"unasked multisampling is an extra",
         shellRequest(),
         {rgba8With([](FormatTraits& f) { f.samples = 4; }), rgba8()},
         2},
        {"an unasked depth buffer is an extra",
         requestWith([](PIXELFORMATDESCRIPTOR& r) { r.dwFlags |= PFD_DEPTH_DONTCARE; }),
         {rgba8(24, 8), rgba8(0, 8)},
         2},
        {"the lowest index wins a tie", shellRequest(), {rgba8(16, 8), rgba8(), rgba8()}, 2},
        {"colour index asked for",
         requestWith([](PIXELFORMATDESCRIPTOR& r) { r.iPixelType = PFD_TYPE_COLORINDEX; }),
         {rgba8(), rgba8With([](FormatTraits& f) { f.rgba = false; })},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chooseFormat(c.request, c.formats.data(), static_cast<int>(c.formats.size())), c.expected);
        EXPECT_EQ(closestAmongContenders(c.request, c.formats), c.expected);
    }
}

}  // namespace
