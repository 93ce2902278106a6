// WGL on GLX: rendering contexts, making them current, and presenting.
#include "internal.h"

#include <cstdio>

namespace winport {

namespace {

struct GLContext {
    GLXContext context;
    int pixelFormat;
    // Serves as the thread's identity: the queue's address is compared with that of currentQueue()
    // and not read through.
    const ThreadQueue* currentOn;  // the thread it is current on, or nullptr
};

constexpr unsigned maxContexts = 64;
HandleTable<GLContext, maxContexts> contexts;

// Per thread, and kept as handles, so each use looks the context up again through findContext.
struct CurrentBinding {
    HGLRC context = nullptr;
    HDC dc = nullptr;
};
thread_local CurrentBinding current;

GLContext* findContext(HGLRC handle) { return contexts.find(handle, HandleType::GLContext); }

// The binding is cleared even when its handle no longer finds a context; GLX is called only when
// it does.
void makeNothingCurrent()
{
    if (GLContext* context = findContext(current.context)) {
        glXMakeContextCurrent(connectedDisplay(), None, None, nullptr);
        context->currentOn = nullptr;
    }
    current = {};
}

}  // namespace

void releaseContextOf(WindowData& window)
{
    // Sees the calling thread's binding alone. The first test keeps an empty binding from matching
    // a null DC.
    if (current.dc && current.dc == dcOf(&window))
        makeNothingCurrent();
}

}  // namespace winport

using namespace winport;

HGLRC WINAPI wglCreateContext(HDC dc)
{
    WindowData* window = windowOfDCForCall(dc);
    if (!window)
        return nullptr;
    const PixelFormat* format = numberedFormat(window->pixelFormat);
    if (!format) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    // The slot is taken before GLX is asked, so a full table fails early; the failure path below
    // has to give it back.
    GLContext* context = contexts.add();
    if (!context) {
        setError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Display* display = connectedDisplay();
    // GLX can report failure as an X error, which Xlib's default handler answers by ending the
    // program.
    XErrorTrap trap(display);
    const int renderType = format->description.iPixelType == PFD_TYPE_RGBA ? GLX_RGBA_TYPE : GLX_COLOR_INDEX_TYPE;
    const GLXContext glx = glXCreateNewContext(display, format->config, renderType, nullptr, True);
    // A non-null context does not prove success, as the server may still have refused it; such a
    // context is destroyed here.
    if (trap.failed() || !glx) {
        if (glx)
            glXDestroyContext(display, glx);
        contexts.remove(context);
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "winport: X display %s gives no GL context for pixel format %d\n",
                         displayNameForMessages(), window->pixelFormat);
        told = true;
        setError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    context->context = glx;
    context->pixelFormat = window->pixelFormat;
    return static_cast<HGLRC>(contexts.handleOf(context, HandleType::GLContext));
}

BOOL WINAPI wglDeleteContext(HGLRC handle)
{
    GLContext* context = findContext(handle);
    if (!context) {
        setError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A context current on another thread is refused; one current on this thread is released
    // first, then destroyed.
    if (context->currentOn && context->currentOn != &currentQueue()) {
        setError(ERROR_BUSY);
        return FALSE;
    }
    // Deleting the current context leaves none current, as on Windows.
    if (current.context == handle)
        makeNothingCurrent();
    glXDestroyContext(connectedDisplay(), context->context);
    contexts.remove(context);
    return TRUE;
}

// Each check and the GLX call come before any bookkeeping changes, so a failed call leaves the
// recorded binding as it was.
BOOL WINAPI wglMakeCurrent(HDC dc, HGLRC handle)
{
    // Without a context the DC is not looked at.
    if (!handle) {
        makeNothingCurrent();
        return TRUE;
    }
    GLContext* context = findContext(handle);
    WindowData* window = windowOfDC(dc);
    if (!context || !window) {
        setError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Formats are compared by number: a context made for format 2 is refused on a window with
    // format 3.
    if (context->pixelFormat != window->pixelFormat) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    const ThreadQueue* thread = &currentQueue();
    // A context already current on this thread passes, so it can move to another window's DC.
    if (context->currentOn && context->currentOn != thread) {
        setError(ERROR_BUSY);
        return FALSE;
    }
    Display* display = connectedDisplay();
    XErrorTrap trap(display);
    const Bool made = glXMakeContextCurrent(display, window->glDrawable, window->glDrawable, context->context);
    if (trap.failed() || !made) {
        setError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // Clear the previous context before marking the new one: when both are the same, the reverse
    // order would leave it marked as current nowhere.
    if (GLContext* previous = findContext(current.context))
        previous->currentOn = nullptr;
    context->currentOn = thread;
    current = {handle, dc};
    return TRUE;
}

HGLRC WINAPI wglGetCurrentContext(void) { return findContext(current.context) ? current.context : nullptr; }

HDC WINAPI wglGetCurrentDC(void) { return findContext(current.context) ? current.dc : nullptr; }

BOOL WINAPI SwapBuffers(HDC dc)
{
    WindowData* window = windowOfDCForCall(dc);
    if (!window)
        return FALSE;
    if (!window->glDrawable) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    // Capture has to precede the swap, after which the back buffer's contents are undefined.
    if (captureEnabled)
        captureBeforeSwap(*window);
    glXSwapBuffers(connectedDisplay(), window->glDrawable);
    return TRUE;
}
