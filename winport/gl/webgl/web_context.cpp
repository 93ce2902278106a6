// GL on WebGL 1: the pixel formats a canvas's drawing buffer can have,
// contexts on the canvas, making them current, and presenting.
//
// WebGL is asked for buffers, not bit depths: alpha, depth and stencil, each
// there or not, every colour channel 8 bits, the drawing buffer always handed
// to the page whole after a frame, as a swap does. So the formats are the
// few combinations worth asking for, with the sizes WebGL drawing buffers have.
#include "web_platform.h"

#include "read_back_webgl.h"

namespace winport {

namespace {

struct FormatRequest {
    bool alpha;
    bool depth;
    bool stencil;
};

// Opaque first: a canvas without alpha is what a window shows, and the
// page's probe (web_page.js) is a context of the first.
constexpr FormatRequest formatRequests[] = {
    // clang-format off
    {false, true, true},
    {true, true, true},
    {false, true, false},
    {true, true, false},
    {false, false, false},
    {true, false, false},
};
// clang-format on
constexpr int webFormatCount = static_cast<int>(sizeof formatRequests / sizeof formatRequests[0]);

struct WebFormats {
    bool probed = false;
    bool available = false;
    PixelFormat formats[webFormatCount];
};
WebFormats webFormats;

PixelFormat describe(const WebGLTraits& gl, const FormatRequest& request)
{
    FormatTraits traits;
    traits.rgba = true;
    traits.doubleBuffer = true;
    traits.redBits = gl.redBits;
    traits.greenBits = gl.greenBits;
    traits.blueBits = gl.blueBits;
    traits.alphaBits = request.alpha ? gl.alphaBits : 0;
    // A pixel of the drawing buffer takes 32 bits, alpha or not, as Windows'
    // drivers count their 8-8-8 formats: a request for 32 bits and no alpha
    // is an opaque canvas.
    traits.colorBits = traits.redBits + traits.greenBits + traits.blueBits + gl.alphaBits;
    traits.depthBits = request.depth ? gl.depthBits : 0;
    traits.stencilBits = request.stencil ? gl.stencilBits : 0;

    // RGBA bytes in memory order, as glReadPixels gives them.
    const int red = traits.redBits, green = traits.greenBits, blue = traits.blueBits;
    return {describedAs(traits, {0, red, red + green, red + green + blue}), traits};
}

void probe(BackendWindow& window)
{
    webFormats.probed = true;
    WebGLTraits gl = {};
    if (!winport_web_probe_webgl(pageKey(window), &gl)) {
        report("the browser offers no WebGL");
        return;
    }
    webFormats.available = true;
    for (int i = 0; i < webFormatCount; ++i)
        webFormats.formats[i] = describe(gl, formatRequests[i]);
}

int formatCount(BackendWindow& window)
{
    if (!webFormats.probed)
        probe(window);
    return webFormats.available ? webFormatCount : 0;
}

const PixelFormat& describedFormat(BackendWindow&, int index) { return webFormats.formats[index]; }

// The canvas is the drawable: nothing to make but its size.
void fitDrawable(BackendWindow& window, int width, int height)
{
    winport_web_fit_canvas(pageKey(window), width, height);
}

bool createDrawable(BackendWindow& window, int, int width, int height, bool)
{
    fitDrawable(window, width, height);
    return true;
}

void releaseCurrent() { winport_web_make_current(0); }

// The canvas goes with its window.
void destroyDrawable(BackendWindow&, bool releaseContext)
{
    if (releaseContext)
        releaseCurrent();
}

// WebGL makes a context on one canvas for good: the DC's window's.
BackendContext* createContext(BackendWindow& window, int format)
{
    const FormatRequest& request = formatRequests[format];
    const int handle = winport_web_create_context(pageKey(window), request.alpha, request.depth, request.stencil);
    if (!handle) {
        reportOnce(Once::NoGlContext, "the browser gives no WebGL context for pixel format %d", format + 1);
        return nullptr;
    }
    auto* context = new WebGLContext{};
    context->handle = handle;
    context->window = window.handle;
    return context;
}

void deleteContext(BackendContext* base)
{
    auto* context = static_cast<WebGLContext*>(base);
    winport_web_delete_context(context->handle);
    delete context;
}

// A context draws only on the canvas it was made on.
bool makeCurrent(BackendWindow& window, BackendContext& base)
{
    auto& context = static_cast<WebGLContext&>(base);
    return window.handle == context.window && winport_web_make_current(context.handle);
}

void swapBuffers(BackendWindow&) { winport_web_present(); }

}  // namespace

// Every format is described from the start: nothing is left to tell apart.
extern const GlApi webglGl = {
    formatCount,   describedFormat, nullptr,        createDrawable, fitDrawable,      destroyDrawable,    createContext,
    deleteContext, makeCurrent,     releaseCurrent, swapBuffers,    acceptPageFolder, writeDrawingBuffer,
};

}  // namespace winport
