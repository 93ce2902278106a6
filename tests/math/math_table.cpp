// Compiled twice, at -O0 and at -O2, with MATH_TABLE_FUNCTION naming the copy.
#include "math_table.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The linker would keep one copy of each inline function of the header for
// both objects, so that the -O0 table could end up running -O2 code. In an
// unnamed namespace every object keeps its own.
namespace {
#include "talomath.h"
}

namespace {

class TableWriter {
public:
    explicit TableWriter(MathTable& table) : table(table) { table.count = 0; }

    void add(float value)
    {
        assert(table.count < MathTable::capacity);
        table.values[table.count++] = value;
    }

    void add(const Vector3& v)
    {
        add(v.x);
        add(v.y);
        add(v.z);
    }

    void add(const Matrix4& m)
    {
        for (std::uint32_t i = 0; i < 16; ++i) {
            add(m.data()[i]);
        }
    }

    void addAxisAngle(const Matrix4& m)
    {
        Vector3 axis;
        float angle;
        toAxisAngle(m, axis, angle);
        add(axis);
        add(angle);
    }

private:
    MathTable& table;
};

}  // namespace

MathTable MATH_TABLE_FUNCTION()
{
    MathTable table{};
    TableWriter out(table);

    const Vector3 axes[] = {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f},  {1.0f, 1.0f, 1.0f},
                            {1.0f, 2.0f, 3.0f}, {-2.0f, 0.5f, 1.0f}, {0.3f, -0.8f, 0.52f}};
    const float angles[] = {0.0f,       0.0034906585f, 0.0104719755f, 0.7f,  1.5707964f, 2.5f,
                            3.1346114f, 3.1381021f,    3.1415927f,    -1.2f, 4.0f};
    const Vector3 points[] = {{1.0f, 2.0f, 3.0f}, {0.33333334f, -5.25f, 2.2f}, {-0.1f, 1e-3f, 7.5f}};

    for (const Vector3& axis : axes) {
        out.add(normalize(axis));
        for (float angle : angles) {
            const Matrix4 r = rotate(axis, angle);
            out.add(r);
            out.addAxisAngle(r);
            for (const Vector3& p : points) {
                out.add(p * r);
            }
        }
    }

    Matrix4 translation;
    translation.translate(0.25f, -3.0f, 1.5f);
    for (std::int32_t y = -180; y <= 180; y += 30) {
        for (std::int32_t z = -180; z <= 180; z += 45) {
            Matrix4 ry;
            ry.rotateY(y);
            Matrix4 rz;
            rz.rotateZ(z);
            const Matrix4 product = translation * (ry * rz);
            out.add(product);
            out.add(product.transpose() * product.rotationPart());
            out.addAxisAngle(ry * rz);
            for (const Vector3& p : points) {
                out.add(p * product);
            }
        }
    }

    const float roots[] = {0.0f, 1e-3f, 2.0f, 6.0f, 1e30f};
    for (float x : roots) {
        out.add(inverseSqrt(x));
    }
    return table;
}
