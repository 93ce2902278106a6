// Where a visual's channels sit: for the window system's pixels and for the
// GL APIs' descriptions of the formats of a visual.
#pragma once

#include "format_choice.h"

#include <X11/Xlib.h>

namespace winport {

// The shift of a visual's colour mask: the index of its lowest set bit, 0
// for no mask.
inline unsigned maskShift(unsigned long mask)
{
    unsigned shift = 0;
    while (mask && !((mask >> shift) & 1))
        ++shift;
    return shift;
}

// Each channel's lowest bit in a pixel of the visual; alpha sits above the
// colour bits.
inline ChannelShifts channelShifts(const Visual& visual)
{
    const unsigned long colourMasks = visual.red_mask | visual.green_mask | visual.blue_mask;
    unsigned alpha = 0;
    while (colourMasks >> alpha)
        ++alpha;
    return {static_cast<int>(maskShift(visual.red_mask)), static_cast<int>(maskShift(visual.green_mask)),
            static_cast<int>(maskShift(visual.blue_mask)), static_cast<int>(alpha)};
}

}  // namespace winport
