// Pixel formats: the GLX framebuffer configs that can draw to a window.
#include "format_choice.h"
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace winport {

namespace {

struct Formats {
    bool enumerated = false;
    std::vector<PixelFormat> formats;
    std::vector<FormatTraits> traits;
};
Formats known;

long long squared(int difference) { return static_cast<long long>(difference) * difference; }

unsigned highestBitAbove(unsigned long mask)
{
    unsigned bits = 0;
    while (mask >> bits)
        ++bits;
    return bits;
}

int attribute(Display* display, GLXFBConfig config, int name)
{
    int value = 0;
    glXGetFBConfigAttrib(display, config, name, &value);
    return value;
}

void describe(Display* display, PixelFormat& format, FormatTraits& traits)
{
    const GLXFBConfig config = format.config;
    traits.rgba = (attribute(display, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) != 0;
    traits.doubleBuffer = attribute(display, config, GLX_DOUBLEBUFFER) != 0;
    traits.stereo = attribute(display, config, GLX_STEREO) != 0;
    traits.slow = attribute(display, config, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG;
    traits.colorBits = attribute(display, config, GLX_BUFFER_SIZE);
    traits.redBits = attribute(display, config, GLX_RED_SIZE);
    traits.greenBits = attribute(display, config, GLX_GREEN_SIZE);
    traits.blueBits = attribute(display, config, GLX_BLUE_SIZE);
    traits.alphaBits = attribute(display, config, GLX_ALPHA_SIZE);
    const int accumRed = attribute(display, config, GLX_ACCUM_RED_SIZE);
    const int accumGreen = attribute(display, config, GLX_ACCUM_GREEN_SIZE);
    const int accumBlue = attribute(display, config, GLX_ACCUM_BLUE_SIZE);
    const int accumAlpha = attribute(display, config, GLX_ACCUM_ALPHA_SIZE);
    traits.accumBits = accumRed + accumGreen + accumBlue + accumAlpha;
    traits.depthBits = attribute(display, config, GLX_DEPTH_SIZE);
    traits.stencilBits = attribute(display, config, GLX_STENCIL_SIZE);
    traits.auxBuffers = attribute(display, config, GLX_AUX_BUFFERS);
    traits.samples = attribute(display, config, GLX_SAMPLES);

    const Visual* visual = format.visual.visual;
    auto byte = [](int value) { return static_cast<BYTE>(value); };
    PIXELFORMATDESCRIPTOR& d = format.description;
    d = PIXELFORMATDESCRIPTOR{};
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
    if (traits.rgba) {
        d.cRedShift = byte(lowestBit(visual->red_mask));
        d.cGreenShift = byte(lowestBit(visual->green_mask));
        d.cBlueShift = byte(lowestBit(visual->blue_mask));
        // Alpha sits above the colour bits.
        if (traits.alphaBits)
            d.cAlphaShift = byte(highestBitAbove(visual->red_mask | visual->green_mask | visual->blue_mask));
    }
    d.cAccumBits = byte(traits.accumBits);
    d.cAccumRedBits = byte(accumRed);
    d.cAccumGreenBits = byte(accumGreen);
    d.cAccumBlueBits = byte(accumBlue);
    d.cAccumAlphaBits = byte(accumAlpha);
    d.cDepthBits = byte(traits.depthBits);
    d.cStencilBits = byte(traits.stencilBits);
    d.cAuxBuffers = byte(traits.auxBuffers);
    d.iLayerType = PFD_MAIN_PLANE;
}

void enumerate()
{
    known.enumerated = true;
    Connection* c = connection();
    if (!c)
        return;
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(c->display, &errorBase, &eventBase)) {
        std::fprintf(stderr, "winport: X display %s offers no GLX\n", displayNameForMessages());
        return;
    }
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(c->display, c->screen, &count);
    for (int i = 0; i < count; ++i) {
        if (!(attribute(c->display, configs[i], GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT))
            continue;
        XVisualInfo* visual = glXGetVisualFromFBConfig(c->display, configs[i]);
        if (!visual)
            continue;
        PixelFormat format = {configs[i], *visual, {}};
        XFree(visual);
        FormatTraits traits;
        describe(c->display, format, traits);
        known.formats.push_back(format);
        known.traits.push_back(traits);
    }
    if (configs)
        XFree(configs);
    if (known.formats.empty())
        std::fprintf(stderr, "winport: X display %s offers no GLX format that draws to a window\n",
                     displayNameForMessages());
}

}  // namespace

int chooseFormat(const PIXELFORMATDESCRIPTOR& request, const FormatTraits* formats, int count)
{
    const DWORD flags = request.dwFlags;
    const bool depthAsked = !(flags & PFD_DEPTH_DONTCARE) && request.cDepthBits > 0;
    const int depthWanted = depthAsked ? request.cDepthBits : 0;
    using Score = std::tuple<bool, int, long long, long long>;
    int best = 0;
    Score bestScore;
    for (int i = 0; i < count; ++i) {
        const FormatTraits& f = formats[i];
        if (f.rgba != (request.iPixelType == PFD_TYPE_RGBA) || ((flags & PFD_DRAW_TO_WINDOW) && !f.drawToWindow) ||
            ((flags & PFD_SUPPORT_OPENGL) && !f.supportOpenGL) || ((flags & PFD_SUPPORT_GDI) && !f.supportGDI) ||
            (!(flags & PFD_DOUBLEBUFFER_DONTCARE) && f.doubleBuffer != ((flags & PFD_DOUBLEBUFFER) != 0)) ||
            (!(flags & PFD_STEREO_DONTCARE) && f.stereo != ((flags & PFD_STEREO) != 0)))
            continue;

        int missing = 0;
        long long difference = 0;
        long long extras = f.samples;
        // Each asked-for size counts towards missing and difference; an
        // unasked one only as an extra.
        auto weigh = [&](int wanted, int have) {
            if (wanted > 0) {
                missing += have == 0;
                difference += squared(wanted - have);
            } else {
                extras += have;
            }
        };
        if (request.cColorBits > 0)
            difference += squared(request.cColorBits - f.colorBits);
        for (const auto& [wanted, have] : {std::pair{int{request.cRedBits}, f.redBits},
                                           std::pair{int{request.cGreenBits}, f.greenBits},
                                           std::pair{int{request.cBlueBits}, f.blueBits}})
            if (wanted > 0)
                difference += squared(wanted - have);
        weigh(request.cAlphaBits, f.alphaBits);
        weigh(depthWanted, f.depthBits);
        weigh(request.cStencilBits, f.stencilBits);
        weigh(request.cAccumBits, f.accumBits);
        weigh(request.cAuxBuffers, f.auxBuffers);

        const Score score{f.slow, missing, difference, extras};
        if (!best || score < bestScore) {
            best = i + 1;
            bestScore = score;
        }
    }
    return best;
}

const PixelFormat* pixelFormats(int& count)
{
    if (!known.enumerated)
        enumerate();
    count = static_cast<int>(known.formats.size());
    return count ? known.formats.data() : nullptr;
}

const PixelFormat* pixelFormat(int index)
{
    int count = 0;
    const PixelFormat* formats = pixelFormats(count);
    return formats && index >= 1 && index <= count ? &formats[index - 1] : nullptr;
}

}  // namespace winport

using namespace winport;

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request)
{
    if (!liveWindowOfDC(dc))
        return 0;
    if (!request) {
        setError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int count = 0;
    if (!pixelFormats(count)) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    const int chosen = chooseFormat(*request, known.traits.data(), count);
    if (!chosen) {
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "winport: X display %s offers no pixel format like the one asked for\n",
                         displayNameForMessages());
        told = true;
        setError(ERROR_INVALID_PIXEL_FORMAT);
    }
    return chosen;
}

int WINAPI DescribePixelFormat(HDC dc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR description)
{
    if (!liveWindowOfDC(dc))
        return 0;
    int count = 0;
    if (!pixelFormats(count)) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    if (!description)
        return count;
    const PixelFormat* chosen = pixelFormat(format);
    if (!chosen) {
        setError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memcpy(description, &chosen->description, std::min<UINT>(bytes, sizeof(PIXELFORMATDESCRIPTOR)));
    return count;
}

int WINAPI GetPixelFormat(HDC dc)
{
    WindowData* window = liveWindowOfDC(dc);
    if (!window)
        return 0;
    if (!window->pixelFormat)
        setError(ERROR_INVALID_PIXEL_FORMAT);
    return window->pixelFormat;
}

// The top-level X window keeps its visual; the client area becomes a child
// window of the format's visual, which GL draws on.
BOOL WINAPI SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*)
{
    WindowData* window = liveWindowOfDC(dc);
    if (!window)
        return FALSE;
    if (window->pixelFormat) {
        if (window->pixelFormat == format)
            return TRUE;
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    const PixelFormat* chosen = pixelFormat(format);
    if (!chosen) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    Connection& c = *existingConnection();
    const XVisualInfo& visual = chosen->visual;
    XErrorTrap trap(c.display);
    const Colormap colormap = XCreateColormap(c.display, c.root, visual.visual, AllocNone);
    XSetWindowAttributes attributes = {};
    unsigned long mask = CWColormap | CWBorderPixel | CWEventMask;
    attributes.colormap = colormap;
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask;
    const int grey = brushGrey(window->windowClass->brush);
    if (grey >= 0) {
        attributes.background_pixel = pixelForGrey(visual.visual, visual.depth, grey);
        mask |= CWBackPixel;
    }
    const ::Window glWindow = XCreateWindow(
        c.display, window->xWindow, 0, 0, atLeastOne(window->clientWidth), atLeastOne(window->clientHeight), 0,
        visual.depth, InputOutput, visual.visual, mask, &attributes);
    XMapWindow(c.display, glWindow);
    const GLXWindow glDrawable = glWindow ? glXCreateWindow(c.display, chosen->config, glWindow, nullptr) : 0;
    if (trap.failed() || !glDrawable) {
        // The window may have gone with its X window, destroyed by another client.
        std::fprintf(stderr, "winport: X display %s refused the GL window: %s\n", displayNameForMessages(),
                     trap.failed() ? trap.firstError().c_str() : "no GLX window");
        if (glDrawable)
            glXDestroyWindow(c.display, glDrawable);
        if (glWindow)
            XDestroyWindow(c.display, glWindow);
        XFreeColormap(c.display, colormap);
        setError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    window->glWindow = glWindow;
    window->glDrawable = glDrawable;
    window->glColormap = colormap;
    window->pixelFormat = format;
    // Mapping the child exposes it; Windows sends no WM_PAINT for setting a format.
    window->absorbGlExpose = window->visible && !window->iconic;
    return TRUE;
}
