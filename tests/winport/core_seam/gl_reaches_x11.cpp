// Built as a source of a GL API, this must not compile: a GL API sees a
// window system only through the seam's native handles. The seam's own
// header is found, so the path is the GL API's.
#include "gl_api.h"
#include "x11_platform.h"
