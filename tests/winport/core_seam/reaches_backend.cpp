// Built as a source of the layer's core, this must not compile: the core
// sees no backend's header.
#include "x11_platform.h"
