// The printable model, read back from its STL bytes: one closed solid
// (every edge in exactly two triangles, running opposite ways), normals
// pointing out, the volume and the corners where the rules put them.
#include <zrdconv/terrain_model.h>

#include <gtest/gtest.h>

#include <zrdconv/terrain_map.h>
#include <zrdconv/terrain_view.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "test_support.h"

using namespace zrdconv;

namespace {

using Vertex = std::array<float, 3>;
struct Facet {
    Vertex normal;
    std::array<Vertex, 3> corners;
};

float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) {
        bits = (bits << 8) | bytes[at + static_cast<std::size_t>(i)];
    }
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::vector<Facet> Facets(const std::vector<std::uint8_t>& stl)
{
    std::uint32_t count = 0;
    for (std::size_t i = 84; i-- > 80;) {
        count = (count << 8) | stl[i];
    }
    EXPECT_EQ(stl.size(), 84 + std::size_t{count} * 50);
    std::vector<Facet> facets(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 84 + i * 50;
        for (int k = 0; k < 3; ++k) {
            facets[i].normal[static_cast<std::size_t>(k)] = FloatAt(stl, at + 4 * static_cast<std::size_t>(k));
        }
        for (std::size_t corner = 0; corner < 3; ++corner) {
            for (std::size_t k = 0; k < 3; ++k) {
                facets[i].corners[corner][k] = FloatAt(stl, at + 12 + 12 * corner + 4 * k);
            }
        }
        EXPECT_EQ(stl[at + 48] | stl[at + 49], 0);
    }
    return facets;
}

std::vector<std::uint8_t> Stl(const Bytes& bytes, bool reduce, int scale, int lift)
{
    TerrainMap map;
    EXPECT_EQ(map.Assign(bytes.data(), bytes.size()), MapResult::kOk);
    std::vector<std::uint8_t> stl(kStlSize, 0xA5);
    EXPECT_EQ(WriteStl(map, reduce, scale, lift, stl.data()), kModelTriangles);
    return stl;
}

Bytes FlatMap(int height, int seaLevel)
{
    MapBuilder builder(5);
    builder.SetHeights([height](int, int) { return height; });
    builder.SetSeaLevel(seaLevel);
    return builder.bytes();
}

Vertex Minus(const Vertex& a, const Vertex& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
std::array<double, 3> Cross(const Vertex& u, const Vertex& v)
{
    return {static_cast<double>(u[1]) * v[2] - static_cast<double>(u[2]) * v[1],
            static_cast<double>(u[2]) * v[0] - static_cast<double>(u[0]) * v[2],
            static_cast<double>(u[0]) * v[1] - static_cast<double>(u[1]) * v[0]};
}

// The solid's volume, by the divergence theorem (positive when every
// triangle faces out), and checks that it is closed and its normals point
// out.
double ClosedVolume(const std::vector<Facet>& facets)
{
    std::map<std::pair<Vertex, Vertex>, int> edges;  // directed edges, each once
    double volume = 0;
    for (const Facet& facet : facets) {
        const auto& [a, b, c] = facet.corners;
        for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
            EXPECT_EQ(++edges[std::make_pair(from, to)], 1) << "a directed edge twice: a facet flipped";
        }
        const auto normal = Cross(Minus(b, a), Minus(c, a));
        const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        EXPECT_GT(length, 0) << "a degenerate facet";
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(facet.normal[k], normal[k] / length, 1e-6);
        }
        volume += (static_cast<double>(a[0]) * (static_cast<double>(b[1]) * c[2] - static_cast<double>(b[2]) * c[1]) -
                   static_cast<double>(a[1]) * (static_cast<double>(b[0]) * c[2] - static_cast<double>(b[2]) * c[0]) +
                   static_cast<double>(a[2]) * (static_cast<double>(b[0]) * c[1] - static_cast<double>(b[1]) * c[0])) /
                  6;
    }
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << "an edge with no neighbour: the solid is open";
    }
    return volume;
}

}  // namespace

// A flat map is a box: 127 x 63 cells' steps wide and deep, 2 mm plus the
// lift of its level high.
TEST(TerrainModelTest, AFlatMapIsAClosedBox)
{
    struct Case {
        int height;
        int seaLevel;
        bool reduce;
        int scale;
        int lift;
        double tall;  // mm
    };
    for (const Case& test : {Case{0, 0, false, 1, 5, 2.0}, Case{10, 3, false, 2, 7, 2 + 10 * 0.7},
                             Case{10, 3, true, 16, 100, 2 + 7 * 10.0}, Case{2, 6, true, 1, 1, 2.0},
                             Case{31, 0, false, 3, 5, 2 + 31 * 0.5}}) {
        SCOPED_TRACE(::testing::Message() << "height " << test.height << " sea " << test.seaLevel
                                          << (test.reduce ? " /r" : "") << " scale " << test.scale << " lift " << test.lift);
        const std::vector<Facet> facets = Facets(Stl(FlatMap(test.height, test.seaLevel), test.reduce, test.scale, test.lift));
        ASSERT_EQ(facets.size(), 17142u);
        const double expected = 127.0 * test.scale * 63.0 * test.scale * test.tall;
        EXPECT_NEAR(ClosedVolume(facets), expected, expected * 1e-6);
    }
}

