// PeekMessageW's filter by window and message range. No X server needed.
#include "message_filter.h"

#include <gtest/gtest.h>

namespace {

// Window and range are separate conditions and both must hold. The last two rows fail one of them
// at a time, so neither can stand in for the other.
TEST(MessageFilter, MatchesTheWindowAndTheInclusiveRange)
{
    // Made-up values: no window is created, as the filter is given only the handles.
    HWND const window = reinterpret_cast<HWND>(0x1001);
    HWND const otherWindow = reinterpret_cast<HWND>(0x2001);
    // As a filter, -1 selects messages that have no window, whereas null selects messages with or
    // without one.
    HWND const threadOnly = reinterpret_cast<HWND>(-1);
    // The message's window and number come first, then the filter's window and range, then the
    // answer. With WM_USER at 0x400, the range 0x400 to 0x401 takes both ends and turns away 0x3FF
    // and 0x402. A range of 0 and 0 means no range at all, but 0 to WM_PAINT (0x0F) is a real one,
    // which lets WM_NULL through and stops WM_QUIT (0x12).
    const struct {
        const char* name;
        HWND hwnd;
        UINT message;
        HWND filterWindow;
        UINT filterMin;
        UINT filterMax;
        bool passes;
    } cases[] = {
        {"any window: a window's message", window, WM_USER, nullptr, 0, 0, true},
        {"any window: a thread message", nullptr, WM_USER, nullptr, 0, 0, true},
        {"that window's", window, WM_USER, window, 0, 0, true},
        {"another window's", otherWindow, WM_USER, window, 0, 0, false},
        {"a thread message, asked for a window", nullptr, WM_USER, window, 0, 0, false},
        {"(HWND)-1: a thread message", nullptr, WM_USER, threadOnly, 0, 0, true},
        {"(HWND)-1: a window's message", window, WM_USER, threadOnly, 0, 0, false},
        {"0 and 0: WM_NULL", window, WM_NULL, nullptr, 0, 0, true},
        {"0 and 0: the highest message", window, 0xFFFFFFFFu, nullptr, 0, 0, true},
        {"the range's first", window, WM_USER, nullptr, WM_USER, WM_USER + 1, true},
        {"the range's last", window, WM_USER + 1, nullptr, WM_USER, WM_USER + 1, true},
        {"below the range", window, WM_USER - 1, nullptr, WM_USER, WM_USER + 1, false},
        {"above the range", window, WM_USER + 2, nullptr, WM_USER, WM_USER + 1, false},
        {"a range from 0 is no 0 and 0: WM_NULL", window, WM_NULL, nullptr, 0, WM_PAINT, true},
        {"a range from 0 is no 0 and 0: above it", window, WM_QUIT, nullptr, 0, WM_PAINT, false},
        {"a range of one message", window, WM_PAINT, nullptr, WM_PAINT, WM_PAINT, true},
        {"the window matches, the range does not", window, WM_QUIT, window, WM_PAINT, WM_PAINT, false},
        {"the range matches, the window does not", otherWindow, WM_PAINT, window, WM_PAINT, WM_PAINT, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The parameters, time and point stay zero, since no row depends on them.
        const MSG msg = {c.hwnd, c.message, 0, 0, 0, {0, 0}};
        EXPECT_EQ(winport::passesFilter(msg, c.filterWindow, c.filterMin, c.filterMax), c.passes);
    }
}

}  // namespace
