// The page's binding, built natively so that the sanitizers watch it:
// every call that names a cell or a rectangle takes the ends of int's
// range (where a careless sum wraps round) and changes nothing off the map.
#include <gtest/gtest.h>

#include <zrdconv/terrain_map.h>
#include <zrdconv/terrain_model.h>
#include <zrdconv/terrain_picture.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

extern "C" {
int zrd_load(const std::uint8_t* data, std::size_t size);
const std::uint8_t* zrd_map_data();
std::size_t zrd_map_size();
int zrd_height_at(int column, int row);
int zrd_level_at(int column, int row, int reduce);
void zrd_set_height(int column, int row, int height);
int zrd_paint(int column, int row, int tool, int level, int reduce);
void zrd_stroke_begin();
int zrd_smooth(int column, int row);
int zrd_flatten(int column, int row, int startColumn, int startRow);
int zrd_fill(int column, int row, int level, int reduce, int mirror);
int zrd_brush_cells(int shape, int size, int mirror, int column, int row);
int zrd_copy(int column, int row, int columns, int rows, int reduce);
int zrd_float_copy();
int zrd_paint_cells(int column, int row, int columns, int rows, int tool, int level, int reduce, int mirror);
int zrd_turn_cells(int column, int row, int columns, int rows, int turn, int reduce, int mirror);
int zrd_place_floating(int column, int row, int reduce, int mirror);
const std::uint8_t* zrd_floating_view(int column, int row, int reduce, int terrain, int mirror);
std::size_t zrd_export(int kind, int reduce, int scale, int lift);
const std::uint8_t* zrd_export_data();
const char* zrd_message();
}

namespace {

std::vector<std::uint8_t> MapBytes() { return {zrd_map_data(), zrd_map_data() + zrd_map_size()}; }

// A map whose cells differ from their neighbours, so that any change shows.
void LoadPatterned()
{
    std::vector<std::uint8_t> map(40988);
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            map[128 + 128 * static_cast<std::size_t>(column) + 2 * static_cast<std::size_t>(row)] =
                static_cast<std::uint8_t>(0xE0 | ((column * 7 + row * 3) % 32));
        }
    }
    map[39374] = 4;
    ASSERT_EQ(zrd_load(map.data(), map.size()), 0);
}

constexpr int kFar[] = {INT_MIN, INT_MIN + 1, -1000000, -1, 128, 1000000, INT_MAX - 1, INT_MAX};

TEST(BindingTest, CellsFarOffTheMapChangeNothing)
{
    LoadPatterned();
    const std::vector<std::uint8_t> before = MapBytes();
    ASSERT_EQ(zrd_copy(0, 0, 3, 2, 0), 6);
    ASSERT_EQ(zrd_float_copy(), 1);  // a block of 3 x 2 to place
    zrd_stroke_begin();
    for (const int column : kFar) {
        for (const int row : {INT_MIN, -1, 0, 63, 64, INT_MAX}) {
            SCOPED_TRACE(::testing::Message() << column << ", " << row);
            EXPECT_EQ(zrd_height_at(column, row), -1);
            EXPECT_EQ(zrd_height_at(row, column), -1);
            EXPECT_EQ(zrd_level_at(column, row, 1), -1);
            zrd_set_height(column, row, 9);
            EXPECT_EQ(zrd_paint(column, row, 0, 20, 0), 0);
            EXPECT_EQ(zrd_smooth(column, row), 0);
            EXPECT_EQ(zrd_flatten(column, row, 5, 5), 0);
            EXPECT_EQ(zrd_flatten(5, 5, column, row), 0);
            EXPECT_EQ(zrd_fill(column, row, 20, 0, 3), 0);
            // A brush reaches 15 cells round its centre: one far off the
            // map has none of its cells on it.
            if (column <= -1000000 || column >= 1000000) {
                for (const int mirror : {0, 3, 4}) {
                    EXPECT_EQ(zrd_brush_cells(1, 31, mirror, column, row), 0);
                    EXPECT_EQ(zrd_brush_cells(0, 31, mirror, row, column), 0);
                }
            }
            // Rectangles that start far off the map, of every size.
            for (const int size : {1, 64, INT_MAX}) {
                EXPECT_EQ(zrd_copy(column, INT_MIN, size, size, 0), 0);
                EXPECT_EQ(zrd_paint_cells(column, INT_MAX, size, size, 0, 20, 0, 3), 0);
                EXPECT_EQ(zrd_turn_cells(INT_MAX, row, size, size, 2, 0, 4), 0);
                EXPECT_EQ(zrd_paint_cells(column < 0 ? column : INT_MIN, row, column < 0 ? 1 : size, size, 1, 0, 0, 1), 0);
            }
            if (column < -3 || column > 127) {
                EXPECT_EQ(zrd_place_floating(column, row, 0, 3), 0);
                EXPECT_NE(zrd_floating_view(column, row, 0, 1, 3), nullptr);
            }
            ASSERT_EQ(MapBytes(), before);
        }
    }
}

