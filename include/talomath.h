// Single-precision vectors, a column-major 4 x 4 matrix and axis-angle
// rotation, with results that are the same to the bit on every compiler.
//
// Every stored value is a float. A formula inside one operation is evaluated
// in double precision and rounded to float once, where it is stored; the
// double casts below are written out so that no evaluation order is left to
// the compiler. Each vector operator rounds each component, so a chain of
// them rounds after every step. The build must not contract a*b+c into a
// fused multiply-add (see include/CMakeLists.txt).
#pragma once

#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The same bits need every operation rounded to its own type where it is
// written: x87 code (32-bit x86's default for GCC and Clang) keeps excess
// precision between operations and spills.
#if FLT_EVAL_METHOD != 0
#error \
    "talomath.h needs float arithmetic evaluated as float (FLT_EVAL_METHOD 0): on 32-bit x86 compile with -msse2 -mfpmath=sse (MSVC: /arch:SSE2, its default, without /fp:fast)"
#endif

// Single-precision forms of the scalar functions: the double-precision
// function of the widened argument, rounded to float. The float overloads of
// the C runtime (sinf and friends) are not used: they may round differently.
inline float singleSin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
inline float singleCos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
inline float singleTan(float x) { return static_cast<float>(std::tan(static_cast<double>(x))); }
inline float singleAcos(float x) { return static_cast<float>(std::acos(static_cast<double>(x))); }
inline float singleSqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }
inline float singleAbs(float x) { return static_cast<float>(std::fabs(static_cast<double>(x))); }

// The float nearest pi/180; it enters the conversion widened to double.
inline constexpr float radiansPerDegree = 0.017453292f;

// Degrees (whole or fractional; both widen to double exactly) to radians,
// the product formed in double precision and rounded to float.
inline float degreesToRadians(double degrees)
{
    return static_cast<float>(degrees * static_cast<double>(radiansPerDegree));
}

struct Vector3 {
    float x;
    float y;
    float z;

    Vector3() : x(0.0f), y(0.0f), z(0.0f) {}
    Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
    Vector3(std::int32_t x, std::int32_t y, std::int32_t z)
        : x(static_cast<float>(x)), y(static_cast<float>(y)), z(static_cast<float>(z))
    {
    }

    Vector3& operator+=(const Vector3& other)
    {
        x += other.x;
        y += other.y;
        z += other.z;
        return *this;
    }
};

inline Vector3 operator*(const Vector3& v, const float& s) { return Vector3(v.x * s, v.y * s, v.z * s); }

namespace talomathDetail {

// Component i of a Vector4, writable or not. A switch rather than pointer
// arithmetic from x: indexing past a single member is undefined, and with a
// constant index this folds away. Without assertions an index past the end
// reaches w rather than memory beyond the vector.
template <typename Vector>
auto& component(Vector& v, std::uint32_t i)
{
    switch (i) {
    case 0:
        return v.x;
    case 1:
        return v.y;
    case 2:
        return v.z;
    default:
        return v.w;
    }
}

}  // namespace talomathDetail

struct Vector4 {
    float x;
    float y;
    float z;
    float w;

    Vector4() : x(0.0f), y(0.0f), z(0.0f), w(0.0f) {}
    Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    // The number of components, not the Euclidean length.
    std::uint32_t length() const { return 4; }

    float& operator[](std::uint32_t i)
    {
        assert(i < this->length());
        return talomathDetail::component(*this, i);
    }

    const float& operator[](std::uint32_t i) const
    {
        assert(i < this->length());
        return talomathDetail::component(*this, i);
    }
};

inline Vector4 operator*(const Vector4& v, const float& s) { return Vector4(v.x * s, v.y * s, v.z * s, v.w * s); }

inline Vector4 operator+(const Vector4& a, const Vector4& b)
{
    return Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}

inline float inverseSqrt(float x)
{
    const float root = singleSqrt(x);
    return static_cast<float>(1.0 / static_cast<double>(root));
}

// No guard for the zero vector: it comes back as NaNs (0 times infinity).
inline Vector3 normalize(const Vector3& v)
{
    const double x = v.x;
    const double y = v.y;
    const double z = v.z;
    const float squaredLength = static_cast<float>((x * x + y * y) + z * z);
    return v * inverseSqrt(squaredLength);
}

// Column-major: m[c][r] is row r of column c, and the sixteen floats lie in
// the order glLoadMatrixf reads them. Default-constructed it is all zero.
class Matrix4 {
public:
    Matrix4() = default;

    // Column by column. Any arithmetic type is taken, as callers pass float,
    // double and integer constants side by side.
    template <typename... Values,
              typename = std::enable_if_t<sizeof...(Values) == 16 && (std::is_arithmetic_v<Values> && ...)>>
    Matrix4(const Values&... values) : Matrix4(ColumnMajor{}, static_cast<float>(values)...)
    {
    }

    // The number of columns. Without assertions an index past the end
    // reaches the last column rather than memory beyond the matrix.
    std::uint32_t length() const { return 4; }

    Vector4& operator[](std::uint32_t i)
    {
        assert(i < this->length());
        return columns[i < 4 ? i : 3];
    }

