// Found before the system's X11/X.h by the core's sources alone: every X
// header includes this one, so the core that includes any fails to build.
#error "winport's core includes no X11 header: what needs X belongs in a backend (backends/x11)"
