// The demo's frame without its window: two key poses of a two-bone skeleton,
// three quads skinned on the CPU and drawn as line loops with the bone
// outlines into the current OpenGL context. The code is in kivo10_frame.cpp;
// it needs the math and OpenGL only, not the Win32 calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "talomath.h"

// One pose: bone[0] is the lower bone, bone[1] the upper one.
struct KeyFrame {
    Matrix4 bone[2];
};

// Two key poses at the implicit times 0 and 1; t is neither clamped nor wrapped.
struct Animation {
    KeyFrame keyFrame[2];

    void calcFrame(float t, KeyFrame& frame) const;
};

// Turns m1's orientation towards m2's about the fixed axis of their relative
// rotation by the fraction t of its angle; the translation moves on the line.
Matrix4 interpolate(const Matrix4& m1, const Matrix4& m2, float t);

// One skinned vertex as OpenGL reads it from a client-side array.
struct QuadVertex {
    float color[4];
    float pos[3];
    float weight[2];
    std::int16_t boneIndex[2];
    std::int16_t boneCount;
};

static_assert(sizeof(QuadVertex) == 44, "the vertex arrays step 44 bytes");
static_assert(offsetof(QuadVertex, color) == 0, "colours start each record");
static_assert(offsetof(QuadVertex, pos) == 16, "positions lie 16 bytes into each record");

constexpr std::size_t quadVertexCount = 12;

// Three stacked quads in drawing order, in their bind pose; never written.
extern const QuadVertex quadVertices[quadVertexCount];

// Skins one table of vertices by two bone matrices. It keeps what a frame
// reads of the table by component and vertex, so that the frame's loops run
// several vertices a register: the positions widened to double, and for each
// of the two bone slots its weight, whether it names bone 1, and whether it
// counts (slot j counts for j < boneCount).
class VertexSkinning {
public:
    // Every counted slot names bone 0 or 1; no vertex has more than two.
    // The table is read again by every skin and must outlive the skinning.
    explicit VertexSkinning(const QuadVertex (&vertices)[quadVertexCount]);

    // Writes the table into skinned with each position moved to the sum from
    // 0, in float, of (position * bone) * weight over its counted slots: to
    // the bit what Vector3 * Matrix4 and the vector operators give.
    void skin(const Matrix4 (&bones)[2], QuadVertex (&skinned)[quadVertexCount]) const;

private:
    // Every position through one bone: rows[r][i] is row r of vertex i.
    void transform(const Matrix4& bone, float (&rows)[3][quadVertexCount]) const;

    const QuadVertex* vertices;
    double x[quadVertexCount];
    double y[quadVertexCount];
    double z[quadVertexCount];
    float weight[2][quadVertexCount];
    std::int32_t namesBone1[2][quadVertexCount];
    std::int32_t counts[2][quadVertexCount];
};

// The wire outline of a bone 3 units long along +y, as one line strip.
extern const float boneVertices[14][3];
// The time of the next frame's pose: 0 at start, 0.01 more per frame.
extern float animTime;

// The time after t: 0.01 later, summed in float, and brought back by fullTurn
// once it has passed it. A float time far from 0 would take ever shorter
// steps and from 262144 on none at all.
float advanceAnimTime(float t, float fullTurn);

class Kivo10Frame {
public:
    Kivo10Frame();

    // Writes the five non-zero elements of a perspective projection into
    // matrix (column-major) and leaves the other eleven as they are. It needs
    // no frame object.
    static void perspective(float fovy, float aspect, float zNear, float zFar, float matrix[16]);

protected:
    // The projection of a client area of width x height and the background
    // colour, set in the current context once before the first frame.
    void setUpGl(int width, int height);

    // Everything of a frame but presenting it.
    void drawFrame();

    // The CPU part of a frame: the pose at animTime, the time step, the bone
    // matrices, and the quads skinned into calQuadVertices.
    void poseAndSkin(QuadVertex (&calQuadVertices)[12]);

    Animation animation;
    Matrix4 boneMatrices[2];
    // The time of one whole turn of the upper bone: its pose at t and at
    // t - fullTurn is the same turn.
    float fullTurn;
    VertexSkinning skinning{quadVertices};
};