    const Vector4& operator[](std::uint32_t i) const
    {
        assert(i < this->length());
        return columns[i < 4 ? i : 3];
    }

    const float* data() const { return &columns[0].x; }

    // clang-format off
    void setIdentity()
    {
        *this = Matrix4(1, 0, 0, 0,
                        0, 1, 0, 0,
                        0, 0, 1, 0,
                        0, 0, 0, 1);
    }
    // clang-format on

    // translate, rotateY and rotateZ set the matrix to that one transform:
    // they overwrite it and do not compose, unlike glm's translate and rotate.
    Matrix4& translate(float x, float y, float z)
    {
        // clang-format off
        *this = Matrix4(1, 0, 0, 0,
                        0, 1, 0, 0,
                        0, 0, 1, 0,
                        x, y, z, 1);
        // clang-format on
        return *this;
    }

    Matrix4& rotateY(std::int32_t degrees)
    {
        const float angle = degreesToRadians(degrees);
        const float c = singleCos(angle);
        const float s = singleSin(angle);
        *this = Matrix4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
        return *this;
    }

    Matrix4& rotateZ(std::int32_t degrees)
    {
        const float angle = degreesToRadians(degrees);
        const float c = singleCos(angle);
        const float s = singleSin(angle);
        // clang-format off
        *this = Matrix4(c, s, 0, 0,
                        -s, c, 0, 0,
                        0, 0, 1, 0,
                        0, 0, 0, 1);
        // clang-format on
        return *this;
    }

    Matrix4 transpose() const
    {
        const Matrix4& m = *this;
        // clang-format off
        return Matrix4(m[0][0], m[1][0], m[2][0], m[3][0],
                       m[0][1], m[1][1], m[2][1], m[3][1],
                       m[0][2], m[1][2], m[2][2], m[3][2],
                       m[0][3], m[1][3], m[2][3], m[3][3]);
        // clang-format on
    }

    Matrix4 rotationPart() const
    {
        const Matrix4& m = *this;
        // clang-format off
        return Matrix4(m[0][0], m[0][1], m[0][2], 0.0,
                       m[1][0], m[1][1], m[1][2], 0.0,
                       m[2][0], m[2][1], m[2][2], 0.0,
                       0.0, 0.0, 0.0, 1.0);
        // clang-format on
    }

private:
    // The columns straight from the sixteen floats, with no array between:
    // an array written value by value and read back a column at a time is
    // stored in pieces and loaded whole, which stalls the processor's
    // forwarding of stores to loads.
    struct ColumnMajor {};

    Matrix4(ColumnMajor, float e0, float e1, float e2, float e3, float e4, float e5, float e6, float e7, float e8,
            float e9, float e10, float e11, float e12, float e13, float e14, float e15)
        : columns{Vector4(e0, e1, e2, e3), Vector4(e4, e5, e6, e7), Vector4(e8, e9, e10, e11),
                  Vector4(e12, e13, e14, e15)}
    {
    }

    Vector4 columns[4];
};

static_assert(sizeof(Vector4) == 4 * sizeof(float), "Vector4 must be four packed floats");
static_assert(sizeof(Matrix4) == 16 * sizeof(float), "Matrix4 must be sixteen packed floats");
static_assert(std::is_standard_layout_v<Matrix4>, "Matrix4 goes to OpenGL as a float array");

namespace talomathDetail {

// One column of a product: ((a0 * s.x + a1 * s.y) + a2 * s.z) + a3 * s.w.
inline Vector4 combination(const Matrix4& a, const Vector4& s)
{
    return ((a[0] * s.x + a[1] * s.y) + a[2] * s.z) + a[3] * s.w;
}

}  // namespace talomathDetail

// Built from the vector operators, so every scaled column and every partial
// sum is rounded to float, summed left to right. The result is a matrix of
// its own until it is returned, so a product assigned back to a or b is
// still that of the old ones without copying them first. The columns are
// written out, not looped over, so that a matrix made just before can stay
// in registers (a loop keeps it in memory, stored in pieces and loaded
// whole); each is a call so that the product stays small enough to be
// inlined.
inline Matrix4 operator*(const Matrix4& a, const Matrix4& b)
{
    Matrix4 res;
    res[0] = talomathDetail::combination(a, b[0]);
    res[1] = talomathDetail::combination(a, b[1]);
    res[2] = talomathDetail::combination(a, b[2]);
    res[3] = talomathDetail::combination(a, b[3]);
    return res;
}

// Written v * m, it computes M * p for the point p = (x, y, z, 1) as a column
// vector: glm's m * p, not glm's v * m (the row vector, transposed M). Row 3
// is never read and nothing is divided by a fourth coordinate. Each row sums
// in double.
inline Vector3 operator*(const Vector3& v, const Matrix4& m)
{
    const double x = v.x;
    const double y = v.y;
    const double z = v.z;
    float out[3];
    for (std::uint32_t r = 0; r < 3; ++r) {
        out[r] = static_cast<float>(
            ((x * static_cast<double>(m[0][r]) + y * static_cast<double>(m[1][r])) + z * static_cast<double>(m[2][r])) +
            static_cast<double>(m[3][r]));
    }
    return Vector3(out[0], out[1], out[2]);
}

