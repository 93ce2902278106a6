// Found before Emscripten's emscripten.h by the core's sources alone.
#error "winport's core includes no Emscripten header: what needs the page belongs in a backend (backends/web)"
