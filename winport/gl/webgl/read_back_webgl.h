// The frame capture of WebGL, which reads its drawing buffer.
#pragma once

#include <string>

namespace winport {

// The GL seam's checkCaptureFolder: the page keeps frames of any folder.
bool acceptPageFolder(const std::string& folder, unsigned& permissions);
// The GL seam's writeFrame: the drawing buffer handed to the page as a PNG.
bool writeDrawingBuffer(int width, int height, const std::string& name, unsigned permissions, std::string& error);

}  // namespace winport
