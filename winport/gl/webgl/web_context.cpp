// GL on WebGL 1: the pixel formats a canvas's drawing buffer can have,
// contexts on the canvas, making them current, and presenting.
//
// WebGL is asked for buffers, not bit depths: alpha, depth and stencil, each
// there or not, every colour channel 8 bits, the drawing buffer always handed
// to the page whole after a frame, as a swap does. So the formats are the
// few combinations worth asking for, with the sizes WebGL drawing buffers have.
#include "read_back_webgl.h"
#include "webgl_page.h"

#include <string>

namespace winport {

namespace {

// The page names a window's canvas by the window's handle.
std::uintptr_t canvasOf(const BackendWindow& window) { return reinterpret_cast<std::uintptr_t>(window.handle); }

struct FormatRequest {
    bool alpha;
    bool depth;
    bool stencil;
};

// Opaque first: a canvas without alpha is what a window shows, and the
// probe (webgl_context.js) is a context of the first.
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
    if (!winport_web_probe_webgl(canvasOf(window), &gl)) {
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

struct Canvas : BackendDrawable {
    std::uintptr_t canvas;
};

bool drawsOn(const NativeDisplay& native, std::string& whyNot)
{
    if (native.platform == NativePlatform::web)
        return true;
    whyNot = "WebGL draws on the page alone";
    return false;
}

void closeDisplay(const NativeDisplay&) {}

// The canvas is the drawable: nothing to make but its size.
void fitDrawable(BackendDrawable& drawable, int width, int height)
{
    winport_web_fit_canvas(static_cast<Canvas&>(drawable).canvas, width, height);
}

BackendDrawable* createDrawable(BackendWindow& window, int, int width, int height, bool)
{
    auto* drawable = new Canvas{};
    drawable->canvas = canvasOf(window);
    fitDrawable(*drawable, width, height);
    return drawable;
}

void releaseCurrent() { winport_web_make_current(0); }

// The canvas goes with its window.
void destroyDrawable(BackendDrawable* drawable, bool releaseContext)
{
    if (releaseContext)
        releaseCurrent();
    delete static_cast<Canvas*>(drawable);
}

// WebGL makes a context on one canvas for good: the DC's window's.
BackendContext* createContext(BackendWindow& window, int format)
{
    const FormatRequest& request = formatRequests[format];
    const int handle = winport_web_create_context(canvasOf(window), request.alpha, request.depth, request.stencil);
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
bool makeCurrent(BackendDrawable& drawable, BackendContext& base)
{
    auto& context = static_cast<WebGLContext&>(base);
    return static_cast<Canvas&>(drawable).canvas == reinterpret_cast<std::uintptr_t>(context.window) &&
           winport_web_make_current(context.handle);
}

void swapBuffers(BackendDrawable&) { winport_web_present(); }

}  // namespace

// Every format is described from the start: nothing is left to tell apart.
extern const GlApi webglGl = [] {
    GlApi t{};
    t.name = "webgl";
    t.drawsOn = drawsOn;
    t.closeDisplay = closeDisplay;
    t.formatCount = formatCount;
    t.describedFormat = describedFormat;
    t.createDrawable = createDrawable;
    t.fitDrawable = fitDrawable;
    t.destroyDrawable = destroyDrawable;
    t.createContext = createContext;
    t.deleteContext = deleteContext;
    t.makeCurrent = makeCurrent;
    t.releaseCurrent = releaseCurrent;
    t.swapBuffers = swapBuffers;
    t.checkCaptureFolder = acceptPageFolder;
    t.writeFrame = writeDrawingBuffer;
    return t;
}();

}  // namespace winport
