// Built as a source of the layer's core, this must not compile: the core
// includes no window system's header.
#include <X11/Xlib.h>
