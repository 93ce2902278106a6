// Choosing the closest pixel format.
#include "format_choice.h"

#include <tuple>
#include <utility>

namespace winport {

namespace {

// The operand is widened before the product, so squaring a large difference does not overflow int.
long long squared(int difference) { return static_cast<long long>(difference) * difference; }

bool meetsHardConstraints(const PIXELFORMATDESCRIPTOR& request, const FormatTraits& f)
{
    // A request with PFD_SUPPORT_GDI matches no format at all, so chooseFormat gives 0 and
    // contenders an empty list. Buffering and stereo must match exactly unless their don't-care
    // flag is set.
    const DWORD flags = request.dwFlags;
    return f.rgba == (request.iPixelType == PFD_TYPE_RGBA) && !(flags & PFD_SUPPORT_GDI) &&
           ((flags & PFD_DOUBLEBUFFER_DONTCARE) || f.doubleBuffer == ((flags & PFD_DOUBLEBUFFER) != 0)) &&
           ((flags & PFD_STEREO_DONTCARE) || f.stereo == ((flags & PFD_STEREO) != 0));
}

struct Score {
    bool slow;
    int missing;
    long long difference;
    long long extras;

    // What having or missing buffers decides, before their sizes count.
    std::pair<bool, int> rank() const { return {slow, missing}; }
    bool operator<(const Score& other) const
    {
        // A later field counts only when those before it tie: a fast format lacking an asked-for
        // stencil buffer beats a slow one that has it, however close the slow one's sizes are.
        return std::tie(slow, missing, difference, extras) <
               std::tie(other.slow, other.missing, other.difference, other.extras);
    }
};

Score scoreOf(const PIXELFORMATDESCRIPTOR& request, const FormatTraits& f)
{
    const bool depthAsked = !(request.dwFlags & PFD_DEPTH_DONTCARE) && request.cDepthBits > 0;
    // Samples seed the extras, so multisampling only costs a format a tie on everything before.
    Score score{f.slow, 0, 0, f.samples};
    // Each asked-for size counts towards missing and difference; an
    // unasked one only as an extra.
    auto weigh = [&score](int wanted, int have) {
        if (wanted > 0) {
            // With 24 depth bits wanted, a format with 16 adds 64 to difference; one with none
            // adds 576 and also one to missing, which outweighs any difference.
            score.missing += have == 0;
            score.difference += squared(wanted - have);
        } else {
            score.extras += have;
        }
    };
    // Colour sizes never touch missing or extras, so they cannot change rank().
    if (request.cColorBits > 0)
        score.difference += squared(request.cColorBits - f.colorBits);
    for (const auto& [wanted, have] :
         {std::pair{int{request.cRedBits}, f.redBits}, std::pair{int{request.cGreenBits}, f.greenBits},
          std::pair{int{request.cBlueBits}, f.blueBits}})
        if (wanted > 0)
            score.difference += squared(wanted - have);
    weigh(request.cAlphaBits, f.alphaBits);
    weigh(depthAsked ? request.cDepthBits : 0, f.depthBits);
    weigh(request.cStencilBits, f.stencilBits);
    weigh(request.cAccumBits, f.accumBits);
    weigh(request.cAuxBuffers, f.auxBuffers);
    return score;
}

}  // namespace

int chooseFormat(const PIXELFORMATDESCRIPTOR& request, const FormatTraits* formats, int count)
{
    int best = 0;
    Score bestScore{};
    for (int i = 0; i < count; ++i) {
        if (!meetsHardConstraints(request, formats[i]))
            continue;
        const Score score = scoreOf(request, formats[i]);
        // The test of best comes first because the zeroed bestScore would beat real scores. Strict
        // less-than keeps the earlier format on a tie.
        if (!best || score < bestScore) {
            best = i + 1;
            bestScore = score;
        }
    }
    return best;
}

// Gives 0-based indices in ascending order, where chooseFormat counts from 1. Score compares slow
// and missing first, so chooseFormat's pick from the same formats is among these; sizes matter
// here only as zero or not.
std::vector<int> contenders(const PIXELFORMATDESCRIPTOR& request, const FormatTraits* formats, int count)
{
    std::vector<int> best;
    std::pair<bool, int> bestRank;
    for (int i = 0; i < count; ++i) {
        if (!meetsHardConstraints(request, formats[i]))
            continue;
        const std::pair<bool, int> rank = scoreOf(request, formats[i]).rank();
        if (best.empty() || rank < bestRank) {
            best.clear();
            bestRank = rank;
        }
        // This also adds the format whose better rank has just emptied the list.
        if (rank == bestRank)
            best.push_back(i);
    }
    return best;
}

PIXELFORMATDESCRIPTOR describedAs(const FormatTraits& traits, const ChannelShifts& shifts)
{
    auto byte = [](int value) { return static_cast<BYTE>(value); };
    PIXELFORMATDESCRIPTOR d = {};
    d.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    d.nVersion = 1;
    d.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (traits.doubleBuffer ? PFD_DOUBLEBUFFER : 0) |
                (traits.stereo ? PFD_STEREO : 0);
    d.iPixelType = traits.rgba ? PFD_TYPE_RGBA : PFD_TYPE_COLORINDEX;
    d.cColorBits = byte(traits.colorBits);
    d.cRedBits = byte(traits.redBits);
    d.cGreenBits = byte(traits.greenBits);
    d.cBlueBits = byte(traits.blueBits);
    d.cAlphaBits = byte(traits.alphaBits);
    // Colour-index formats keep the zero shifts set by the initialiser, as does alpha when there
    // are no alpha bits.
    if (traits.rgba) {
        d.cRedShift = byte(shifts.red);
        d.cGreenShift = byte(shifts.green);
        d.cBlueShift = byte(shifts.blue);
        if (traits.alphaBits)
            d.cAlphaShift = byte(shifts.alpha);
    }
    d.cAccumBits = byte(traits.accumBits);
    d.cDepthBits = byte(traits.depthBits);
    d.cStencilBits = byte(traits.stencilBits);
    d.cAuxBuffers = byte(traits.auxBuffers);
    d.iLayerType = PFD_MAIN_PLANE;
    return d;
}

}  // namespace winport
