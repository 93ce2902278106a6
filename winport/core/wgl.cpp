// WGL: rendering contexts, the thread's current binding, and presenting.
#include "internal.h"

namespace winport {

namespace {

struct GLContext {
    BackendContext* context;
    int pixelFormat;
    // The thread it is current on or being deleted by, or nullptr; read and
    // set under the table's lock, so that two threads never both take it.
    const ThreadQueue* currentOn;
};

HandleTable<GLContext, maxSlots> contexts;

struct CurrentBinding {
    HGLRC context = nullptr;
    HDC dc = nullptr;
};
thread_local CurrentBinding current;

GLContext* findContext(HGLRC handle) { return contexts.find(handle, HandleType::GLContext); }

// The live context of the handle, taken for the calling thread unless
// another holds it (busy); nullptr if it is no context or busy.
GLContext* takeContext(HGLRC handle, bool& busy)
{
    const ThreadQueue* thread = &currentQueue();
    return contexts.withLock([&]() -> GLContext* {
        GLContext* context = findContext(handle);
        busy = context && context->currentOn && context->currentOn != thread;
        if (!context || busy)
            return nullptr;
        context->currentOn = thread;
        return context;
    });
}

// Ends the thread's binding; true if a live context was current, which the
// GL side still has current.
bool forgetCurrent()
{
    const bool live = contexts.withLock([] {
        GLContext* context = findContext(current.context);
        if (context)
            context->currentOn = nullptr;
        return context != nullptr;
    });
    current = {};
    return live;
}

}  // namespace

void makeNothingCurrent()
{
    if (forgetCurrent())
        glApi().releaseCurrent();
}

bool currentOn(WindowData& window) { return current.dc && current.dc == dcOf(&window) && findContext(current.context); }

}  // namespace winport

using namespace winport;

HGLRC WINAPI wglCreateContext(HDC dc)
{
    WindowData* window = windowOfDCForCall(dc);
    if (!window)
        return nullptr;
    if (!numberedFormat(*window, window->pixelFormat)) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    GLContext* context = contexts.add();
    if (!context) {
        setError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BackendContext* made = glApi().createContext(*window->backend, window->pixelFormat - 1);
    if (!made) {
        contexts.remove(context);
        setError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    context->context = made;
    context->pixelFormat = window->pixelFormat;
    return static_cast<HGLRC>(contexts.handleOf(context, HandleType::GLContext));
}

BOOL WINAPI wglDeleteContext(HGLRC handle)
{
    // Taken until it is gone: no thread makes it current meanwhile.
    bool busy = false;
    GLContext* context = takeContext(handle, busy);
    if (!context) {
        setError(busy ? ERROR_BUSY : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Deleting the current context leaves none current, as on Windows.
    if (current.context == handle) {
        glApi().releaseCurrent();
        current = {};
    }
    glApi().deleteContext(context->context);
    contexts.remove(context);
    return TRUE;
}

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
    // A DC without a format has nothing to draw on, as Wine answers.
    if (!window->pixelFormat) {
        setError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (context->pixelFormat != window->pixelFormat) {
        setError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    // Taken before the GL side makes it current: of two threads asking at
    // once, one gets it and the other hears it is busy.
    const bool again = current.context == handle;
    bool busy = false;
    if (!takeContext(handle, busy)) {
        setError(busy ? ERROR_BUSY : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!glApi().makeCurrent(*window->drawable, *context->context)) {
        if (!again)
            contexts.withLock([&] { context->currentOn = nullptr; });
        setError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    if (!again)
        forgetCurrent();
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
    // A window has a GL drawable once it has a pixel format; before, Wine
    // answers as for a DC that is none.
    if (!window->pixelFormat) {
        setError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (captureEnabled)
        captureBeforeSwap(*window);
    glApi().swapBuffers(*window->drawable);
    return TRUE;
}
