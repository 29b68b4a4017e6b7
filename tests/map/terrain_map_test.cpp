#include <zrdconv/terrain_map.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>

#include "test_support.h"

using namespace zrdconv;

namespace {

class TerrainMapTest : public ::testing::Test {
protected:
    // Writes `bytes` as a map file and loads it into map_.
    int LoadBytes(const Bytes& bytes)
    {
        WriteFile(path_, bytes);
        return map_.Load(path_.c_str());
    }

    TempDir dir_;
    std::string path_ = dir_.Path("map.zrd");
    TerrainMap map_;
};

struct CellCase {
    int column;
    int row;
    std::size_t offset;  // of the cell's first byte in the file
    std::uint8_t firstByte;
    int height;
};

TEST_F(TerrainMapTest, HeightIsLowFiveBitsOfTheCellsFirstByte)
{
    const CellCase cases[] = {
        {0, 0, 128, 0xE5, 5},       // first cell; top three bits ignored
        {1, 0, 256, 0x1F, 31},      // columns are 128 bytes apart
        {0, 1, 130, 0xFF, 31},      // rows are 2 bytes apart
        {5, 17, 802, 0x20, 0},      // only bit 5 set: height 0
        {127, 63, 16510, 0x4B, 11}, // last cell
    };
    for (const CellCase& cell : cases) {
        SCOPED_TRACE(::testing::Message() << "column " << cell.column << ", row " << cell.row);
        for (const std::uint8_t secondByte : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
            MapBuilder map;
            map.bytes()[cell.offset] = cell.firstByte;
            map.bytes()[cell.offset + 1] = secondByte;
            ASSERT_EQ(LoadBytes(map.bytes()), 1);
            EXPECT_EQ(map_.HeightAt(cell.column, cell.row), cell.height);
        }
    }
}

TEST_F(TerrainMapTest, EveryCellOfARandomMapReadsItsOwnByte)
{
    const MapBuilder map(7);
    ASSERT_EQ(LoadBytes(map.bytes()), 1);
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            ASSERT_EQ(map_.HeightAt(column, row), map.bytes()[MapBuilder::CellOffset(column, row)] & 0x1F)
                << "column " << column << ", row " << row;
        }
    }
}

TEST_F(TerrainMapTest, BytesOutsideHeightsAndSeaLevelAreIgnored)
{
    const MapBuilder original(3);
    Bytes changed = original.bytes();
    std::mt19937 random(99);
    for (std::size_t offset = 0; offset < changed.size(); ++offset) {
        const auto noise = static_cast<std::uint8_t>(random());
        const bool inGrid = offset >= 128 && offset < 128 + 16384;
        if (offset == MapBuilder::kSeaLevelAt) {
            continue;
        }
        if (inGrid && offset % 2 == 0) {
            changed[offset] = static_cast<std::uint8_t>((changed[offset] & 0x1F) | (noise & 0xE0));
        } else {
            changed[offset] = noise;
        }
    }
    ASSERT_NE(changed, original.bytes());

    ASSERT_EQ(LoadBytes(original.bytes()), 1);
    std::vector<int> before;
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            before.push_back(map_.HeightAt(column, row));
        }
    }
    const int seaLevelBefore = map_.SeaLevel();

    ASSERT_EQ(LoadBytes(changed), 1);
    std::vector<int> after;
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            after.push_back(map_.HeightAt(column, row));
        }
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(map_.SeaLevel(), seaLevelBefore);
}

TEST_F(TerrainMapTest, SeaLevelIsTheWholeUnsignedByte)
{
    for (const int seaLevel : {0, 4, 31, 32, 128, 200, 255}) {
        ASSERT_EQ(LoadBytes(MapBuilder().SetSeaLevel(seaLevel).bytes()), 1);
        EXPECT_EQ(map_.SeaLevel(), seaLevel);
    }
}

TEST_F(TerrainMapTest, BytesAfterTheImageAreNotRead)
{
    const MapBuilder map(5);
    Bytes longer = map.bytes();
    longer.resize(longer.size() + 5000, 0x1F);
    ASSERT_EQ(LoadBytes(longer), 1);
    EXPECT_EQ(map_.HeightAt(127, 63), map.bytes()[16510] & 0x1F);
    EXPECT_EQ(map_.SeaLevel(), map.bytes()[39374]);
}

// A short file loads; what it did not reach reads as 0, even when the same
// object held a full map before, so nothing depends on earlier contents.
TEST_F(TerrainMapTest, ShortFileReadsZeroBeyondItsEnd)
{
    struct ShortCase {
        std::size_t length;
        int lastCellHeight;  // of column 127, row 63
        bool seaLevelRead;
    };
    const ShortCase cases[] = {
        {0, 0, false},
        {129, 0, false},       // ends inside the first cell
        {16511, 11, false},    // ends after the grid
        {39374, 11, false},    // ends just before the sea level
        {39375, 11, true},     // ends just after it
    };
    const MapBuilder full = MapBuilder(11).SetHeights([](int, int) { return 31; }).SetHeight(127, 63, 11).SetSeaLevel(9);
    for (const ShortCase& test : cases) {
        SCOPED_TRACE(::testing::Message() << "length " << test.length);
        ASSERT_EQ(LoadBytes(MapBuilder(2).SetHeights([](int, int) { return 30; }).SetSeaLevel(77).bytes()), 1);
        const Bytes truncated(full.bytes().begin(), full.bytes().begin() + static_cast<std::ptrdiff_t>(test.length));
        ASSERT_EQ(LoadBytes(truncated), 1);
        EXPECT_EQ(map_.HeightAt(0, 0), test.length > 128 ? 31 : 0);
        EXPECT_EQ(map_.HeightAt(127, 63), test.lastCellHeight);
        EXPECT_EQ(map_.SeaLevel(), test.seaLevelRead ? 9 : 0);
    }
}

