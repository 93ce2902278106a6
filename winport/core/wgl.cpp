// WGL: rendering contexts, the thread's current binding, and presenting.
#include "internal.h"

namespace winport {

namespace {

struct GLContext {
    BackendContext* context;
    int pixelFormat;
    const ThreadQueue* currentOn;  // the thread it is current on, or nullptr
};

HandleTable<GLContext, maxSlots> contexts;

struct CurrentBinding {
    HGLRC context = nullptr;
    HDC dc = nullptr;
};
thread_local CurrentBinding current;

GLContext* findContext(HGLRC handle) { return contexts.find(handle, HandleType::GLContext); }

// Ends the thread's binding; true if a live context was current, which the
// GL side still has current.
bool forgetCurrent()
{
    GLContext* context = findContext(current.context);
    if (context)
        context->currentOn = nullptr;
    current = {};
    return context != nullptr;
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
    GLContext* context = findContext(handle);
    if (!context) {
        setError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (context->currentOn && context->currentOn != &currentQueue()) {
        setError(ERROR_BUSY);
        return FALSE;
    }
    // Deleting the current context leaves none current, as on Windows.
    if (current.context == handle)
        makeNothingCurrent();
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
    const ThreadQueue* thread = &currentQueue();
    if (context->currentOn && context->currentOn != thread) {
        setError(ERROR_BUSY);
        return FALSE;
    }
    if (!glApi().makeCurrent(*window->backend, *context->context)) {
        setError(ERROR_GEN_FAILURE);
        return FALSE;
    }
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
    // A window has a GL drawable once it has a pixel format; before, Wine
    // answers as for a DC that is none.
    if (!window->pixelFormat) {
        setError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (captureEnabled)
        captureBeforeSwap(*window);
    glApi().swapBuffers(*window->backend);
    return TRUE;
}
