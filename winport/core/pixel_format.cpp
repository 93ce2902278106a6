// Pixel formats as Win32 has them: numbered from 1, described, chosen as the
// closest to a request and set once per window. The backend finds and
// describes them.
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace winport {

namespace {

// The closest format, 1-based. Where the GL API can tell which formats may
// be it, only those have sizes read; elsewhere every format is described.
int closestFormat(BackendWindow& window, const PIXELFORMATDESCRIPTOR& request)
{
    const int count = glApi().formatCount(window);
    std::vector<int> candidates;
    std::vector<FormatTraits> traits;
    if (!glApi().formatCandidates || !glApi().formatCandidates(window, request, candidates, traits)) {
        for (int index = 0; index < count; ++index) {
            candidates.push_back(index);
            traits.push_back(glApi().describedFormat(window, index).traits);
        }
    }
    const int best = chooseFormat(request, traits.data(), static_cast<int>(traits.size()));
    return best ? candidates[best - 1] + 1 : 0;
}

}  // namespace

const PixelFormat* numberedFormat(WindowData& window, int number)
{
    BackendWindow& on = *window.backend;
    return number >= 1 && number <= glApi().formatCount(on) ? &glApi().describedFormat(on, number - 1) : nullptr;
}

}  // namespace winport

using namespace winport;

// Wine leaves the error code alone when a format is not there to choose,
// describe or set; the layer does the same.
int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request)
{
    WindowData* window = windowOfDCForCall(dc);
    if (!window)
        return 0;
    if (!request) {
        setError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!glApi().formatCount(*window->backend)) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    const int chosen = closestFormat(*window->backend, *request);
    if (!chosen) {
        reportOnce(Once::NoCloseFormat, "%s offers no pixel format like the one asked for",
                   windowSystem().nameForMessages().c_str());
    }
    return chosen;
}

int WINAPI DescribePixelFormat(HDC dc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR description)
{
    WindowData* window = windowOfDCForCall(dc);
    if (!window)
        return 0;
    const int count = glApi().formatCount(*window->backend);
    if (!count) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    if (!description)
        return count;
    // Wine describes nothing into less than a whole descriptor.
    const PixelFormat* chosen = numberedFormat(*window, format);
    if (!chosen || bytes < sizeof(PIXELFORMATDESCRIPTOR))
        return 0;
    *description = chosen->description;
    return count;
}

// Wine answers a DC that is none with ERROR_INVALID_PIXEL_FORMAT, and one
// without a format with 0 alone.
int WINAPI GetPixelFormat(HDC dc)
{
    WindowData* window = windowOfDC(dc);
    if (!window) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    return window->pixelFormat;
}

BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*)
{
    WindowData* window = windowOfDCForCall(dc);
    if (!window)
        return FALSE;
    if (window->pixelFormat)
        return window->pixelFormat == format;
    if (!numberedFormat(*window, format))
        return FALSE;
    // Windows sends no WM_PAINT for setting a format.
    window->drawable = glApi().createDrawable(*window->backend, format - 1, window->clientWidth,
                                              window->clientHeight, window->visible && !window->iconic);
    if (!window->drawable) {
        setError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    window->pixelFormat = format;
    return TRUE;
}
