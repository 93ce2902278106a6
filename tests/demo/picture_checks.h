// What a picture of the demo must show, for a client area of any size: the
// skinned scene of a frame projected through the demo's projection and
// viewport. Used by the picture test of the program built here and by the
// test of the Windows build under Wine.
#pragma once

#include "kivo10_probe.h"
#include "talo_image.h"

#include <string>
#include <vector>

namespace talo::test {

struct Rgb {
    int r, g, b;
};
extern const Rgb yellow;
extern const Rgb green;
extern const Rgb blue;
// (0.35, 0.53, 0.7) in 8 bits.
extern const Rgb background;

struct Pixel {
    int column, row;  // row 0 at the top
};

// A projected point before it is rounded to a pixel: x from the left edge and
// y up from the bottom edge of the client area, in pixels.
struct WindowPoint {
    double x, y;
};

// The skinned quads and the bone matrices of one frame.
struct Scene {
    QuadVertex vertices[12];
    Matrix4 boneMatrices[2];
};

// The demo's own code posing frame after frame from frame 0, as the program
// does: the time summed in float, 0.01 per frame.
class FrameSequence {
public:
    FrameSequence();
    Scene next();

private:
    Kivo10Probe demo;
};

Scene sceneOfFrame(int n);

// Where OpenGL puts a scene point: the model-view translation by -15 along
// z, the demo's projection of a client area of that size, the viewport over it.
class Projection {
public:
    Projection(int width, int height);
    // The projection of a client area of projectionWidth x projectionHeight
    // through a viewport of width x height: the demo loads its projection
    // once, so after a resize the picture stretches.
    Projection(int width, int height, int projectionWidth, int projectionHeight);
    WindowPoint exact(const Vector3& p) const;
    Pixel operator()(const Vector3& p) const;

private:
    int width;
    int height;
    float matrix[16] = {};
};

Vector3 position(const QuadVertex& v);
Vector3 between(const Vector3& a, const Vector3& b, float s);
Vector3 boneRow(int row);
Vector3 boneVertex(int row, const Matrix4& bone);

bool sameColour(const image::Image& image, int column, int row, const Rgb& colour, int tolerance);
// Lines are one pixel wide and rasterised within half a pixel of the exact
// projection, so a line's colour is looked for one pixel around it.
bool colourNear(const image::Image& image, const Pixel& at, const Rgb& colour);
std::string describe(const Pixel& p);

// What the image, a client area of its own size, fails to show of the
// scene: the background in the corners, the bottom edge and the lower bone
// in yellow, and every quad edge and every segment of the two bone outlines
// in its colour near its midpoint, where no line drawn after it passes.
// Empty when it shows all of it.
std::vector<std::string> sceneMismatches(const image::Image& image, const Scene& scene);
// The same for a picture drawn with the projection of another client size.
std::vector<std::string> sceneMismatches(const image::Image& image, const Scene& scene, int projectionWidth,
                                         int projectionHeight);

}  // namespace talo::test
