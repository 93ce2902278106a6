// GL through EGL on any native window system: a window surface over the
// client area, compatibility-profile contexts, making them current, and
// presenting when the window system lets a frame be shown.
#include "egl_display.h"

#include "read_back.h"
#include "report.h"

#include <string>

namespace winport {

namespace {

// One window's GL surface and all that its teardown needs. createDrawable fills it on the heap and
// hands it out as a BackendDrawable; fitDrawable, makeCurrent and swapBuffers cast it back, and
// destroyDrawable frees it. It keeps its own copies of the connection and the EGL display, so
// those calls need no lookup through eglDisplayOf.
struct EglDrawable : BackendDrawable {
    BackendWindow* window;
    NativeDisplay native;
    EGLDisplay display;
    EglNativeWindow nativeWindow;
    EGLSurface surface;
};

struct EglContext : BackendContext {
    EGLContext context;
    // makeCurrent compares only the EGL display; this copy is what deleteContext hands back to
    // releaseDisplay.
    NativeDisplay native;  // of the window it was made for, held open
    EGLDisplay display;
};

// A failed call: the window system's line if it has gone, else this one.
void tellFailure(const NativeDisplay& native, const char* what)
{
    // Read before anything else: EGL keeps one error per thread, and a later EGL call would
    // replace it.
    const unsigned error = static_cast<unsigned>(eglGetError());
    drawnOn().endIfLost(native);
    report("%s %s (EGL error 0x%x)", drawnOn().nameForMessages().c_str(), what, error);
}

// Wherever the window system has a display: EGL says on first use whether it draws there.
bool drawsOn(const NativeDisplay& native, std::string& whyNot)
{
    if (native.platform == NativePlatform::x11 || native.platform == NativePlatform::wayland)
        return true;
    whyNot = "EGL draws on X11 and Wayland only";
    return false;
}

int formatCount(BackendWindow& window) { return static_cast<int>(eglDisplayOf(window).formats.size()); }

// The index counts from 0 and must be below formatCount; it is not checked here. The reference
// points into the display's own list, which is filled once when the display opens and lasts until
// closeEglDisplay.
const PixelFormat& describedFormat(BackendWindow& window, int index)
{
    return eglDisplayOf(window).formats[static_cast<std::size_t>(index)].described;
}

// Builds from the outside in: the window system's GL window, the native window over it, then the
// EGL surface. A null return leaves nothing behind, as each failure undoes the steps before it.
BackendDrawable* createDrawable(BackendWindow& window, int format, int width, int height, bool onScreen)
{
    EglDisplay& egl = eglDisplayOf(window);
    const EglFormat& chosen = egl.formats[static_cast<std::size_t>(format)];
    // The GL window is made with the config's own visual, because an EGL surface needs a native
    // window whose visual matches its config.
    const NativeWindow native =
        drawnOn().openGlWindow(window, static_cast<unsigned long>(chosen.visual), width, height, onScreen);
    if (!native.window)
        return nullptr;
    auto* drawable = new EglDrawable{};
    drawable->window = &window;
    drawable->native = egl.native;
    drawable->display = egl.display;
    drawable->nativeWindow = openNativeWindow(egl.native, native, width, height);
    // surfaceHandle may return the address of a field inside nativeWindow, so it is given the
    // drawable's own member and not a temporary.
    drawable->surface = settingUp(egl.native, [&] {
        return eglCreatePlatformWindowSurface(egl.display, chosen.config, surfaceHandle(drawable->nativeWindow),
                                              nullptr);
    });
    if (drawable->surface == EGL_NO_SURFACE) {
        // Told before the clean-up, whose EGL and window system calls could hide the error.
        tellFailure(egl.native, "refused the GL surface");
        closeNativeWindow(drawable->nativeWindow);
        drawnOn().closeGlWindow(window);
        delete drawable;
        return nullptr;
    }
    return drawable;
}

void fitDrawable(BackendDrawable& base, int width, int height)
{
    fitNativeWindow(static_cast<EglDrawable&>(base).nativeWindow, width, height);
}

void releaseCurrent()
{
    // With nothing current on this thread there is no display to name, and the call does nothing.
    const EGLDisplay display = eglGetCurrentDisplay();
    if (display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Takes down in the reverse order of createDrawable: the surface goes before the native window it
// draws on, and that before the GL window. With releaseContext, whatever context this thread has
// current is let go first, since EGL puts off destroying a surface that is still current.
void destroyDrawable(BackendDrawable* base, bool releaseContext)
{
    auto* drawable = static_cast<EglDrawable*>(base);
    if (releaseContext)
        releaseCurrent();
    eglDestroySurface(drawable->display, drawable->surface);
    closeNativeWindow(drawable->nativeWindow);
    drawnOn().closeGlWindow(*drawable->window);
    delete drawable;
}

// A context keeps its connection open: it may outlive its window and thread.
BackendContext* createContext(BackendWindow& window, int format)
{
    // Looked up before driverSetUpLock is taken below: a first call opens the display, which takes
    // that same lock, and a thread that locks it twice would hang.
    EglDisplay& egl = eglDisplayOf(window);
    const EGLConfig config = egl.formats[static_cast<std::size_t>(format)].config;
    // Stays so if the API cannot be bound, so both failures share the one path below.
    EGLContext made = EGL_NO_CONTEXT;
    // The API is the calling thread's.
    if (eglBindAPI(EGL_OPENGL_API)) {
        const EGLint compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        std::lock_guard<std::mutex> hold(driverSetUpLock());
        made = settingUp(egl.native,
                         [&] { return eglCreateContext(egl.display, config, EGL_NO_CONTEXT, compatibility); });
    }
    if (made == EGL_NO_CONTEXT) {
        const unsigned error = static_cast<unsigned>(eglGetError());
        drawnOn().endIfLost(egl.native);
        // Formats are counted from 1 in the message: index 0 is told as pixel format 1.
        reportOnce(Once::NoGlContext, "%s gives no OpenGL context for pixel format %d (EGL error 0x%x)",
                   drawnOn().nameForMessages().c_str(), format + 1, error);
        return nullptr;
    }
    // Taken only once the context exists, so the failure path has nothing to give back;
    // deleteContext releases it.
    drawnOn().holdDisplay(egl.native);
    auto* context = new EglContext{};
    context->context = made;
    context->native = egl.native;
    context->display = egl.display;
    return context;
}

void deleteContext(BackendContext* base)
{
    auto* context = static_cast<EglContext*>(base);
    // Copied out because the context is deleted before the connection is released. The release
    // comes last: the connection may close with it, and eglDestroyContext still needs the display.
    const NativeDisplay native = context->native;
    // EGL keeps a destroyed context alive while it is current, so this thread lets go of it first.
    if (eglGetCurrentContext() == context->context)
        releaseCurrent();
    eglDestroyContext(context->display, context->context);
    delete context;
    drawnOn().releaseDisplay(native);
}

bool makeCurrent(BackendDrawable& base, BackendContext& current)
{
    auto& drawable = static_cast<EglDrawable&>(base);
    auto& context = static_cast<EglContext&>(current);
    // An EGL context draws only on surfaces of its own display.
    if (context.display != drawable.display) {
        reportOnce(Once::ForeignContext, "a GL context made for another thread's windows cannot draw on this one");
        return false;
    }
    // Asked before eglMakeCurrent, which on X11 can succeed on a window that no longer exists.
    if (!nativeWindowThere(drawable.native, drawable.nativeWindow)) {
        report("another client of %s destroyed the window", drawnOn().nameForMessages().c_str());
        return false;
    }
    // The API is bound anew on each call because the binding belongs to the thread, and this one
    // may not be the thread that made the context.
    if (eglBindAPI(EGL_OPENGL_API) && settingUp(drawable.native, [&] {
            return eglMakeCurrent(drawable.display, drawable.surface, drawable.surface, context.context);
        })) {
        // The layer paces presents itself: EGL's own wait blocks for ever on a window not shown.
        eglSwapInterval(drawable.display, 0);
        return true;
    }
    tellFailure(drawable.native, "refused to make the GL context current");
    return false;
}

void swapBuffers(BackendDrawable& base)
{
    auto& drawable = static_cast<EglDrawable&>(base);
    // The window system decides here whether a frame may go out; on false the frame is not
    // presented and the back buffer is left as it is.
    if (!drawnOn().beforePresent(*drawable.window))
        return;
    // A failed swap ends in a message only if the connection has gone.
    if (!onConnection(drawable.native, [&] { return eglSwapBuffers(drawable.display, drawable.surface); }))
        drawnOn().endIfLost(drawable.native);
}

}  // namespace

// A const at namespace scope is private to its source file unless declared extern. The table is
// filled by member name, so it does not depend on the order of GlApi's members.
extern const GlApi eglGl = [] {
    GlApi t{};
    t.name = "egl";
    t.drawsOn = drawsOn;
    t.closeDisplay = closeEglDisplay;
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
    t.writeFrame = writeBackBuffer;
    return t;
}();

}  // namespace winport
