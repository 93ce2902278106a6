#include "kivo10_frame.h"

// Windows' GL/gl.h needs the calling conventions of windows.h before it.
#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <cassert>
#include <cstring>
#include <limits>

const QuadVertex quadVertices[quadVertexCount] = {
    // colour, bind position, weights, bone indices, bone count
    // clang-format off
    {{1, 1, 0, 1}, {-1, 0, 0}, {1, 0}, {0, 0}, 1},
    {{1, 1, 0, 1}, {1, 0, 0}, {1, 0}, {0, 0}, 1},
    {{1, 1, 0, 1}, {1, 2, 0}, {0.5f, 0.5f}, {0, 1}, 2},
    {{1, 1, 0, 1}, {-1, 2, 0}, {0.5f, 0.5f}, {0, 1}, 2},
    {{0, 1, 0, 1}, {-1, 2, 0}, {0.5f, 0.5f}, {0, 1}, 2},
    {{0, 1, 0, 1}, {1, 2, 0}, {0.5f, 0.5f}, {0, 1}, 2},
    {{0, 1, 0, 1}, {1, 4, 0}, {0.5f, 0.5f}, {0, 1}, 2},
    {{0, 1, 0, 1}, {-1, 4, 0}, {0.5f, 0.5f}, {0, 1}, 2},
    {{0, 0, 1, 1}, {-1, 4, 0}, {0.5f, 0.5f}, {0, 1}, 2},
    {{0, 0, 1, 1}, {1, 4, 0}, {0.5f, 0.5f}, {0, 1}, 2},
    {{0, 0, 1, 1}, {1, 6, 0}, {1, 0}, {1, 0}, 1},
    {{0, 0, 1, 1}, {-1, 6, 0}, {1, 0}, {1, 0}, 1},
};
// clang-format on

const float boneVertices[14][3] = {
    // clang-format off
    {0, 0, 0},
    {-0.2f, 0.2f, -0.2f},
    {0.2f, 0.2f, -0.2f},
    {0, 3, 0},
    {-0.2f, 0.2f, -0.2f},
    {-0.2f, 0.2f, 0.2f},
    {0, 0, 0},
    {0.2f, 0.2f, -0.2f},
    {0.2f, 0.2f, 0.2f},
    {0, 0, 0},
    {-0.2f, 0.2f, 0.2f},
    {0, 3, 0},
    {0.2f, 0.2f, 0.2f},
    {-0.2f, 0.2f, 0.2f},
};
// clang-format on

float animTime = 0;

Matrix4 interpolate(const Matrix4& m1, const Matrix4& m2, float t)
{
    const Matrix4 m1rot = m1.rotationPart();
    const Matrix4 dltRotation = m2 * m1rot.transpose();
    Vector3 dltAxis;
    float dltAngle = 0;
    toAxisAngle(dltRotation, dltAxis, dltAngle);

    // Applied on the left, the partial turn is about dltAxis in the keys' frame.
    Matrix4 out = rotate(dltAxis, dltAngle * t) * m1rot;
    for (std::uint32_t k = 0; k < 3; ++k) {
        const double from = m1[3][k];
        const double to = m2[3][k];
        out[3][k] = static_cast<float>((to - from) * t + from);
    }
    return out;
}

float advanceAnimTime(float t, float fullTurn)
{
    const float next = t + 0.01f;
    // Exact in float: next lies between fullTurn and twice it.
    return next >= fullTurn ? next - fullTurn : next;
}

namespace {

// The turn between the upper bone's keys, once around: 2 pi over its angle.
float timeOfOneTurn(const Animation& animation)
{
    const Matrix4& from = animation.keyFrame[0].bone[1];
    const Matrix4& to = animation.keyFrame[1].bone[1];
    Vector3 axis;
    float angle = 0;
    toAxisAngle(to * from.rotationPart().transpose(), axis, angle);
    const double twoPi = 6.283185307179586;
    // Keys that do not turn never need bringing back.
    return angle > 0 ? static_cast<float>(twoPi / angle) : std::numeric_limits<float>::infinity();
}

}  // namespace

