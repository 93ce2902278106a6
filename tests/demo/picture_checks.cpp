#include "picture_checks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace talo::test {

const Rgb yellow{255, 255, 0};
const Rgb green{0, 255, 0};
const Rgb blue{0, 0, 255};
const Rgb background{89, 135, 178};

FrameSequence::FrameSequence() { animTime = 0; }

Scene FrameSequence::next()
{
    Scene scene;
    demo.poseAndSkin(scene.vertices);
    scene.boneMatrices[0] = demo.boneMatrices[0];
    scene.boneMatrices[1] = demo.boneMatrices[1];
    return scene;
}

Scene sceneOfFrame(int n)
{
    FrameSequence frames;
    Scene scene = frames.next();
    for (int i = 0; i < n; ++i)
        scene = frames.next();
    return scene;
}

Projection::Projection(int width, int height) : Projection(width, height, width, height) {}

Projection::Projection(int width, int height, int projectionWidth, int projectionHeight) : width(width), height(height)
{
    Kivo10::perspective(45, static_cast<float>(projectionWidth) / static_cast<float>(projectionHeight), 0.1f, 100,
                        matrix);
}

WindowPoint Projection::exact(const Vector3& p) const
{
    const double z = static_cast<double>(p.z) - 15;
    const double w = -z;
    const double x = matrix[0] * static_cast<double>(p.x) / w;
    const double y = matrix[5] * static_cast<double>(p.y) / w;
    return {(x + 1) * width / 2, (y + 1) * height / 2};
}

Pixel Projection::operator()(const Vector3& p) const
{
    const WindowPoint at = exact(p);
    return {static_cast<int>(std::floor(at.x)), height - 1 - static_cast<int>(std::floor(at.y))};
}

Vector3 position(const QuadVertex& v) { return Vector3(v.pos[0], v.pos[1], v.pos[2]); }

Vector3 between(const Vector3& a, const Vector3& b, float s)
{
    return Vector3(a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s);
}

Vector3 boneRow(int row) { return Vector3(boneVertices[row][0], boneVertices[row][1], boneVertices[row][2]); }

Vector3 boneVertex(int row, const Matrix4& bone) { return boneRow(row) * bone; }

bool sameColour(const image::Image& image, int column, int row, const Rgb& colour, int tolerance)
{
    if (column < 0 || row < 0 || column >= image.width || row >= image.height)
        return false;
    const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(row) * image.width + column) * 4];
    return std::abs(p[0] - colour.r) <= tolerance && std::abs(p[1] - colour.g) <= tolerance &&
           std::abs(p[2] - colour.b) <= tolerance && p[3] == 255;
}

bool colourNear(const image::Image& image, const Pixel& at, const Rgb& colour)
{
    for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -1; dc <= 1; ++dc) {
            if (sameColour(image, at.column + dc, at.row + dr, colour, 0))
                return true;
        }
    }
    return false;
}

std::string describe(const Pixel& p)
{
    return "pixel (" + std::to_string(p.column) + ", " + std::to_string(p.row) + ")";
}

namespace {

// A line of the frame between two projected points, in its colour.
struct Line {
    WindowPoint from, to;
    Rgb colour;
    std::string name;
};

double distance(const WindowPoint& p, const Line& line)
{
    const double dx = line.to.x - line.from.x;
    const double dy = line.to.y - line.from.y;
    const double squaredLength = dx * dx + dy * dy;
    const double along = squaredLength > 0
                             ? std::clamp(((p.x - line.from.x) * dx + (p.y - line.from.y) * dy) / squaredLength, 0.0,
                                          1.0)
                             : 0.0;
    return std::hypot(p.x - (line.from.x + along * dx), p.y - (line.from.y + along * dy));
}

// Farther than this from a line, a point's 3 x 3 neighbourhood of pixels
// (see colourNear) holds none of that line's pixels.
constexpr double clearOfLine = 3.0;

}  // namespace

