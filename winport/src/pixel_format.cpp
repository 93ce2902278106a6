// Pixel formats: the GLX framebuffer configs that can draw to a window.
//
// Reading one attribute of a config costs microseconds (libglvnd checks for a
// fork on every call, Mesa looks the config up in a list), and a display
// offers hundreds of configs of a dozen attributes. So a format is described
// when it is first needed, and where glXChooseFBConfig sees every config its
// answers stand for attributes: which configs draw to windows, and which
// formats can be the closest to a request, so that only those have their
// sizes read.
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace winport {

namespace {

// The display's formats and what is known of their configs so far.
struct DisplayFormats {
    bool enumerated = false;
    // glXChooseFBConfig, every attribute left open, gives every config.
    bool choosable = false;
    std::vector<PixelFormat> formats;
    std::vector<bool> described;
    // What glXChooseFBConfig tells of each format, from the first choice on.
    std::vector<FormatTraits> told;
    // Every config with its position in glXGetFBConfigs' list, by handle.
    std::vector<std::pair<GLXFBConfig, int>> configPositions;
    // The index of the format at each config position, or -1.
    std::vector<int> formatAt;
};
DisplayFormats displayFormats;

constexpr int dontCare = static_cast<int>(GLX_DONT_CARE);

bool byHandle(const std::pair<GLXFBConfig, int>& a, const std::pair<GLXFBConfig, int>& b)
{
    return std::less<GLXFBConfig>()(a.first, b.first);
}

// The bits a mask spans from bit 0 to its highest set bit, 0 for no mask.
unsigned bitWidth(unsigned long mask)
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

void describe(Display* display, PixelFormat& format)
{
    FormatTraits& traits = format.traits;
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
        d.cRedShift = byte(maskShift(visual->red_mask));
        d.cGreenShift = byte(maskShift(visual->green_mask));
        d.cBlueShift = byte(maskShift(visual->blue_mask));
        // Alpha sits above the colour bits.
        if (traits.alphaBits)
            d.cAlphaShift = byte(bitWidth(visual->red_mask | visual->green_mask | visual->blue_mask));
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

// The format at index 0..count-1, described now if it was not yet.
const PixelFormat& described(int index)
{
    if (!displayFormats.described[index]) {
        describe(connectedDisplay(), displayFormats.formats[index]);
        displayFormats.described[index] = true;
    }
    return displayFormats.formats[index];
}

// glXChooseFBConfig for configs that draw to windows, with every other
// attribute left open but one (and GLX_LEVEL, which stays 0). XFree the list.
GLXFBConfig* configsWith(const Connection& c, int name, int value, int& count)
{
    int list[] = {GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, dontCare, GLX_STEREO, dontCare,
                  GLX_TRANSPARENT_TYPE, dontCare, None, None, None};
    int* entry = list;
    while (*entry != None && *entry != name)
        entry += 2;
    entry[0] = name;
    entry[1] = value;
    count = 0;
    return glXChooseFBConfig(c.display, c.screen, list, &count);
}

// The config's position in glXGetFBConfigs' list, or -1.
int positionOf(GLXFBConfig config)
{
    const auto found = std::lower_bound(displayFormats.configPositions.begin(), displayFormats.configPositions.end(),
                                        std::pair<GLXFBConfig, int>{config, 0}, byHandle);
    return found != displayFormats.configPositions.end() && found->first == config ? found->second : -1;
}

// By position, the configs glXChooseFBConfig gives for the attribute's value.
std::vector<bool> configsMarked(const Connection& c, int name, int value)
{
    std::vector<bool> marks(displayFormats.formatAt.size());
    int count = 0;
    GLXFBConfig* configs = configsWith(c, name, value, count);
    for (int i = 0; i < count; ++i) {
        const int position = positionOf(configs[i]);
        if (position >= 0)
            marks[position] = true;
    }
    if (configs)
        XFree(configs);
    return marks;
}

// Which configs draw to windows, from one glXChooseFBConfig where it sees
// every config, read one by one where it does not.
std::vector<bool> windowConfigs(const Connection& c, const GLXFBConfig* configs, int count)
{
    const std::vector<bool> open = configsMarked(c, GLX_DRAWABLE_TYPE, dontCare);
    displayFormats.choosable = std::find(open.begin(), open.end(), false) == open.end();
    if (displayFormats.choosable)
        return configsMarked(c, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT);
    std::vector<bool> window(displayFormats.formatAt.size());
    for (int i = 0; i < count; ++i)
        window[i] = (attribute(c.display, configs[i], GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) != 0;
    return window;
}

void enumerate()
{
    displayFormats.enumerated = true;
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
    for (int i = 0; i < count; ++i)
        displayFormats.configPositions.emplace_back(configs[i], i);
    std::sort(displayFormats.configPositions.begin(), displayFormats.configPositions.end(), byHandle);
    displayFormats.formatAt.assign(static_cast<std::size_t>(count), -1);
    const std::vector<bool> window = windowConfigs(*c, configs, count);
    for (int i = 0; i < count; ++i) {
        if (!window[i])
            continue;
        XVisualInfo* visual = glXGetVisualFromFBConfig(c->display, configs[i]);
        if (!visual)
            continue;
        displayFormats.formatAt[i] = static_cast<int>(displayFormats.formats.size());
        displayFormats.formats.push_back({configs[i], *visual, {}, {}});
        XFree(visual);
    }
    if (configs)
        XFree(configs);
    displayFormats.described.resize(displayFormats.formats.size());
    if (displayFormats.formats.empty())
        std::fprintf(stderr, "winport: X display %s offers no GLX format that draws to a window\n",
                     displayNameForMessages());
}

}  // namespace

int pixelFormatCount()
{
    if (!displayFormats.enumerated)
        enumerate();
    return static_cast<int>(displayFormats.formats.size());
}

namespace {

// The flags and which buffers each format has, as glXChooseFBConfig tells
// them: a buffer it has counts as size 1 (all that contenders reads).
const std::vector<FormatTraits>& toldTraits()
{
    if (!displayFormats.told.empty())
        return displayFormats.told;
    const Connection& c = openConnection();
    displayFormats.told.resize(displayFormats.formats.size());
    const auto formatsWith = [&c](int name, int value, auto mark) {
        const std::vector<bool> marks = configsMarked(c, name, value);
        for (std::size_t position = 0; position < marks.size(); ++position)
            if (displayFormats.formatAt[position] >= 0)
                mark(displayFormats.told[displayFormats.formatAt[position]], marks[position]);
    };
    const struct {
        int name;
        int value;
        bool FormatTraits::*flag;
    } flags[] = {{GLX_RENDER_TYPE, GLX_RGBA_BIT, &FormatTraits::rgba},
                 {GLX_DOUBLEBUFFER, True, &FormatTraits::doubleBuffer},
                 {GLX_STEREO, True, &FormatTraits::stereo},
                 {GLX_CONFIG_CAVEAT, GLX_SLOW_CONFIG, &FormatTraits::slow}};
    for (const auto& flag : flags)
        formatsWith(flag.name, flag.value, [&flag](FormatTraits& traits, bool with) { traits.*flag.flag = with; });
    const struct {
        int name;
        int FormatTraits::*size;
    } buffers[] = {{GLX_ALPHA_SIZE, &FormatTraits::alphaBits},        {GLX_DEPTH_SIZE, &FormatTraits::depthBits},
                   {GLX_STENCIL_SIZE, &FormatTraits::stencilBits},    {GLX_ACCUM_RED_SIZE, &FormatTraits::accumBits},
                   {GLX_ACCUM_GREEN_SIZE, &FormatTraits::accumBits},  {GLX_ACCUM_BLUE_SIZE, &FormatTraits::accumBits},
                   {GLX_ACCUM_ALPHA_SIZE, &FormatTraits::accumBits},  {GLX_AUX_BUFFERS, &FormatTraits::auxBuffers}};
    for (const auto& buffer : buffers)
        formatsWith(buffer.name, 1, [&buffer](FormatTraits& traits, bool with) {
            if (with)
                traits.*buffer.size = 1;
        });
    return displayFormats.told;
}

// A contender's traits for chooseFormat: what glXChooseFBConfig told, with
// the sizes it leaves open read (colour, and the buffers the format has).
FormatTraits contenderTraits(int index)
{
    Display* display = connectedDisplay();
    const GLXFBConfig config = displayFormats.formats[index].config;
    FormatTraits traits = displayFormats.told[index];
    traits.colorBits = attribute(display, config, GLX_BUFFER_SIZE);
    traits.redBits = attribute(display, config, GLX_RED_SIZE);
    traits.greenBits = attribute(display, config, GLX_GREEN_SIZE);
    traits.blueBits = attribute(display, config, GLX_BLUE_SIZE);
    traits.samples = attribute(display, config, GLX_SAMPLES);
    for (const auto& [size, name] : {std::pair{&traits.alphaBits, GLX_ALPHA_SIZE},
                                     std::pair{&traits.depthBits, GLX_DEPTH_SIZE},
                                     std::pair{&traits.stencilBits, GLX_STENCIL_SIZE},
                                     std::pair{&traits.auxBuffers, GLX_AUX_BUFFERS}})
        if (*size)
            *size = attribute(display, config, name);
    if (traits.accumBits) {
        traits.accumBits = 0;
        for (int name : {GLX_ACCUM_RED_SIZE, GLX_ACCUM_GREEN_SIZE, GLX_ACCUM_BLUE_SIZE, GLX_ACCUM_ALPHA_SIZE})
            traits.accumBits += attribute(display, config, name);
    }
    return traits;
}

// The closest format, 1-based. Where glXChooseFBConfig can tell which formats
// may be it, only those have sizes read; elsewhere every format is described.
int closestFormat(const PIXELFORMATDESCRIPTOR& request)
{
    std::vector<int> candidates;
    std::vector<FormatTraits> traits;
    if (displayFormats.choosable) {
        candidates = contenders(request, toldTraits().data(), pixelFormatCount());
        for (int index : candidates)
            traits.push_back(contenderTraits(index));
    } else {
        for (int index = 0; index < pixelFormatCount(); ++index) {
            candidates.push_back(index);
            traits.push_back(described(index).traits);
        }
    }
    const int best = chooseFormat(request, traits.data(), static_cast<int>(traits.size()));
    return best ? candidates[best - 1] + 1 : 0;
}

}  // namespace

const PixelFormat* numberedFormat(int number)
{
    return number >= 1 && number <= pixelFormatCount() ? &described(number - 1) : nullptr;
}

}  // namespace winport

using namespace winport;

int WINAPI ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* request)
{
    if (!windowOfDCForCall(dc))
        return 0;
    if (!request) {
        setError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!pixelFormatCount()) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    const int chosen = closestFormat(*request);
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
    if (!windowOfDCForCall(dc))
        return 0;
    const int count = pixelFormatCount();
    if (!count) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    if (!description)
        return count;
    const PixelFormat* chosen = numberedFormat(format);
    if (!chosen) {
        setError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::memcpy(description, &chosen->description, std::min<UINT>(bytes, sizeof(PIXELFORMATDESCRIPTOR)));
    return count;
}

int WINAPI GetPixelFormat(HDC dc)
{
    WindowData* window = windowOfDCForCall(dc);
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
    WindowData* window = windowOfDCForCall(dc);
    if (!window)
        return FALSE;
    if (window->pixelFormat) {
        if (window->pixelFormat == format)
            return TRUE;
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    const PixelFormat* chosen = numberedFormat(format);
    if (!chosen) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    Connection& c = openConnection();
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
                     trap.failed() ? trap.firstError() : "no GLX window");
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
