// The math header beside glm, the library a user would pick instead, for the
// four operations the animation runs per bone and vertex. After the runs it
// prints each of our times over glm's with the goal for that operation.
#include "talomath.h"

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_interpolation.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Enough inputs that the compiler cannot fold a result, few enough to stay in L1.
constexpr int inputCount = 64;

struct Inputs {
    std::vector<Matrix4> matrices;
    std::vector<glm::mat4> glmMatrices;
    std::vector<Vector3> vectors;
    std::vector<glm::vec3> glmVectors;
    std::vector<float> angles;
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
            in.matrices.push_back(m);
            glm::mat4 g;
            for (int c = 0; c < 4; ++c) {
                for (int r = 0; r < 4; ++r) {
                    g[c][r] = m[c][r];
                }
            }
            in.glmMatrices.push_back(g);
            in.vectors.push_back(axis);
            in.glmVectors.push_back(glm::vec3(axis.x, axis.y, axis.z));
            in.angles.push_back(angle(random));
        }
        return in;
    }();
    return generated;
}

void productTalo(benchmark::State& state)
{
    const Inputs& in = inputs();
    for (auto _ : state) {
        for (int i = 0; i < inputCount; ++i) {
            Matrix4 product = in.matrices[i] * in.matrices[(i + 1) % inputCount];
            benchmark::DoNotOptimize(product);
        }
    }
}

void productGlm(benchmark::State& state)
{
    const Inputs& in = inputs();
    for (auto _ : state) {
        for (int i = 0; i < inputCount; ++i) {
            glm::mat4 product = in.glmMatrices[i] * in.glmMatrices[(i + 1) % inputCount];
            benchmark::DoNotOptimize(product);
        }
    }
}

void pointTransformTalo(benchmark::State& state)
{
    const Inputs& in = inputs();
    for (auto _ : state) {
        for (int i = 0; i < inputCount; ++i) {
            Vector3 point = in.vectors[i] * in.matrices[(i + 1) % inputCount];
            benchmark::DoNotOptimize(point);
        }
    }
}

void pointTransformGlm(benchmark::State& state)
{
    const Inputs& in = inputs();
    for (auto _ : state) {
        for (int i = 0; i < inputCount; ++i) {
            glm::vec3 point(in.glmMatrices[(i + 1) % inputCount] * glm::vec4(in.glmVectors[i], 1.0f));
            benchmark::DoNotOptimize(point);
        }
    }
}

void rotateTalo(benchmark::State& state)
{
    const Inputs& in = inputs();
    for (auto _ : state) {
        for (int i = 0; i < inputCount; ++i) {
            Matrix4 rotation = rotate(in.vectors[i], in.angles[i]);
            benchmark::DoNotOptimize(rotation);
        }
    }
}

void rotateGlm(benchmark::State& state)
{
    const Inputs& in = inputs();
    for (auto _ : state) {
        for (int i = 0; i < inputCount; ++i) {
            glm::mat4 rotation = glm::rotate(glm::mat4(1.0f), in.angles[i], in.glmVectors[i]);
            benchmark::DoNotOptimize(rotation);
        }
    }
}

void toAxisAngleTalo(benchmark::State& state)
{
    const Inputs& in = inputs();
    for (auto _ : state) {
        for (int i = 0; i < inputCount; ++i) {
            Vector3 axis;
            float angle;
            toAxisAngle(in.matrices[i], axis, angle);
            benchmark::DoNotOptimize(axis);
            benchmark::DoNotOptimize(angle);
        }
    }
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
    for (auto _ : state) {
        for (int i = 0; i < inputCount; ++i) {
            glm::vec3 axis;
            float angle;
            glmAxisAngle(in.glmMatrices[i], axis, angle);
            benchmark::DoNotOptimize(axis);
            benchmark::DoNotOptimize(angle);
        }
    }
}

BENCHMARK(productTalo);
BENCHMARK(productGlm);
BENCHMARK(pointTransformTalo);
BENCHMARK(pointTransformGlm);
BENCHMARK(rotateTalo);
BENCHMARK(rotateGlm);
BENCHMARK(toAxisAngleTalo);
BENCHMARK(toAxisAngleGlm);

// The console report, then one line per operation: our time over glm's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the mean, which follows the single runs, wins.
        for (const Run& run : runs) {
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || mean)) {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const struct {
            const char* operation;
            double goal;
        } goals[] = {{"product", 1.0}, {"pointTransform", 1.25}, {"rotate", 1.5}, {"toAxisAngle", 1.5}};
        for (const auto& goal : goals) {
            const auto ours = times.find(std::string(goal.operation) + "Talo");
            const auto theirs = times.find(std::string(goal.operation) + "Glm");
            if (ours == times.end() || theirs == times.end()) {
                continue;
            }
            const double ratio = ours->second / theirs->second;
            std::printf("%-15s talomath / glm = %.2f (goal at most %.2f)%s\n", goal.operation, ratio,
                        goal.goal, ratio <= goal.goal ? "" : ": missed");
        }
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
