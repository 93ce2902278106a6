// The frame capture of a GL API that can read its back buffer (GLX, EGL).
#pragma once

#include <string>

namespace winport {

// The GL seam's checkCaptureFolder for frames written as files: `folder` is
// a folder we can make files in, opened once for every frame, and
// `permissions` those a plain create gives there; false after one line.
bool checkFrameFolder(const std::string& folder, unsigned& permissions);

// The GL seam's writeFrame: the current context's back buffer, width ×
// height, as a PNG file `name` in that folder that appears only whole, with
// `permissions`; false with the reason in `error`.
bool writeBackBuffer(int width, int height, const std::string& name, unsigned permissions, std::string& error);

}  // namespace winport