void Animation::calcFrame(float t, KeyFrame& frame) const
{
    frame.bone[0] = interpolate(keyFrame[0].bone[0], keyFrame[1].bone[0], t);
    frame.bone[1] = interpolate(keyFrame[0].bone[1], keyFrame[1].bone[1], t);
}

VertexSkinning::VertexSkinning(const QuadVertex (&vertices)[quadVertexCount]) : vertices(vertices)
{
    for (std::size_t i = 0; i < quadVertexCount; ++i) {
        const QuadVertex& vertex = vertices[i];
        assert(vertex.boneCount <= 2);
        x[i] = vertex.pos[0];
        y[i] = vertex.pos[1];
        z[i] = vertex.pos[2];
        for (int j = 0; j < 2; ++j) {
            assert(j >= vertex.boneCount || vertex.boneIndex[j] == 0 || vertex.boneIndex[j] == 1);
            weight[j][i] = vertex.weight[j];
            namesBone1[j][i] = vertex.boneIndex[j] == 1;
            counts[j][i] = j < vertex.boneCount;
        }
    }
}

// The point transform Vector3 * Matrix4 with the very same double operations
// in the same order, the bone widened to double once for all the vertices
// and the loop running two vertices a register.
void VertexSkinning::transform(const Matrix4& bone, float (&rows)[3][quadVertexCount]) const
{
    double element[4][3];
    for (std::uint32_t c = 0; c < 4; ++c) {
        for (std::uint32_t r = 0; r < 3; ++r) {
            element[c][r] = bone[c][r];
        }
    }
    for (std::size_t i = 0; i < quadVertexCount; ++i) {
        for (std::uint32_t r = 0; r < 3; ++r) {
            rows[r][i] = static_cast<float>(((x[i] * element[0][r] + y[i] * element[1][r]) + z[i] * element[2][r]) +
                                            element[3][r]);
        }
    }
}

void VertexSkinning::skin(const Matrix4 (&bones)[2], QuadVertex (&skinned)[quadVertexCount]) const
{
    float byBone[2][3][quadVertexCount];
    transform(bones[0], byBone[0]);
    transform(bones[1], byBone[1]);

    // vec = 0 and vec += temp * weight for each counted slot, as the vector
    // operators round it. The sums over one and over two slots are formed for
    // every vertex and the one that counts is picked after. Every pick is
    // between values at hand: a pick that guards a computation or a load is
    // a branch, which the compilers leave out of vector code.
    float one[3][quadVertexCount];
    float two[3][quadVertexCount];
    for (std::uint32_t r = 0; r < 3; ++r) {
        for (std::size_t i = 0; i < quadVertexCount; ++i) {
            const float fromBone0 = byBone[0][r][i];
            const float fromBone1 = byBone[1][r][i];
            const float first = namesBone1[0][i] ? fromBone1 : fromBone0;
            const float second = namesBone1[1][i] ? fromBone1 : fromBone0;
            one[r][i] = 0.0f + first * weight[0][i];
            two[r][i] = one[r][i] + second * weight[1][i];
        }
    }
    float sum[3][quadVertexCount];
    for (std::uint32_t r = 0; r < 3; ++r) {
        for (std::size_t i = 0; i < quadVertexCount; ++i) {
            const float overOne = one[r][i];
            const float overTwo = two[r][i];
            const float upToOne = counts[0][i] ? overOne : 0.0f;
            sum[r][i] = counts[1][i] ? overTwo : upToOne;
        }
    }

    // The other fields record by record, the padding with them: one copy of
    // the whole table beforehand is a string move that costs a tenth of the
    // frame.
    for (std::size_t i = 0; i < quadVertexCount; ++i) {
        std::memcpy(skinned[i].color, vertices[i].color, sizeof vertices[i].color);
        std::memcpy(skinned[i].weight, vertices[i].weight, sizeof(QuadVertex) - offsetof(QuadVertex, weight));
        skinned[i].pos[0] = sum[0][i];
        skinned[i].pos[1] = sum[1][i];
        skinned[i].pos[2] = sum[2][i];
    }
}

