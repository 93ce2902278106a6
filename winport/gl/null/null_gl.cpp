// The null GL of the tests: formats, drawables and contexts that are records
// only, in the null window system's log, and the capture's folder checked
// as the native file system's.
#include "null_backend.h"

#include "gl_api.h"
#include "read_back.h"

#include <string>

namespace winport {

namespace {

// Stands in for a GL driver by logging calls instead of drawing. Callers reach these functions
// through the table nullGl; those that make, fit, use or destroy drawables and contexts pass one
// line each to null::record, in call order. Format queries, drawsOn, closeDisplay and writeFrame
// leave no line. No current context or drawable size is kept, so the order of calls shows only in
// the log.
std::string size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

struct NullContext : BackendContext {
    int format;
};

struct NullDrawable : BackendDrawable {};

bool drawsOn(const NativeDisplay&, std::string&) { return true; }
void closeDisplay(const NativeDisplay&) {}

// Two formats, as a window system with GL has.
PixelFormat describe(bool depth)
{
    FormatTraits traits;
    traits.rgba = true;
    traits.doubleBuffer = true;
    traits.colorBits = 32;
    traits.redBits = traits.greenBits = traits.blueBits = traits.alphaBits = 8;
    // Index 0 gets 24 depth and 8 stencil bits, index 1 neither.
    traits.depthBits = depth ? 24 : 0;
    traits.stencilBits = depth ? 8 : 0;
    return {describedAs(traits, {16, 8, 0, 24}), traits};
}

const PixelFormat nullFormats[] = {describe(true), describe(false)};

// Must equal the length of nullFormats, which describedFormat indexes without a check.
int formatCount(BackendWindow&) { return 2; }
const PixelFormat& describedFormat(BackendWindow&, int index) { return nullFormats[index]; }

BackendDrawable* createDrawable(BackendWindow&, int format, int width, int height, bool)
{
    // Formats are counted from 0 here but logged from 1: format 0 at 640 by 480 gives
    // "createDrawable 1 640x480".
    null::record("createDrawable " + std::to_string(format + 1) + " " + size(width, height));
    return new NullDrawable{};
}

void fitDrawable(BackendDrawable&, int width, int height) { null::record("fitDrawable " + size(width, height)); }

void destroyDrawable(BackendDrawable* drawable, bool releaseContext)
{
    null::record(releaseContext ? "destroyDrawable, releasing the context" : "destroyDrawable");
    // Deleted as the type createDrawable made, so only its own drawables may come here.
    delete static_cast<NullDrawable*>(drawable);
}

BackendContext* createContext(BackendWindow&, int format)
{
    null::record("createContext " + std::to_string(format + 1));
    auto* context = new NullContext{};
    context->format = format;
    return context;
}

void deleteContext(BackendContext* context)
{
    null::record("deleteContext");
    delete static_cast<NullContext*>(context);
}

bool makeCurrent(BackendDrawable&, BackendContext&)
{
    null::record("makeCurrent");
    return true;
}

void releaseCurrent() { null::record("releaseCurrent"); }
void swapBuffers(BackendDrawable&) { null::record("swapBuffers"); }

bool writeFrame(int, int, const std::string& name, unsigned, std::string& error)
{
    // Fails on every call, after the folder check may have passed, with the reason in `error`.
    error = name + ": the null window system draws nothing to capture";
    return false;
}

}  // namespace

// A const at namespace scope is local to its source unless declared extern. formatCandidates is
// not assigned, so it keeps what `GlApi t{}` gives it.
extern const GlApi nullGl = [] {
    GlApi t{};
    t.name = "null";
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
    t.checkCaptureFolder = checkFrameFolder;
    t.writeFrame = writeFrame;
    return t;
}();

}  // namespace winport
