// GLX on the X11 window system's connections and windows: the GL seam's
// functions in glxGl, and what its sources share.
#pragma once

#include "x11_platform.h"

#include <mutex>
#include <string>
#include <vector>

namespace winport {


// A GLX context and the connection it was made on.
struct GlxContext : BackendContext {
    GLXContext context;
    Connection* connection;  // of the window it was made for
};

namespace glx {
int formatCount(BackendWindow& window);
const PixelFormat& describedFormat(BackendWindow& window, int index);
void formatCandidates(BackendWindow& window, const PIXELFORMATDESCRIPTOR& request, std::vector<int>& indices,
                      std::vector<FormatTraits>& traits);
bool createDrawable(BackendWindow& window, int format, int width, int height, bool onScreen);
void fitDrawable(BackendWindow& window, int width, int height);
void destroyDrawable(BackendWindow& window, bool releaseContext);
BackendContext* createContext(BackendWindow& window, int format);
void deleteContext(BackendContext* context);
bool makeCurrent(BackendWindow& window, BackendContext& context);
void releaseCurrent();
void swapBuffers(BackendWindow& window);
}  // namespace glx

// The config and visual of format 0..formatCount()-1 on a connection.
GLXFBConfig configOf(const Connection& c, int format);
const XVisualInfo& visualOf(const Connection& c, int format);

// Held around the GLX calls that set Mesa up: its driver's first call on a
// connection and the making of a context. Those of two connections at once
// race inside Mesa.
std::mutex& glxSetUpLock();

}  // namespace winport
