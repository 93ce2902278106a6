// Found before the system's wayland-client.h by the core's sources alone.
#error "winport's core includes no Wayland header: what needs Wayland belongs in a backend (backends/)"
