#include <zrdconv/terrain_model.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "export/model_shape.h"

namespace zrdconv {

namespace {

using detail::ModelPoint;

// Writes the STL's triangles one after another.
class StlOut {
public:
    explicit StlOut(std::uint8_t* at) : at_(at) {}

    // A triangle whose corners turn counter-clockwise seen from outside.
    void Triangle(const ModelPoint& a, const ModelPoint& b, const ModelPoint& c)
    {
        // The normal: the cross product, exact in integers, made a unit
        // vector by one square root and one division each (correctly
        // rounded, so the same everywhere). The products stay far below
        // 2^53, where a double holds every integer.
        const ModelPoint u{b.x - a.x, b.y - a.y, b.z - a.z};
        const ModelPoint v{c.x - a.x, c.y - a.y, c.z - a.z};
        const ModelPoint n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const double length = std::sqrt(static_cast<double>(n.x * n.x + n.y * n.y + n.z * n.z));
        for (const std::int64_t component : {n.x, n.y, n.z}) {
            at_ = detail::PutFloat(at_, static_cast<float>(static_cast<double>(component) / length));
        }
        for (const ModelPoint* corner : {&a, &b, &c}) {
            Millimetres(corner->x);
            Millimetres(corner->y);
            Millimetres(corner->z);
        }
        *at_++ = 0;  // the attribute bytes
        *at_++ = 0;
    }

private:
    void Millimetres(std::int64_t tenths)
    {
        at_ = detail::PutFloat(at_, static_cast<float>(static_cast<double>(tenths) / 10.0));
    }

    std::uint8_t* at_;
};

}  // namespace

bool ValidModel(int scale, int lift)
{
    return scale >= kMinModelScale && scale <= kMaxModelScale && lift >= kMinLift && lift <= kMaxLift;
}

int WriteStl(const TerrainMap& map, bool reduce, int scale, int lift, std::uint8_t* stl)
{
    if (!ValidModel(scale, lift)) {
        return 0;
    }
    std::memset(stl, 0, kStlHeaderSize);
    const char title[] = "ZRDEXPORT terrain model";
    std::memcpy(stl, title, sizeof title - 1);
    const auto count = static_cast<std::uint32_t>(kModelTriangles);
    for (int i = 0; i < 4; ++i) {
        stl[kStlHeaderSize + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
    }
    const detail::ModelShape shape(map, reduce, scale, lift);
    StlOut out(stl + kStlHeaderSize + 4);
    detail::ModelShape::ForEachTriangle([&](int a, int b, int c) { out.Triangle(shape.Corner(a), shape.Corner(b), shape.Corner(c)); });
    return kModelTriangles;
}

namespace detail {

std::uint8_t* PutFloat(std::uint8_t* at, float value)
{
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value, "a float is 32 bits");
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8) {
        *at++ = static_cast<std::uint8_t>(bits >> shift);
    }
    return at;
}

}  // namespace detail

}  // namespace zrdconv