// One peak: the model's highest corner stands over it, at 2 mm plus 31
// lifts; the corners lie where the rules put them.
TEST(TerrainModelTest, APeakStandsOverItsCell)
{
    MapBuilder builder(8);
    builder.SetHeights([](int column, int row) { return (column * 7 + row * 3) % 20; });
    builder.SetHeight(40, 10, 31);
    builder.SetSeaLevel(4);
    const std::vector<Facet> facets = Facets(Stl(builder.bytes(), false, 4, 10));
    Vertex highest{0, 0, 0};
    for (const Facet& facet : facets) {
        for (const Vertex& corner : facet.corners) {
            if (corner[2] > highest[2]) {
                highest = corner;
            }
        }
    }
    EXPECT_EQ(highest, (Vertex{40 * 4.0F, (63 - 10) * 4.0F, 2 + 31 * 1.0F}));
    EXPECT_GT(ClosedVolume(facets), 0);
    // The first triangle: the top's, between cells (0, 1), (1, 1) and (1, 0).
    const auto level = [](int column, int row) { return static_cast<float>((20 + ((column * 7 + row * 3) % 20) * 10) / 10.0); };
    EXPECT_EQ(facets[0].corners[0], (Vertex{0, 62 * 4.0F, level(0, 1)}));
    EXPECT_EQ(facets[0].corners[1], (Vertex{4, 62 * 4.0F, level(1, 1)}));
    EXPECT_EQ(facets[0].corners[2], (Vertex{4, 63 * 4.0F, level(1, 0)}));
}

TEST(TerrainModelTest, ScalesAndLiftsOutOfRangeWriteNothing)
{
    TerrainMap map;
    const Bytes bytes = FlatMap(3, 1);
    ASSERT_EQ(map.Assign(bytes.data(), bytes.size()), MapResult::kOk);
    std::vector<std::uint8_t> stl(kStlSize, 0xA5);
    for (const auto& [scale, lift] : {std::pair{0, 5}, {17, 5}, {1, 0}, {1, 101}, {-1, -1}}) {
        EXPECT_FALSE(ValidModel(scale, lift));
        EXPECT_EQ(WriteStl(map, false, scale, lift, stl.data()), 0);
    }
    EXPECT_EQ(stl, std::vector<std::uint8_t>(kStlSize, 0xA5));
    EXPECT_TRUE(ValidModel(1, 1));
    EXPECT_TRUE(ValidModel(16, 100));
}

// The model's bytes are a promise: the same map makes them again on every
// platform (a digest, 64-bit FNV-1a, of the STL of one map).
TEST(TerrainModelTest, TheSameMapMakesTheSameBytes)
{
    MapBuilder builder(8);
    builder.SetHeights([](int column, int row) { return (column * column + row * 5) % 32; });
    builder.SetSeaLevel(9);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t byte : Stl(builder.bytes(), true, 3, 7)) {
        hash = (hash ^ byte) * 0x100000001b3ull;
    }
    EXPECT_EQ(hash, 0x0d83fe5da90d9126ull);
}

