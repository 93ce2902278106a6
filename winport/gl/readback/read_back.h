// The frame capture of a GL API that can read its back buffer (GLX, EGL).
#pragma once

#include <string>

namespace winport {

// The GL seam's writeFrame: the current context's back buffer, width ×
// height, as a PNG file at `path` that appears only whole, with
// `permissions`; false with the reason in `error`.
bool writeBackBuffer(int width, int height, const std::string& path, unsigned permissions, std::string& error);

}  // namespace winport