// Rectangles that reach past int's range from on the map are cut to it.
TEST(BindingTest, RectanglesReachingPastIntsRangeAreCutToTheMap)
{
    LoadPatterned();
    EXPECT_EQ(zrd_copy(-5, -5, INT_MAX, INT_MAX, 0), 128 * 64);
    EXPECT_EQ(zrd_copy(120, 60, INT_MAX, INT_MAX, 0), 8 * 4);
    EXPECT_EQ(zrd_paint_cells(126, 62, INT_MAX, INT_MAX, 0, 31, 0, 0), 4);
    EXPECT_EQ(zrd_height_at(127, 63), 31);
    EXPECT_EQ(zrd_height_at(125, 63), (125 * 7 + 63 * 3) % 32);
    EXPECT_GT(zrd_brush_cells(1, 31, 3, 0, 0), 0);
    EXPECT_EQ(zrd_brush_cells(0, 3, 0, -1, -1), 1);  // only (0, 0) of the brush is on the map
    // Under a mirror the rectangle is cut to the map first, and its images
    // are those of the part on it: the four corners' cells.
    LoadPatterned();
    EXPECT_GT(zrd_paint_cells(126, 62, INT_MAX, INT_MAX, 0, 31, 0, 3), 0);
    for (const auto& [column, row] : {std::pair{0, 0}, {1, 1}, {127, 0}, {126, 1}, {0, 63}, {1, 62}, {127, 63}}) {
        EXPECT_EQ(zrd_height_at(column, row), 31) << column << ", " << row;
    }
    EXPECT_EQ(zrd_height_at(2, 2), (2 * 7 + 2 * 3) % 32);
}

}  // namespace

// Export hands the page the library's bytes, whatever came before: a
// picture after a larger one, a model after a picture; a kind or a value
// it does not know gives nothing and says why in ZRDEXPORT's words (the
// page's lines, without their newline).
TEST(BindingTest, ExportGivesTheLibrarysFilesAndRefusesWhatItDoesNotKnow)
{
    LoadPatterned();
    zrdconv::TerrainMap map;
    ASSERT_EQ(map.Assign(zrd_map_data(), zrd_map_size()), zrdconv::MapResult::kOk);
    const auto exported = [](int kind, int reduce, int scale, int lift) {
        const std::size_t size = zrd_export(kind, reduce, scale, lift);
        return std::vector<std::uint8_t>(zrd_export_data(), zrd_export_data() + size);
    };
    for (const auto& [scale, reduce] : {std::pair{16, 0}, std::pair{1, 1}, std::pair{5, 0}}) {
        std::vector<std::uint8_t> png;
        const auto collect = [](void* context, const std::uint8_t* bytes, std::size_t size) {
            auto* to = static_cast<std::vector<std::uint8_t>*>(context);
            to->insert(to->end(), bytes, bytes + size);
            return 0;
        };
        ASSERT_EQ(zrdconv::EncodeTerrainPng(map, reduce != 0, scale, collect, &png), 0);
        EXPECT_EQ(exported(0, reduce, scale, 5), png) << "scale " << scale;
    }
    std::vector<std::uint8_t> stl(zrdconv::kStlSize);
    ASSERT_EQ(zrdconv::WriteStl(map, true, 3, 9, stl.data()), zrdconv::kModelTriangles);
    EXPECT_EQ(exported(1, 1, 3, 9), stl);
    std::vector<std::uint8_t> glb(zrdconv::kMaxGlbSize);
    glb.resize(zrdconv::WriteGlb(map, false, 2, 100, glb.data()));
    EXPECT_EQ(exported(2, 0, 2, 100), glb);
    const std::string kinds = "Error: outfile must end in .png, .stl or .glb.";
    const std::string scale = "Error: /scale takes a whole number from 1 to 16.";
    const std::string lift = "Error: /lift takes a whole number from 1 to 100.";
    for (const auto& [kind, size, height, message] :
         {std::tuple{3, 1, 5, kinds}, {-1, 1, 5, kinds}, {0, 17, 5, scale}, {0, 0, 5, scale}, {1, 1, 0, lift},
          {2, 1, 101, lift}, {1, INT_MIN, 5, scale}, {2, 1, INT_MAX, lift}}) {
        EXPECT_EQ(zrd_export(kind, 0, size, height), 0u) << kind << " " << size << " " << height;
        EXPECT_EQ(zrd_message(), message);
    }
}