// The same model as GLB: its chunks, and its land's corners and triangles
// those of the STL, in metres, Y up, north toward -Z; the sea where the 3D
// view puts it; the bounds exactly the corners' own.
namespace {

struct Glb {
    std::string json;
    std::vector<std::uint8_t> binary;
};

Glb ReadGlb(const std::vector<std::uint8_t>& bytes)
{
    Glb glb;
    EXPECT_EQ(Le32(bytes, 0), 0x46546C67u);
    EXPECT_EQ(Le32(bytes, 4), 2u);
    EXPECT_EQ(Le32(bytes, 8), bytes.size());
    const std::uint32_t jsonLength = Le32(bytes, 12);
    EXPECT_EQ(Le32(bytes, 16), 0x4E4F534Au);
    EXPECT_EQ(jsonLength % 4, 0u);
    glb.json.assign(bytes.begin() + 20, bytes.begin() + 20 + jsonLength);
    const std::size_t binaryAt = 20 + jsonLength;
    EXPECT_EQ(Le32(bytes, binaryAt + 4), 0x004E4942u);
    EXPECT_EQ(binaryAt + 8 + Le32(bytes, binaryAt), bytes.size());
    glb.binary.assign(bytes.begin() + static_cast<std::ptrdiff_t>(binaryAt + 8), bytes.end());
    return glb;
}

std::vector<std::uint8_t> GlbOf(const Bytes& map, bool reduce, int scale, int lift)
{
    TerrainMap terrain;
    EXPECT_EQ(terrain.Assign(map.data(), map.size()), MapResult::kOk);
    std::vector<std::uint8_t> glb(kMaxGlbSize, 0xA5);
    const std::size_t size = WriteGlb(terrain, reduce, scale, lift, glb.data());
    EXPECT_GT(size, 0u);
    glb.resize(size);
    return glb;
}

// The numbers after `key` in the JSON (as "min":[...]), read as floats the
// way a glTF reader reads them: to a double, then to a float.
std::vector<double> NumbersAfter(const std::string& json, const std::string& key, std::size_t from)
{
    std::vector<double> numbers;
    std::size_t at = json.find(key, from);
    if (at == std::string::npos) {
        return numbers;
    }
    at += key.size();
    while (json[at] != ']') {
        char* end = nullptr;
        numbers.push_back(std::strtod(json.c_str() + at + 1, &end));
        at = static_cast<std::size_t>(end - json.c_str());
    }
    return numbers;
}

Vertex GlbPosition(const Glb& glb, std::size_t offset, std::size_t vertex)
{
    const std::vector<std::uint8_t>& b = glb.binary;
    return {FloatAt(b, offset + vertex * 12), FloatAt(b, offset + vertex * 12 + 4), FloatAt(b, offset + vertex * 12 + 8)};
}

}  // namespace