Kivo10Frame::Kivo10Frame()
{
    animation.keyFrame[0].bone[0].setIdentity();
    animation.keyFrame[0].bone[1].setIdentity();
    animation.keyFrame[1].bone[0].setIdentity();
    animation.keyFrame[1].bone[1].setIdentity();

    Matrix4 rotationMatrixY;
    Matrix4 rotationMatrixZ;
    rotationMatrixY.rotateY(60);
    rotationMatrixZ.rotateZ(-60);
    animation.keyFrame[1].bone[1] = rotationMatrixY * rotationMatrixZ;
    fullTurn = timeOfOneTurn(animation);
}

void Kivo10Frame::perspective(float fovy, float aspect, float zNear, float zFar, float matrix[16])
{
    assert(aspect != float(0));
    assert(zFar != zNear);
    // Without assertions, a failed check keeps the caller's matrix rather
    // than writing infinities or NaNs into it.
    if (aspect == float(0) || zFar == zNear)
        return;

    const float fovyRadians = degreesToRadians(fovy);
    const float t = singleTan(fovyRadians / 2);
    const double nearPlane = zNear;
    const double farPlane = zFar;
    matrix[0] = static_cast<float>(1 / (static_cast<double>(aspect) * t));
    matrix[5] = static_cast<float>(1 / static_cast<double>(t));
    matrix[10] = static_cast<float>(-(farPlane + nearPlane) / (farPlane - nearPlane));
    matrix[11] = -1;
    matrix[14] = static_cast<float>(-(farPlane * 2 * nearPlane) / (farPlane - nearPlane));
}

void Kivo10Frame::setUpGl(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    float matrix[16] = {};
    const float aspect = static_cast<float>(static_cast<double>(width) / height);
    perspective(45, aspect, 0.1f, 100, matrix);
    // Loaded once: a later resize stretches the picture.
    glLoadMatrixf(matrix);
    glClearColor(0.35f, 0.53f, 0.7f, 1);
}

void Kivo10Frame::poseAndSkin(QuadVertex (&calQuadVertices)[12])
{
    KeyFrame frame;
    animation.calcFrame(animTime, frame);
    // After the pose, so the first frame shows time 0.
    animTime = advanceAnimTime(animTime, fullTurn);

    Matrix4 offsetMatrix_toBoneEnd;
    Matrix4 offsetMatrix_backFromBoneEnd;
    offsetMatrix_toBoneEnd.translate(0, 3, 0);
    offsetMatrix_backFromBoneEnd.translate(0, -3, 0);

    // The outline of the upper bone is rooted at the joint; its skinning
    // matrix turns about the joint.
    boneMatrices[0] = frame.bone[0];
    frame.bone[1] = offsetMatrix_toBoneEnd * frame.bone[1];
    boneMatrices[1] = frame.bone[1];
    frame.bone[1] = frame.bone[1] * offsetMatrix_backFromBoneEnd;

    // From the static table every frame, never from last frame's copy.
    skinning.skin(frame.bone, calQuadVertices);
}

void Kivo10Frame::drawFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -15);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    QuadVertex calQuadVertices[12];
    poseAndSkin(calQuadVertices);

    glColorPointer(4, GL_FLOAT, sizeof(QuadVertex), calQuadVertices[0].color);
    glVertexPointer(3, GL_FLOAT, sizeof(QuadVertex), calQuadVertices[0].pos);
    glDrawArrays(GL_LINE_LOOP, 0, 4);
    glDrawArrays(GL_LINE_LOOP, 4, 4);
    glDrawArrays(GL_LINE_LOOP, 8, 4);
    glDisableClientState(GL_COLOR_ARRAY);

    // Drawn last and with no depth test, the outlines lie over the quads.
    static const GLfloat boneColors[2][3] = {{1, 1, 0}, {0, 0, 1}};
    glVertexPointer(3, GL_FLOAT, 0, boneVertices);
    for (int b = 0; b < 2; ++b) {
        glPushMatrix();
        glMultMatrixf(boneMatrices[b].data());
        glColor3f(boneColors[b][0], boneColors[b][1], boneColors[b][2]);
        glDrawArrays(GL_LINE_STRIP, 0, 14);
        glPopMatrix();
    }
}
