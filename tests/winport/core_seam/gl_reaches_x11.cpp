// Built as a source of a GL API, this must not compile: a GL API sees a
// window system only through the seam's native handles.
#include "x11_platform.h"
