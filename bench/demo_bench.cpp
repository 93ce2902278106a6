// The CPU work of one demo frame (the pose at a time value, the bone
// matrices, the skinning of the 12 vertices) beside the same steps written
// with glm. After the runs it prints our time over glm's with the goal.
#include "demo_frame.h"
#include "ratio_reporter.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using talo::bench::Demo;
using talo::bench::timeValue;

void frameTalo(benchmark::State& state)
{
    Demo demo;
    QuadVertex calQuadVertices[12];
    int i = 0;
    for (auto _ : state) {
        // The time goes in through the global animTime, so it must be set before poseAndSkin; the
        // glm side takes the same value as a parameter.
        animTime = timeValue(i++);
        demo.poseAndSkin(calQuadVertices);
        // Together with the clobber, makes the compiler treat the skinned vertices as read, so it
        // can't drop the frame's work.
        benchmark::DoNotOptimize(calQuadVertices);
        benchmark::ClobberMemory();
    }
}

// The relative rotation as a glm user takes it apart: through a quaternion.
glm::mat4 interpolateGlm(const glm::mat4& m1, const glm::mat4& m2, float t)
{
    // Rotation alone, without translation: the transpose below is its inverse only while the upper
    // 3x3 is orthonormal.
    const glm::mat4 m1rot = glm::mat4(glm::mat3(m1));
    const glm::quat delta = glm::quat_cast(glm::mat3(m2 * glm::transpose(m1rot)));
    // The angle scales with t and isn't clamped. Between the upper bone's keys it is 2·acos(0.75),
    // about 82.8 degrees, so t = 0.37 turns it about 30.6. Equal keys give angle 0, for which
    // glm::axis returns a unit default axis.
    glm::mat4 out = glm::rotate(glm::mat4(1.0f), glm::angle(delta) * t, glm::axis(delta)) * m1rot;
    out[3] = glm::vec4(glm::mix(glm::vec3(m1[3]), glm::vec3(m2[3]), t), 1.0f);
    return out;
}

struct GlmDemo {
    // Indexed by key first, then by bone.
    glm::mat4 keyFrame[2][2];
    glm::mat4 boneMatrices[2];

    GlmDemo()
    {
        keyFrame[0][0] = keyFrame[0][1] = keyFrame[1][0] = glm::mat4(1.0f);
        keyFrame[1][1] = glm::rotate(glm::mat4(1.0f), glm::radians(60.0f), glm::vec3(0, 1, 0)) *
                         glm::rotate(glm::mat4(1.0f), glm::radians(-60.0f), glm::vec3(0, 0, 1));
    }

    void poseAndSkin(float t, QuadVertex (&calQuadVertices)[12])
    {
        glm::mat4 bone[2] = {interpolateGlm(keyFrame[0][0], keyFrame[1][0], t),
                             interpolateGlm(keyFrame[0][1], keyFrame[1][1], t)};
        const glm::mat4 toBoneEnd = glm::translate(glm::mat4(1.0f), glm::vec3(0, 3, 0));
        const glm::mat4 backFromBoneEnd = glm::translate(glm::mat4(1.0f), glm::vec3(0, -3, 0));
        boneMatrices[0] = bone[0];
        bone[1] = toBoneEnd * bone[1];
        // Stored before the shift back, so this matrix takes the bone's own origin to (0, 3, 0).
        // With the shift, bone[1] takes bind-space vertices and leaves the point (0, 3, 0) fixed.
        boneMatrices[1] = bone[1];
        bone[1] = bone[1] * backFromBoneEnd;

        // Carries over the fields skinning leaves alone; positions are recomputed from the bind
        // pose, so no error builds up across frames.
        std::memcpy(calQuadVertices, quadVertices, sizeof(quadVertices));
        for (int i = 0; i < 12; ++i) {
            const QuadVertex& source = quadVertices[i];
            const glm::vec4 bind(source.pos[0], source.pos[1], source.pos[2], 1.0f);
            glm::vec3 skinned(0.0f);
            for (int j = 0; j < source.boneCount; ++j)
                skinned += glm::vec3(bone[source.boneIndex[j]] * bind) * source.weight[j];
            std::memcpy(calQuadVertices[i].pos, &skinned, sizeof calQuadVertices[i].pos);
        }
    }
};

void frameGlm(benchmark::State& state)
{
    GlmDemo demo;
    QuadVertex calQuadVertices[12];
    int i = 0;
    for (auto _ : state) {
        demo.poseAndSkin(timeValue(i++), calQuadVertices);
        benchmark::DoNotOptimize(calQuadVertices);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(frameTalo);
BENCHMARK(frameGlm);

}  // namespace

int main(int argc, char** argv)
{
    // The two names must match the functions registered with BENCHMARK above.
    return runBenchmarksWithRatios(argc, argv, {{"frame CPU work ÷ glm", "frameTalo", "frameGlm", 1.0}});
}