std::vector<std::string> sceneMismatches(const image::Image& image, const Scene& scene)
{
    return sceneMismatches(image, scene, image.width, image.height);
}

std::vector<std::string> sceneMismatches(const image::Image& image, const Scene& scene, int projectionWidth,
                                         int projectionHeight)
{
    std::vector<std::string> mismatches;
    const Projection project(image.width, image.height, projectionWidth, projectionHeight);
    const int right = image.width - 11;
    const int bottom = image.height - 11;
    for (const Pixel corner : {Pixel{10, 10}, Pixel{right, 10}, Pixel{10, bottom}, Pixel{right, bottom}}) {
        if (!sameColour(image, corner.column, corner.row, background, 1))
            mismatches.push_back("no background at " + describe(corner));
    }

    // The bottom edge and the long edges of the lower bone, away from where
    // they meet.
    const Vector3 bottomLeft = position(scene.vertices[0]);
    const Vector3 bottomRight = position(scene.vertices[1]);
    for (const float s : {0.25f, 0.75f}) {
        const Pixel p = project(between(bottomLeft, bottomRight, s));
        if (!colourNear(image, p, yellow))
            mismatches.push_back("no bottom edge at " + describe(p));
    }
    for (const auto& edge : {std::array<int, 2>{2, 3}, std::array<int, 2>{11, 12}}) {
        const Pixel p = project(
            between(boneVertex(edge[0], scene.boneMatrices[0]), boneVertex(edge[1], scene.boneMatrices[0]), 0.5f));
        if (!colourNear(image, p, yellow))
            mismatches.push_back("no lower bone at " + describe(p));
    }

    // Every line of the frame in drawing order: the quads' edges, loop by
    // loop, then the segments of the two bone outlines.
    std::vector<Line> lines;
    const Rgb quadColour[3] = {yellow, green, blue};
    for (int quad = 0; quad < 3; ++quad) {
        for (int side = 0; side < 4; ++side) {
            const int from = 4 * quad + side;
            const int to = 4 * quad + (side + 1) % 4;
            lines.push_back(
                {project.exact(position(scene.vertices[from])), project.exact(position(scene.vertices[to])),
                 quadColour[quad],
                 "quad " + std::to_string(quad) + " edge " + std::to_string(from) + "-" + std::to_string(to)});
        }
    }
    const Rgb boneColour[2] = {yellow, blue};
    for (int bone = 0; bone < 2; ++bone) {
        for (int row = 0; row + 1 < 14; ++row) {
            lines.push_back(
                {project.exact(boneVertex(row, scene.boneMatrices[bone])),
                 project.exact(boneVertex(row + 1, scene.boneMatrices[bone])), boneColour[bone],
                 "bone " + std::to_string(bone) + " segment " + std::to_string(row) + "-" + std::to_string(row + 1)});
        }
    }

    // Each line in its colour, near its midpoint: at the first of these
    // points along it that no later line passes, since a later line (another
    // quad's edge as the strip bends, a bone outline, the next quad's copy
    // of a shared edge, the outline's own next segments) is drawn over it.
    // A line covered along its whole length shows nothing of its own.
    const float samples[] = {0.5f, 0.4f, 0.6f, 0.3f, 0.7f, 0.2f, 0.8f, 0.1f, 0.9f};
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        for (const float s : samples) {
            const WindowPoint at = {line->from.x + (line->to.x - line->from.x) * s,
                                    line->from.y + (line->to.y - line->from.y) * s};
            const bool covered = std::any_of(line + 1, lines.end(),
                                             [&](const Line& later) { return distance(at, later) <= clearOfLine; });
            if (covered)
                continue;
            const Pixel p = {static_cast<int>(std::floor(at.x)), image.height - 1 - static_cast<int>(std::floor(at.y))};
            if (!colourNear(image, p, line->colour))
                mismatches.push_back(line->name + " missing at " + describe(p));
            break;
        }
    }
    return mismatches;
}

}  // namespace talo::test