TEST_F(TerrainMapTest, InputThatCannotBeOpenedOrReadFails)
{
    EXPECT_EQ(map_.Load(dir_.Path("missing.zrd").c_str()), 0);
    // A directory opens on some systems but every read of it fails.
    EXPECT_EQ(map_.Load(dir_.Path("").c_str()), 0);
}

// ReadFile and Assign keep the whole file: a short one is extended with
// zeros as Load() extends it, a long one keeps every byte after the image.
// A failed read leaves the map as it was.
TEST_F(TerrainMapTest, WholeFilesAreKeptByteForByte)
{
    const Bytes image = MapBuilder(4).SetHeight(3, 7, 19).SetSeaLevel(200).bytes();
    Bytes longer = image;
    longer.insert(longer.end(), {9, 8, 7, 6, 5});
    const Bytes shorter(image.begin(), image.begin() + 1000);
    Bytes shorterExtended = shorter;
    shorterExtended.resize(kMapImageSize, 0);
    const struct {
        const char* name;
        Bytes file;
        Bytes expected;
    } cases[] = {
        {"exact", image, image},
        {"longer", longer, longer},
        {"shorter", shorter, shorterExtended},
        {"empty", {}, Bytes(kMapImageSize, 0)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TerrainMap fromFile;
        WriteFile(path_, test.file);
        ASSERT_EQ(fromFile.ReadFile(path_.c_str()), MapResult::kOk);
        EXPECT_EQ(Bytes(fromFile.Bytes(), fromFile.Bytes() + fromFile.Size()), test.expected);
        TerrainMap fromMemory;
        ASSERT_EQ(fromMemory.Assign(test.file.data(), test.file.size()), MapResult::kOk);
        EXPECT_EQ(Bytes(fromMemory.Bytes(), fromMemory.Bytes() + fromMemory.Size()), test.expected);
        EXPECT_EQ(fromMemory.HeightAt(3, 7), test.expected[MapBuilder::CellOffset(3, 7)] & 0x1F);
        EXPECT_EQ(fromMemory.SeaLevel(), test.expected[MapBuilder::kSeaLevelAt]);

        EXPECT_EQ(fromMemory.ReadFile(dir_.Path("missing.zrd").c_str()), MapResult::kCannotRead);
        EXPECT_EQ(Bytes(fromMemory.Bytes(), fromMemory.Bytes() + fromMemory.Size()), test.expected);
    }
}

// A file beyond the largest map (1 GiB) is refused before it is read, and
// so is as many bytes in memory: the map stays as it was. The file is
// sparse, so it costs no disk.
TEST_F(TerrainMapTest, MapsLargerThanTheLimitAreRefusedAndChangeNothing)
{
    const Bytes image = MapBuilder(5).SetSeaLevel(17).bytes();
    TerrainMap map;
    ASSERT_EQ(map.Assign(image.data(), image.size()), MapResult::kOk);
    for (const std::size_t size : {kMaxMapFile + 1, kMaxMapFile + (kMaxMapFile >> 1)}) {
        SCOPED_TRACE(size);
        WriteFile(path_, {});
        ASSERT_EQ(truncate(path_.c_str(), static_cast<off_t>(size)), 0);
        EXPECT_EQ(map.ReadFile(path_.c_str()), MapResult::kTooLarge);
        EXPECT_EQ(Bytes(map.Bytes(), map.Bytes() + map.Size()), image);
        // The size alone decides: the bytes beyond the small buffer are
        // never read.
        EXPECT_EQ(map.Assign(image.data(), size), MapResult::kTooLarge);
        EXPECT_EQ(Bytes(map.Bytes(), map.Bytes() + map.Size()), image);
    }
}

// Setting a height changes the low five bits of the cell's first byte and
// nothing else; setting the sea level changes its byte and nothing else.
TEST_F(TerrainMapTest, SetHeightChangesOnlyTheHeightBits)
{
    const Bytes image = MapBuilder(6).bytes();
    TerrainMap map;
    ASSERT_EQ(map.Assign(image.data(), image.size()), MapResult::kOk);
    map.SetHeight(0, 0, 0);
    map.SetHeight(127, 63, 31);
    map.SetHeight(5, 9, 17);
    Bytes expected = image;
    const auto set = [&expected](int column, int row, int height) {
        std::uint8_t& byte = expected[MapBuilder::CellOffset(column, row)];
        byte = static_cast<std::uint8_t>((byte & 0xE0) | height);
    };
    set(0, 0, 0);
    set(127, 63, 31);
    set(5, 9, 17);
    EXPECT_EQ(Bytes(map.Bytes(), map.Bytes() + map.Size()), expected);
    EXPECT_EQ(map.HeightAt(5, 9), 17);

    // The sea level is the whole byte at 39374, and nothing else changes.
    map.SetSeaLevel(201);
    expected[MapBuilder::kSeaLevelAt] = 201;
    EXPECT_EQ(Bytes(map.Bytes(), map.Bytes() + map.Size()), expected);
    EXPECT_EQ(map.SeaLevel(), 201);
}

}  // namespace
