// Found before the system's GL/gl.h by the core's sources alone: GLX's
// header includes this one, so the core that includes either fails to build.
#error "winport's core includes no GL or GLX header: what draws belongs in a GL API (gl/)"
