// Found before the system's EGL/egl.h by the core's sources alone.
#error "winport's core includes no EGL header: what draws belongs in a GL API (gl/)"