// Right-handed rotation by angle radians about axis, which need not be of
// unit length. An angle of 0 gives exactly the identity.
inline Matrix4 rotate(const Vector3& axis, float angle)
{
    const float c = singleCos(angle);
    const float s = singleSin(angle);
    const float k = static_cast<float>(1.0 - static_cast<double>(c));
    const Vector3 n = normalize(axis);

    const double dc = c;
    const double ds = s;
    const double dk = k;
    const double x = n.x;
    const double y = n.y;
    const double z = n.z;
    // clang-format off
    return Matrix4(static_cast<float>(dk * x * x + dc),
                   static_cast<float>(dk * x * y + z * ds),
                   static_cast<float>(dk * x * z - y * ds),
                   0,
                   static_cast<float>(dk * x * y - z * ds),
                   static_cast<float>(dk * y * y + dc),
                   static_cast<float>(dk * y * z + x * ds),
                   0,
                   static_cast<float>(dk * x * z + y * ds),
                   static_cast<float>(dk * y * z - x * ds),
                   static_cast<float>(dk * z * z + dc),
                   0,
                   0, 0, 0, 1);
    // clang-format on
}

// Takes the upper-left 3 x 3 of a rotation apart into a unit axis and an
// angle in [0, pi]. Near no rotation and near a half turn the general formula
// loses the axis, so those two cases are recognised by fixed thresholds
// (strict comparisons: a value on its threshold, or a NaN, fails the test).
inline void toAxisAngle(const Matrix4& m, Vector3& axis, float& angle)
{
    constexpr float symmetryEpsilon = 0.01f;
    constexpr float noRotationEpsilon = 0.1f;
    constexpr float halfTurn = 3.14159274f;
    // Deliberately 0.7071 rather than the float nearest sqrt(1/2).
    constexpr float fallbackComponent = 0.7071f;

    const double m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const double m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const double m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];

    const float d1 = static_cast<float>(m10 - m01);
    const float d2 = static_cast<float>(m20 - m02);
    const float d3 = static_cast<float>(m21 - m12);
    if (singleAbs(d1) < symmetryEpsilon && singleAbs(d2) < symmetryEpsilon && singleAbs(d3) < symmetryEpsilon) {
        const float traceOffset = static_cast<float>(((m00 + m11) + m22) - 3.0);
        if (singleAbs(static_cast<float>(m10 + m01)) < noRotationEpsilon &&
            singleAbs(static_cast<float>(m20 + m02)) < noRotationEpsilon &&
            singleAbs(static_cast<float>(m21 + m12)) < noRotationEpsilon &&
            singleAbs(traceOffset) < noRotationEpsilon) {
            angle = 0.0f;
            axis = Vector3(1.0f, 0.0f, 0.0f);
            return;
        }

        // A half turn: the axis comes from the diagonal, its largest
        // component taken positive.
        angle = halfTurn;
        const float xx = static_cast<float>((m00 + 1.0) / 2.0);
        const float yy = static_cast<float>((m11 + 1.0) / 2.0);
        const float zz = static_cast<float>((m22 + 1.0) / 2.0);
        const double xy = static_cast<float>((m10 + m01) / 4.0);
        const double xz = static_cast<float>((m20 + m02) / 4.0);
        const double yz = static_cast<float>((m21 + m12) / 4.0);
        if (xx > yy && xx > zz) {
            if (xx < symmetryEpsilon) {
                axis = Vector3(0.0f, fallbackComponent, fallbackComponent);
            } else {
                const float x = singleSqrt(xx);
                axis = Vector3(x, static_cast<float>(xy / x), static_cast<float>(xz / x));
            }
        } else if (yy > zz) {
            if (yy < symmetryEpsilon) {
                axis = Vector3(fallbackComponent, 0.0f, fallbackComponent);
            } else {
                const float y = singleSqrt(yy);
                axis = Vector3(static_cast<float>(xy / y), y, static_cast<float>(yz / y));
            }
        } else {
            if (zz < symmetryEpsilon) {
                axis = Vector3(fallbackComponent, fallbackComponent, 0.0f);
            } else {
                const float z = singleSqrt(zz);
                axis = Vector3(static_cast<float>(xz / z), static_cast<float>(yz / z), z);
            }
        }
        return;
    }

    // Not symmetric, so at least one difference is 0.01 or more and s needs
    // no guard.
    const double e3 = m21 - m12;
    const double e2 = m20 - m02;
    const double e1 = m10 - m01;
    const double s = singleSqrt(static_cast<float>((e3 * e3 + e2 * e2) + e1 * e1));
    // Not clamped to [-1, 1]: a matrix that is no rotation gives a NaN angle.
    angle = singleAcos(static_cast<float>((((m00 + m11) + m22) - 1.0) / 2.0));
    axis = Vector3(static_cast<float>((m12 - m21) / s), static_cast<float>((m20 - m02) / s),
                   static_cast<float>((m01 - m10) / s));
}
