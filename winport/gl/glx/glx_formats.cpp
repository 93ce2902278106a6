// Pixel formats on GLX: the framebuffer configs that can draw to a window.
//
// Reading one attribute of a config costs microseconds (libglvnd checks for a
// fork on every call, Mesa looks the config up in a list), and a display
// offers hundreds of configs of a dozen attributes. So a format is described
// when it is first needed, and where glXChooseFBConfig sees every config its
// answers stand for attributes: which configs draw to windows, and which
// formats can be the closest to a request, so that only those have their
// sizes read.
#include "glx_platform.h"
#include "x11_visual.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace winport {

namespace {

struct GlxFormat {
    GLXFBConfig config;
    XVisualInfo visual;
    // Read when the format is first described.
    PixelFormat described;
};

}  // namespace

// A connection's formats and what is known of their configs so far.
struct DisplayFormats {
    bool enumerated = false;
    // glXChooseFBConfig, every attribute left open, gives every config.
    bool choosable = false;
    std::vector<GlxFormat> formats;
    std::vector<bool> described;
    // What glXChooseFBConfig tells of each format, from the first choice on.
    std::vector<FormatTraits> told;
    // Every config with its position in glXGetFBConfigs' list, by handle.
    std::vector<std::pair<GLXFBConfig, int>> configPositions;
    // The index of the format at each config position, or -1.
    std::vector<int> formatAt;
};

