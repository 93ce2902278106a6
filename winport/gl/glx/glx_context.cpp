// GL on GLX: what it keeps of each X display, the drawable over a window's
// client area, contexts, making them current, and presenting.
#include "glx_platform.h"

#include "read_back.h"

#include <algorithm>
#include <memory>

namespace winport {

namespace {

// Every display GLX has been asked about, until the window system closes it;
// at the process's end what is open goes with it, as the connections do.
std::mutex displaysLock;
std::vector<std::unique_ptr<GlxDisplay>>& displays = *new std::vector<std::unique_ptr<GlxDisplay>>;

// Whether a trapped error says that another client destroyed one of the
// drawable's X resources, which the window system tells no other way in time.
bool destroyedByAnother(XErrorTrap& trap, const GlxDrawable& drawable)
{
    const XID gone = trap.firstResource();
    return trap.failed() && gone && (gone == drawable.native || gone == drawable.drawable);
}

void tellDestroyed() { report("another client of %s destroyed the window", drawnOn().nameForMessages().c_str()); }

bool drawsOn(const NativeDisplay& native, std::string& whyNot)
{
    int errorBase = 0, eventBase = 0;
    bool glx = false;
    if (native.platform == NativePlatform::x11) {
        // Mesa's first GLX call on the connection.
        std::lock_guard<std::mutex> hold(glxSetUpLock());
        const LossGuard guard(static_cast<Display*>(native.display));
        glx = glXQueryExtension(static_cast<Display*>(native.display), &errorBase, &eventBase);
    }
    if (glx)
        return true;
    whyNot = drawnOn().nameForMessages() + " offers no GLX";
    return false;
}

void closeDisplay(const NativeDisplay& native)
{
    std::unique_ptr<GlxDisplay> closing;
    {
        std::lock_guard<std::mutex> hold(displaysLock);
        const auto found = std::find_if(displays.begin(), displays.end(),
                                        [&native](const auto& d) { return d->display == native.display; });
        if (found == displays.end())
            return;
        closing = std::move(*found);
        displays.erase(found);
    }
    glx::freeFormats(closing->formats);
}

BackendDrawable* createDrawable(BackendWindow& window, int format, int width, int height, bool onScreen)
{
    GlxDisplay& c = glxDisplayOf(window);
    const NativeWindow native =
        drawnOn().openGlWindow(window, visualOf(c, format).visualid, width, height, onScreen);
    if (!native.window)
        return nullptr;
    XErrorTrap trap(c.display);
    const GLXWindow glxWindow = glXCreateWindow(c.display, configOf(c, format), native.window, nullptr);
    if (trap.failed() || !glxWindow) {
        XErrorTrap cleanup(c.display);
        if (glxWindow)
            glXDestroyWindow(c.display, glxWindow);
        cleanup.failed();
        drawnOn().closeGlWindow(window);
        report("%s refused the GL window: %s", drawnOn().nameForMessages().c_str(), trap.failed() ? trap.firstError() : "no GLX window");
        return nullptr;
    }
    auto* drawable = new GlxDrawable{};
    drawable->window = &window;
    drawable->display = c.display;
    drawable->native = native.window;
    drawable->drawable = glxWindow;
    return drawable;
}

// The window system's GL window follows the client area, and its GLX window with it.
void fitDrawable(BackendDrawable&, int, int) {}

void releaseCurrent()
{
    // The display of whatever is current on this thread: several connections may have contexts.
    if (Display* display = glXGetCurrentDisplay())
        glXMakeContextCurrent(display, None, None, nullptr);
}

// Of a window another client destroyed, the GLX window may be gone too: what
// fails here is only the server saying so.
void destroyDrawable(BackendDrawable* base, bool releaseContext)
{
    auto* drawable = static_cast<GlxDrawable*>(base);
    {
        XErrorTrap trap(drawable->display);
        if (releaseContext)
            releaseCurrent();
        glXDestroyWindow(drawable->display, drawable->drawable);
        trap.failed();
    }
    drawnOn().closeGlWindow(*drawable->window);
    delete drawable;
}

// GLX contexts are made for a format and may draw on any window of it on
// the same connection, which they keep open.
BackendContext* createContext(BackendWindow& window, int format)
{
    GlxDisplay& c = glxDisplayOf(window);
    XErrorTrap trap(c.display);
    const bool rgba = glx::describedFormat(window, format).description.iPixelType == PFD_TYPE_RGBA;
    const int renderType = rgba ? GLX_RGBA_TYPE : GLX_COLOR_INDEX_TYPE;
    GLXContext glx = nullptr;
    {
        std::lock_guard<std::mutex> hold(glxSetUpLock());
        const LossGuard guard(c.display);
        glx = glXCreateNewContext(c.display, configOf(c, format), renderType, nullptr, True);
    }
    if (trap.failed() || !glx) {
        if (glx)
            glXDestroyContext(c.display, glx);
        reportOnce(Once::NoGlContext, "%s gives no GL context for pixel format %d", drawnOn().nameForMessages().c_str(), format + 1);
        return nullptr;
    }
    drawnOn().holdDisplay(c.native);
    auto* made = new GlxContext{};
    made->context = glx;
    made->display = c.native;
    return made;
}

void deleteContext(BackendContext* base)
{
    auto* context = static_cast<GlxContext*>(base);
    const NativeDisplay display = context->display;
    glXDestroyContext(static_cast<Display*>(display.display), context->context);
    delete context;
    drawnOn().releaseDisplay(display);
}

bool makeCurrent(BackendDrawable& base, BackendContext& current)
{
    auto& drawable = static_cast<GlxDrawable&>(base);
    auto& context = static_cast<GlxContext&>(current);
    // A GLX context draws only on drawables of its own connection.
    if (context.display.display != drawable.display) {
        reportOnce(Once::ForeignContext, "a GL context made for another thread's windows cannot draw on this one");
        return false;
    }
    XErrorTrap trap(drawable.display);
    const Bool made = glXMakeContextCurrent(drawable.display, drawable.drawable, drawable.drawable, context.context);
    if (!trap.failed() && made)
        return true;
    if (destroyedByAnother(trap, drawable))
        tellDestroyed();
    else
        report("%s refused to make the GL context current: %s", drawnOn().nameForMessages().c_str(),
               trap.failed() ? trap.firstError() : "glXMakeContextCurrent failed");
    return false;
}

void swapBuffers(BackendDrawable& base)
{
    auto& drawable = static_cast<GlxDrawable&>(base);
    glXSwapBuffers(drawable.display, drawable.drawable);
}

}  // namespace

GlxDisplay& glxDisplayOf(BackendWindow& window)
{
    const NativeDisplay native = drawnOn().displayOf(window);
    std::lock_guard<std::mutex> hold(displaysLock);
    for (const auto& display : displays)
        if (display->display == native.display)
            return *display;
    displays.push_back(std::make_unique<GlxDisplay>(
        GlxDisplay{native, static_cast<Display*>(native.display), native.screen, nullptr}));
    return *displays.back();
}

extern const GlApi glxGl = [] {
    GlApi t{};
    t.name = "glx";
    t.drawsOn = drawsOn;
    t.closeDisplay = closeDisplay;
    t.formatCount = glx::formatCount;
    t.describedFormat = glx::describedFormat;
    t.formatCandidates = glx::formatCandidates;
    t.createDrawable = createDrawable;
    t.fitDrawable = fitDrawable;
    t.destroyDrawable = destroyDrawable;
    t.createContext = createContext;
    t.deleteContext = deleteContext;
    t.makeCurrent = makeCurrent;
    t.releaseCurrent = releaseCurrent;
    t.swapBuffers = swapBuffers;
    t.checkCaptureFolder = checkFrameFolder;
    t.writeFrame = writeBackBuffer;
    return t;
}();

}  // namespace winport