TEST(TerrainModelTest, TheGlbHoldsTheStlsSolidInMetresWithTheSea)
{
    MapBuilder builder(8);
    builder.SetHeights([](int column, int row) { return (column * 7 + row * 3) % 20; });
    builder.SetHeight(40, 10, 31);
    builder.SetSeaLevel(6);
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "/r" : "plain");
        const Glb glb = ReadGlb(GlbOf(builder.bytes(), reduce, 4, 10));
        const std::vector<Facet> facets = Facets(Stl(builder.bytes(), reduce, 4, 10));
        // The land: 8573 corners (positions, then colours), then the STL's
        // triangles as 16-bit indices.
        const std::size_t corners = 8573;
        const std::size_t indices = corners * 20;
        ASSERT_GE(glb.binary.size(), indices + facets.size() * 6);
        Vertex low{1e9F, 1e9F, 1e9F};
        Vertex high{-1e9F, -1e9F, -1e9F};
        for (std::size_t corner = 0; corner < corners; ++corner) {
            const Vertex p = GlbPosition(glb, 0, corner);
            for (std::size_t k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], p[k]);
                high[k] = std::max(high[k], p[k]);
            }
        }
        for (std::size_t i = 0; i < facets.size(); ++i) {
            for (std::size_t k = 0; k < 3; ++k) {
                const Vertex p = GlbPosition(glb, 0, Le16(glb.binary, indices + (i * 3 + k) * 2));
                const Vertex& mm = facets[i].corners[k];
                ASSERT_NEAR(p[0] * 1000, mm[0], 1e-3) << "triangle " << i;
                ASSERT_NEAR(p[1] * 1000, mm[2], 1e-3) << "triangle " << i;
                ASSERT_NEAR(-p[2] * 1000, mm[1], 1e-3) << "triangle " << i;
            }
        }
        // The bounds, as written, are the corners' own floats exactly.
        const std::vector<double> min = NumbersAfter(glb.json, "\"min\":[", 0);
        const std::vector<double> max = NumbersAfter(glb.json, "\"max\":[", 0);
        ASSERT_EQ(min.size(), 3u);
        ASSERT_EQ(max.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(min[k], static_cast<double>(low[k]));
            EXPECT_EQ(max[k], static_cast<double>(high[k]));
        }
        // The peak: 2 mm and 31 levels of 1 mm (reduced, 25).
        EXPECT_EQ(high[1], static_cast<float>((reduce ? 27000 : 33000) / 1e6));
        // Each top corner has its cell's colour in the 3D view, as linear
        // light in 16 bits, and opaque.
        const auto linear = [](int srgb) {
            const double c = srgb / 255.0;
            return static_cast<int>(std::lround(65535 * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4))));
        };
        for (const auto& [column, row] : {std::pair{40, 10}, {0, 0}, {127, 63}, {3, 7}}) {
            const Rgb colour = ReliefColor(column == 40 && row == 10 ? 31 : (column * 7 + row * 3) % 20, 6, reduce);
            const std::size_t at = corners * 12 + static_cast<std::size_t>(row * 128 + column) * 8;
            EXPECT_EQ(Le16(glb.binary, at), linear(colour.red));
            EXPECT_EQ(Le16(glb.binary, at + 2), linear(colour.green));
            EXPECT_EQ(Le16(glb.binary, at + 4), linear(colour.blue));
            EXPECT_EQ(Le16(glb.binary, at + 6), 65535);
        }
        // The sea: a plane a fiftieth of a level under level 6 (reduced,
        // over level 0), over the whole top.
        const std::size_t seaAt = indices + (facets.size() * 6 + 3) / 4 * 4;
        const float seaHeight = reduce ? 0.00202F : 0.00798F;
        for (std::size_t corner = 0; corner < 4; ++corner) {
            EXPECT_EQ(GlbPosition(glb, seaAt, corner)[1], seaHeight);
        }
        EXPECT_EQ(GlbPosition(glb, seaAt, 2), (Vertex{0.508F, seaHeight, -0.252F}));
        EXPECT_NE(glb.json.find("\"alphaMode\":\"BLEND\""), std::string::npos);
    }

    // A plain map at sea level 0 has no sea, as in the 3D view.
    const Glb dry = ReadGlb(GlbOf(FlatMap(3, 0), false, 1, 5));
    EXPECT_EQ(dry.json.find("\"sea\""), std::string::npos);
    EXPECT_EQ(dry.binary.size(), 8573u * 20 + 17142u * 6);

    // Where the sea stands against the land: over a flat map at 31 under a
    // sea level above every height, the sea covers it (a level over the
    // highest, less the fiftieth); reduced at sea level 0, it lies just
    // over level 0, as the 3D view draws it.
    struct Sea {
        int height;
        int seaLevel;
        bool reduce;
        float seaHeight;  // metres: 2 mm of base, 0.5 mm a level (lift 5), less or more a fiftieth of one
    };
    const Sea seas[] = {
        {31, 40, false, 0.01799F},  // 2 + 32 x 0.5 - 0.01 mm
        {31, 255, false, 0.01799F},
        {3, 0, true, 0.00201F},  // 2 + 0.01 mm
        {31, 31, false, 0.01749F},
    };
    for (const Sea& test : seas) {
        SCOPED_TRACE(::testing::Message() << "height " << test.height << " sea " << test.seaLevel
                                          << (test.reduce ? " /r" : ""));
        const Glb glb = ReadGlb(GlbOf(FlatMap(test.height, test.seaLevel), test.reduce, 1, 5));
        ASSERT_NE(glb.json.find("\"sea\""), std::string::npos);
        const std::size_t seaAt = 8573u * 20 + (17142u * 6 + 3) / 4 * 4;
        ASSERT_GE(glb.binary.size(), seaAt + 48);
        float top = 0;
        for (std::size_t corner = 0; corner < 8573; ++corner) {
            top = std::max(top, GlbPosition(glb, 0, corner)[1]);
        }
        for (std::size_t corner = 0; corner < 4; ++corner) {
            EXPECT_EQ(GlbPosition(glb, seaAt, corner)[1], test.seaHeight);
        }
        EXPECT_EQ(GlbPosition(glb, seaAt, 0)[1] > top, test.seaLevel > test.height);
    }
}

TEST(TerrainModelTest, TheGlbIsRefusedOutOfRangeAndMakesTheSameBytes)
{
    TerrainMap map;
    const Bytes bytes = FlatMap(3, 1);
    ASSERT_EQ(map.Assign(bytes.data(), bytes.size()), MapResult::kOk);
    std::vector<std::uint8_t> glb(kMaxGlbSize);
    for (const auto& [scale, lift] : {std::pair{0, 5}, {17, 5}, {1, 0}, {1, 101}}) {
        EXPECT_EQ(WriteGlb(map, false, scale, lift, glb.data()), 0u);
    }
    // The largest: the widest numbers in the JSON.
    MapBuilder builder(3);
    builder.SetHeights([](int column, int row) { return (column + row) % 32; });
    builder.SetSeaLevel(31);
    EXPECT_LE(GlbOf(builder.bytes(), false, 16, 100).size(), kMaxGlbSize);

    builder.SetHeights([](int column, int row) { return (column * column + row * 5) % 32; });
    builder.SetSeaLevel(9);
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t byte : GlbOf(builder.bytes(), true, 3, 7)) {
        hash = (hash ^ byte) * 0x100000001b3ull;
    }
    EXPECT_EQ(hash, 0x5239b7b835352160ull);
}