namespace {

// The display's formats, made on the first call for them.
DisplayFormats& formatsOf(GlxDisplay& c)
{
    if (!c.formats)
        c.formats = new DisplayFormats;
    return *c.formats;
}

constexpr int dontCare = static_cast<int>(GLX_DONT_CARE);

bool byHandle(const std::pair<GLXFBConfig, int>& a, const std::pair<GLXFBConfig, int>& b)
{
    return std::less<GLXFBConfig>()(a.first, b.first);
}

int attribute(Display* display, GLXFBConfig config, int name)
{
    int value = 0;
    glXGetFBConfigAttrib(display, config, name, &value);
    return value;
}

void describe(Display* display, GlxFormat& format)
{
    FormatTraits& traits = format.described.traits;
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

    PIXELFORMATDESCRIPTOR& d = format.described.description;
    d = describedAs(traits, channelShifts(*format.visual.visual));
    d.cAccumRedBits = static_cast<BYTE>(accumRed);
    d.cAccumGreenBits = static_cast<BYTE>(accumGreen);
    d.cAccumBlueBits = static_cast<BYTE>(accumBlue);
    d.cAccumAlphaBits = static_cast<BYTE>(accumAlpha);
}

// glXChooseFBConfig for configs that draw to windows, with every other
// attribute left open but one (and GLX_LEVEL, which stays 0). XFree the list.
GLXFBConfig* configsWith(const GlxDisplay& c, int name, int value, int& count)
{
    int list[] = {GLX_DRAWABLE_TYPE,
                  GLX_WINDOW_BIT,
                  GLX_RENDER_TYPE,
                  dontCare,
                  GLX_STEREO,
                  dontCare,
                  GLX_TRANSPARENT_TYPE,
                  dontCare,
                  None,
                  None,
                  None};
    int* entry = list;
    while (*entry != None && *entry != name)
        entry += 2;
    entry[0] = name;
    entry[1] = value;
    count = 0;
    return glXChooseFBConfig(c.display, c.screen, list, &count);
}

// The config's position in glXGetFBConfigs' list, or -1.
int positionOf(const DisplayFormats& formats, GLXFBConfig config)
{
    const auto found = std::lower_bound(formats.configPositions.begin(), formats.configPositions.end(),
                                        std::pair<GLXFBConfig, int>{config, 0}, byHandle);
    return found != formats.configPositions.end() && found->first == config ? found->second : -1;
}

// By position, the configs glXChooseFBConfig gives for the attribute's value.
std::vector<bool> configsMarked(const GlxDisplay& c, const DisplayFormats& formats, int name, int value)
{
    std::vector<bool> marks(formats.formatAt.size());
    int count = 0;
    GLXFBConfig* configs = configsWith(c, name, value, count);
    for (int i = 0; i < count; ++i) {
        const int position = positionOf(formats, configs[i]);
        if (position >= 0)
            marks[position] = true;
    }
    if (configs)
        XFree(configs);
    return marks;
}

// Which configs draw to windows, from one glXChooseFBConfig where it sees
// every config, read one by one where it does not.
std::vector<bool> windowConfigs(const GlxDisplay& c, DisplayFormats& formats, const GLXFBConfig* configs, int count)
{
    const std::vector<bool> open = configsMarked(c, formats, GLX_DRAWABLE_TYPE, dontCare);
    formats.choosable = std::find(open.begin(), open.end(), false) == open.end();
    if (formats.choosable)
        return configsMarked(c, formats, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT);
    std::vector<bool> window(formats.formatAt.size());
    for (int i = 0; i < count; ++i)
        window[i] = (attribute(c.display, configs[i], GLX_DRAWABLE_TYPE) & GLX_WINDOW_BIT) != 0;
    return window;
}

// The formats of a display with GLX.
void readFormats(GlxDisplay& c, DisplayFormats& formats)
{
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(c.display, c.screen, &count);
    for (int i = 0; i < count; ++i)
        formats.configPositions.emplace_back(configs[i], i);
    std::sort(formats.configPositions.begin(), formats.configPositions.end(), byHandle);
    formats.formatAt.assign(static_cast<std::size_t>(count), -1);
    const std::vector<bool> window = windowConfigs(c, formats, configs, count);
    for (int i = 0; i < count; ++i) {
        if (!window[i])
            continue;
        XVisualInfo* visual = glXGetVisualFromFBConfig(c.display, configs[i]);
        if (!visual)
            continue;
        formats.formatAt[i] = static_cast<int>(formats.formats.size());
        formats.formats.push_back({configs[i], *visual, {}});
        XFree(visual);
    }
    if (configs)
        XFree(configs);
    formats.described.resize(formats.formats.size());
}

void enumerate(GlxDisplay& c, DisplayFormats& formats)
{
    std::lock_guard<std::mutex> hold(glxSetUpLock());
    formats.enumerated = true;
    bool glx = false;
    {
        // A server lost meanwhile is told as lost, not as one without GLX
        // (which WINPORT_GL=glx may ask for).
        const LossGuard guard(c.display);
        int errorBase = 0, eventBase = 0;
        glx = glXQueryExtension(c.display, &errorBase, &eventBase);
        if (glx)
            readFormats(c, formats);
    }
    if (!glx)
        report("%s offers no GLX", drawnOn().nameForMessages().c_str());
    else if (formats.formats.empty())
        report("%s offers no GLX format that draws to a window", drawnOn().nameForMessages().c_str());
}

// The formats of the window's connection, found on the first call.
DisplayFormats& enumerated(BackendWindow& window)
{
    GlxDisplay& c = glxDisplayOf(window);
    DisplayFormats& formats = formatsOf(c);
    if (!formats.enumerated)
        enumerate(c, formats);
    return formats;
}

}  // namespace

void glx::freeFormats(DisplayFormats* formats) { delete formats; }

int glx::formatCount(BackendWindow& window) { return static_cast<int>(enumerated(window).formats.size()); }

const PixelFormat& glx::describedFormat(BackendWindow& window, int index)
{
    DisplayFormats& formats = enumerated(window);
    if (!formats.described[index]) {
        describe(glxDisplayOf(window).display, formats.formats[index]);
        formats.described[index] = true;
    }
    return formats.formats[index].described;
}

GLXFBConfig configOf(const GlxDisplay& c, int format) { return c.formats->formats[format].config; }

const XVisualInfo& visualOf(const GlxDisplay& c, int format) { return c.formats->formats[format].visual; }

std::mutex& glxSetUpLock()
{
    static std::mutex lock;
    return lock;
}

