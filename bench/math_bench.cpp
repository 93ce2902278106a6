// The math header beside glm, the library a user would pick instead, for the
// four operations the animation runs per bone and vertex. After the runs it
// prints each of our times over glm's with the goal for that operation.
#include "ratio_reporter.h"
#include "talomath.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_interpolation.hpp>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Enough inputs that the compiler cannot fold a result, few enough to stay in L1.
constexpr int inputCount = 64;

// Each array starts on a cache line, so that neither library's matrices
// straddle lines more than the other's.
struct Inputs {
    alignas(64) Matrix4 matrices[inputCount];
    alignas(64) glm::mat4 glmMatrices[inputCount];
    alignas(64) Vector3 vectors[inputCount];
    alignas(64) glm::vec3 glmVectors[inputCount];
    alignas(64) float angles[inputCount];
};

const Inputs& inputs()
{
    static const Inputs generated = [] {
        Inputs in;
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> component(-1.0f, 1.0f);
        std::uniform_real_distribution<float> angle(0.05f, 3.1f);
        for (int i = 0; i < inputCount; ++i) {
            const Vector3 axis(component(random), component(random), component(random));
            Matrix4 m = rotate(axis, angle(random));
            m[3] = Vector4(component(random), component(random), component(random), 1.0f);
            in.matrices[i] = m;
            for (int c = 0; c < 4; ++c) {
                for (int r = 0; r < 4; ++r) {
                    in.glmMatrices[i][c][r] = m[c][r];
                }
            }
            in.vectors[i] = axis;
            in.glmVectors[i] = glm::vec3(axis.x, axis.y, axis.z);
            in.angles[i] = angle(random);
        }
        return in;
    }();
    return generated;
}

// Runs one operation over every input per iteration; operation(i) returns
// what must not be optimised away.
template <typename Operation>
void overInputs(benchmark::State& state, Operation operation)
{
    for (auto _ : state) {
        for (int i = 0; i < inputCount; ++i) {
            auto result = operation(i);
            benchmark::DoNotOptimize(result);
        }
    }
}

int next(int i) { return (i + 1) % inputCount; }

void productTalo(benchmark::State& state)
{
    const Inputs& in = inputs();
    overInputs(state, [&](int i) { return in.matrices[i] * in.matrices[next(i)]; });
}

void productGlm(benchmark::State& state)
{
    const Inputs& in = inputs();
    overInputs(state, [&](int i) { return in.glmMatrices[i] * in.glmMatrices[next(i)]; });
}

void pointTransformTalo(benchmark::State& state)
{
    const Inputs& in = inputs();
    overInputs(state, [&](int i) { return in.vectors[i] * in.matrices[next(i)]; });
}

void pointTransformGlm(benchmark::State& state)
{
    const Inputs& in = inputs();
    overInputs(state, [&](int i) { return glm::vec3(in.glmMatrices[next(i)] * glm::vec4(in.glmVectors[i], 1.0f)); });
}

void rotateTalo(benchmark::State& state)
{
    const Inputs& in = inputs();
    overInputs(state, [&](int i) { return rotate(in.vectors[i], in.angles[i]); });
}

void rotateGlm(benchmark::State& state)
{
    const Inputs& in = inputs();
    overInputs(state, [&](int i) { return glm::rotate(glm::mat4(1.0f), in.angles[i], in.glmVectors[i]); });
}

struct AxisAngle {
    Vector3 axis;
    float angle;
};

struct GlmAxisAngle {
    glm::vec3 axis;
    float angle;
};

void toAxisAngleTalo(benchmark::State& state)
{
    const Inputs& in = inputs();
    overInputs(state, [&](int i) {
        AxisAngle result;
        toAxisAngle(in.matrices[i], result.axis, result.angle);
        return result;
    });
}

// glm 0.9.9.8 (Debian 12) tests angleCos - 1 < epsilon on its general path,
// which always holds, and returns pi/4 without calling acos; later versions
// call it. Every input here takes the general path, so the angle is taken as
// they do, and glm does the same work as we do.
void glmAxisAngle(const glm::mat4& m, glm::vec3& axis, float& angle)
{
    glm::axisAngle(m, axis, angle);
    angle = glm::acos((m[0][0] + m[1][1] + m[2][2] - 1.0f) * 0.5f);
}

void toAxisAngleGlm(benchmark::State& state)
{
    const Inputs& in = inputs();
    overInputs(state, [&](int i) {
        GlmAxisAngle result;
        glmAxisAngle(in.glmMatrices[i], result.axis, result.angle);
        return result;
    });
}

BENCHMARK(productTalo);
BENCHMARK(productGlm);
BENCHMARK(pointTransformTalo);
BENCHMARK(pointTransformGlm);
BENCHMARK(rotateTalo);
BENCHMARK(rotateGlm);
BENCHMARK(toAxisAngleTalo);
BENCHMARK(toAxisAngleGlm);

}  // namespace

int main(int argc, char** argv)
{
    return runBenchmarksWithRatios(argc, argv,
                                   {{"product ÷ glm", "productTalo", "productGlm", 1.0},
                                    {"point transform ÷ glm", "pointTransformTalo", "pointTransformGlm", 1.25},
                                    {"rotate ÷ glm", "rotateTalo", "rotateGlm", 1.5},
                                    {"toAxisAngle ÷ glm", "toAxisAngleTalo", "toAxisAngleGlm", 1.5}});
}
