#include <zrdconv/terrain_model.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include <zrdconv/gray_raster.h>

namespace zrdconv {

namespace {

// A corner of the model, in tenths of a millimetre.
struct Point {
    std::int64_t x;
    std::int64_t y;
    std::int64_t z;
};

// Writes the STL's triangles one after another.
class StlOut {
public:
    explicit StlOut(std::uint8_t* at) : at_(at) {}

    // A triangle whose corners turn counter-clockwise seen from outside.
    void Triangle(const Point& a, const Point& b, const Point& c)
    {
        // The normal: the cross product, exact in integers, made a unit
        // vector by one square root and one division each (correctly
        // rounded, so the same everywhere). The products stay far below
        // 2^53, where a double holds every integer.
        const Point u{b.x - a.x, b.y - a.y, b.z - a.z};
        const Point v{c.x - a.x, c.y - a.y, c.z - a.z};
        const Point n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const double length = std::sqrt(static_cast<double>(n.x * n.x + n.y * n.y + n.z * n.z));
        for (const std::int64_t component : {n.x, n.y, n.z}) {
            Float(static_cast<float>(static_cast<double>(component) / length));
        }
        for (const Point* corner : {&a, &b, &c}) {
            Millimetres(corner->x);
            Millimetres(corner->y);
            Millimetres(corner->z);
        }
        *at_++ = 0;  // the attribute bytes
        *at_++ = 0;
    }

private:
    void Millimetres(std::int64_t tenths) { Float(static_cast<float>(static_cast<double>(tenths) / 10.0)); }

    void Float(float value)
    {
        std::uint32_t bits = 0;
        static_assert(sizeof bits == sizeof value, "a float is 32 bits");
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 0; shift < 32; shift += 8) {
            *at_++ = static_cast<std::uint8_t>(bits >> shift);
        }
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
    const int seaLevel = map.SeaLevel();
    const std::int64_t step = std::int64_t{scale} * 10;
    // The top's corner over cell (c, r), and the base's under it.
    const auto top = [&](int column, int row) {
        const int level = ShownLevel(map.HeightAt(column, row), seaLevel, reduce);
        return Point{column * step, (kMapRows - 1 - row) * step, kModelBaseTenths + std::int64_t{level} * lift};
    };
    const auto base = [&](int column, int row) { return Point{column * step, (kMapRows - 1 - row) * step, 0}; };

    std::memset(stl, 0, kStlHeaderSize);
    const char title[] = "ZRDEXPORT terrain model";
    std::memcpy(stl, title, sizeof title - 1);
    const auto count = static_cast<std::uint32_t>(kModelTriangles);
    for (int i = 0; i < 4; ++i) {
        stl[kStlHeaderSize + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
    }
    StlOut out(stl + kStlHeaderSize + 4);

    // The top: each square between four centres in two triangles.
    for (int column = 0; column + 1 < kMapColumns; ++column) {
        for (int row = 0; row + 1 < kMapRows; ++row) {
            const Point farLeft = top(column, row);
            const Point farRight = top(column + 1, row);
            const Point nearLeft = top(column, row + 1);
            const Point nearRight = top(column + 1, row + 1);
            out.Triangle(nearLeft, nearRight, farRight);
            out.Triangle(nearLeft, farRight, farLeft);
        }
    }
    // The walls: the near one (row 63, y = 0) and the far one (row 0).
    const int last = kMapRows - 1;
    for (int column = 0; column + 1 < kMapColumns; ++column) {
        out.Triangle(base(column, last), base(column + 1, last), top(column + 1, last));
        out.Triangle(base(column, last), top(column + 1, last), top(column, last));
        out.Triangle(base(column + 1, 0), base(column, 0), top(column, 0));
        out.Triangle(base(column + 1, 0), top(column, 0), top(column + 1, 0));
    }
    // The left one (column 0) and the right one (column 127): row + 1 lies
    // nearer (lower y) than row.
    const int right = kMapColumns - 1;
    for (int row = 0; row + 1 < kMapRows; ++row) {
        out.Triangle(base(0, row), base(0, row + 1), top(0, row + 1));
        out.Triangle(base(0, row), top(0, row + 1), top(0, row));
        out.Triangle(base(right, row + 1), base(right, row), top(right, row));
        out.Triangle(base(right, row + 1), top(right, row), top(right, row + 1));
    }
    // The base: a fan round its centre over the walls' bottom edges, turning
    // clockwise seen from above (its outside is below).
    const Point centre{right * step / 2, last * step / 2, 0};
    for (int column = 0; column + 1 < kMapColumns; ++column) {
        out.Triangle(centre, base(column + 1, last), base(column, last));  // the near edge, left to right
        out.Triangle(centre, base(column, 0), base(column + 1, 0));        // the far edge, right to left
    }
    for (int row = 0; row + 1 < kMapRows; ++row) {
        out.Triangle(centre, base(right, row), base(right, row + 1));  // the right edge, going away
        out.Triangle(centre, base(0, row + 1), base(0, row));          // the left edge, coming near
    }
    return kModelTriangles;
}

}  // namespace zrdconv