namespace {

// Where glXChooseFBConfig sees every config, the flags and which buffers
// each format has, as it tells them: a buffer it has counts as size 1 (all
// that contenders reads).
const FormatTraits* toldTraits(BackendWindow& window)
{
    DisplayFormats& formats = enumerated(window);
    if (!formats.choosable)
        return nullptr;
    if (!formats.told.empty())
        return formats.told.data();
    const GlxDisplay& c = glxDisplayOf(window);
    formats.told.resize(formats.formats.size());
    const auto formatsWith = [&c, &formats](int name, int value, auto mark) {
        const std::vector<bool> marks = configsMarked(c, formats, name, value);
        for (std::size_t position = 0; position < marks.size(); ++position)
            if (formats.formatAt[position] >= 0)
                mark(formats.told[formats.formatAt[position]], marks[position]);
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
    } buffers[] = {{GLX_ALPHA_SIZE, &FormatTraits::alphaBits},       {GLX_DEPTH_SIZE, &FormatTraits::depthBits},
                   {GLX_STENCIL_SIZE, &FormatTraits::stencilBits},   {GLX_ACCUM_RED_SIZE, &FormatTraits::accumBits},
                   {GLX_ACCUM_GREEN_SIZE, &FormatTraits::accumBits}, {GLX_ACCUM_BLUE_SIZE, &FormatTraits::accumBits},
                   {GLX_ACCUM_ALPHA_SIZE, &FormatTraits::accumBits}, {GLX_AUX_BUFFERS, &FormatTraits::auxBuffers}};
    for (const auto& buffer : buffers)
        formatsWith(buffer.name, 1, [&buffer](FormatTraits& traits, bool with) {
            if (with)
                traits.*buffer.size = 1;
        });
    return formats.told.data();
}

// What glXChooseFBConfig told, with the sizes it leaves open read (colour,
// and the buffers the format has).
FormatTraits contenderTraits(BackendWindow& window, int index)
{
    const GlxDisplay& c = glxDisplayOf(window);
    Display* display = c.display;
    const DisplayFormats& formats = *c.formats;
    const GLXFBConfig config = formats.formats[index].config;
    FormatTraits traits = formats.told[index];
    traits.colorBits = attribute(display, config, GLX_BUFFER_SIZE);
    traits.redBits = attribute(display, config, GLX_RED_SIZE);
    traits.greenBits = attribute(display, config, GLX_GREEN_SIZE);
    traits.blueBits = attribute(display, config, GLX_BLUE_SIZE);
    traits.samples = attribute(display, config, GLX_SAMPLES);
    for (const auto& [size, name] :
         {std::pair{&traits.alphaBits, GLX_ALPHA_SIZE}, std::pair{&traits.depthBits, GLX_DEPTH_SIZE},
          std::pair{&traits.stencilBits, GLX_STENCIL_SIZE}, std::pair{&traits.auxBuffers, GLX_AUX_BUFFERS}})
        if (*size)
            *size = attribute(display, config, name);
    if (traits.accumBits) {
        traits.accumBits = 0;
        for (int name : {GLX_ACCUM_RED_SIZE, GLX_ACCUM_GREEN_SIZE, GLX_ACCUM_BLUE_SIZE, GLX_ACCUM_ALPHA_SIZE})
            traits.accumBits += attribute(display, config, name);
    }
    return traits;
}

}  // namespace

// Where glXChooseFBConfig sees every config, only the formats that can be
// the closest have their sizes read; elsewhere the core reads every format.
bool glx::formatCandidates(BackendWindow& window, const PIXELFORMATDESCRIPTOR& request, std::vector<int>& indices,
                           std::vector<FormatTraits>& traits)
{
    const FormatTraits* told = toldTraits(window);
    if (!told)
        return false;
    indices = contenders(request, told, formatCount(window));
    for (int index : indices)
        traits.push_back(contenderTraits(window, index));
    return true;
}

}  // namespace winport
