// Generated and flat maps, each rule checked against a statement of its
// own here: the land share, the range, the mirrors, the roughness, the
// bytes that stay zero, and the maps that seeds keep.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <zrdconv/terrain_generator.h>
#include <zrdconv/terrain_map.h>

namespace zrdconv {
namespace {

using Image = std::vector<std::uint8_t>;

// The five mirror settings that the loops below run over. Each test that takes a mirror is checked
// with every one of them.
const Mirror kMirrors[] = {Mirror::kNone, Mirror::kX, Mirror::kY, Mirror::kXY, Mirror::kCentre};

// Gives a short label for SCOPED_TRACE messages. kNone, and any value not listed in the switch,
// ends up as "none".
std::string NameOf(Mirror mirror)
{
    switch (mirror) {
    case Mirror::kX: return "x";
    case Mirror::kY: return "y";
    case Mirror::kXY: return "xy";
    case Mirror::kCentre: return "c";
    case Mirror::kNone: break;
    }
    return "none";
}

// The buffer is filled with 0xA5 before generating, so any byte the generator leaves unwritten
// stays nonzero and ExpectOnlyHeightsAndSeaLevel reports it. GenerateTerrain's return value is
// passed back through land only when the caller asks for it.
Image Generated(const TerrainSettings& settings, int* land = nullptr)
{
    Image image(kMapImageSize, 0xA5);
    const int above = GenerateTerrain(settings, image.data());
    if (land != nullptr) {
        *land = above;
    }
    return image;
}

// A cell's height is the single byte at CellOffset(column, row).
int HeightOf(const Image& image, int column, int row) { return image[CellOffset(column, row)]; }

// Counts only cells strictly above sea level, so a cell standing exactly at seaLevel counts as
// sea.
int CellsAbove(const Image& image, int seaLevel)
{
    int count = 0;
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            count += HeightOf(image, column, row) > seaLevel ? 1 : 0;
        }
    }
    return count;
}

// The multiple of `copies` nearest to percent * 8192 / 100, halves up:
// the multiple m * copies whose distance |100 m copies - 8192 percent| is
// least, the larger of two at the same distance.
int ExpectedLand(int percent, int copies)
{
    // Worked example, percent 40 and copies 1: the target is 327680 hundredths. 3277 is 20 away
    // and 3276 is 80 away, so the result is 3277 (checked below). With copies 2 the candidates are
    // 3276 (80 away) and 3278 (120 away), so the result is 3276.
    int best = 0;
    // The bound keeps the answer within the 8192 cells that an all-land flat map reports.
    for (int multiple = 0; multiple * copies <= 8192; ++multiple) {
        const long distance = std::labs(100L * multiple * copies - 8192L * percent);
        const long bestDistance = std::labs(100L * best - 8192L * percent);
        // The test uses <= rather than <, so when two multiples are equally distant the later,
        // larger one wins. That is the "halves up" rule.
        if (distance <= bestDistance) {
            best = multiple * copies;
        }
    }
    return best;
}

// Every byte is zero but the cells' first bytes (heights 0-31) and the
// sea-level byte.
void ExpectOnlyHeightsAndSeaLevel(const Image& image, int seaLevel)
{
    // Collects every cell's offset first, so the second pass can tell height bytes from all other
    // bytes.
    std::set<std::size_t> cells;
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            cells.insert(CellOffset(column, row));
            EXPECT_LE(HeightOf(image, column, row), 31);
        }
    }
    int stray = 0;
    for (std::size_t at = 0; at < image.size(); ++at) {
        // The sea-level byte must hold exactly the requested level, not just any value.
        if (at == kSeaLevelOffset) {
            EXPECT_EQ(image[at], seaLevel);
        } else if (cells.count(at) == 0 && image[at] != 0) {
            // Stray bytes are counted instead of asserted one by one, so a bad image gives one
            // failure and not thousands.
            ++stray;
        }
    }
    EXPECT_EQ(stray, 0) << "bytes other than heights and the sea level are zero";
}

// For each mirror, land share and sea level, three numbers must all equal ExpectedLand: the
// counted cells above sea level, GenerateTerrain's return value and LandCells.
TEST(TerrainGeneratorTest, LandShareIsExactForEveryMirror)
{
    EXPECT_EQ(ExpectedLand(40, 1), 3277);
    for (const Mirror mirror : kMirrors) {
        for (const int percent : {0, 1, 40, 50, 99, 100}) {
            for (const int seaLevel : {0, 6, 30}) {
                SCOPED_TRACE(NameOf(mirror) + " /land:" + std::to_string(percent) + " /sea:" + std::to_string(seaLevel));
                // Mirrored land comes in whole copies, so the share rounds to a multiple of the
                // copy count. kXY repeats each quarter four times. kX, kY and kCentre pair cells
                // two by two, and kNone has one copy.
                const int copies = mirror == Mirror::kNone ? 1 : mirror == Mirror::kXY ? 4 : 2;
                TerrainSettings settings;
                // Each case gets its own fixed seed. For example, 40 percent with sea level 6
                // gives seed 1246.
                settings.seed = static_cast<std::uint32_t>(percent * 31 + seaLevel);
                settings.landPercent = percent;
                settings.seaLevel = seaLevel;
                settings.mirror = mirror;
                int reported = -1;
                const Image image = Generated(settings, &reported);
                const int expected = ExpectedLand(percent, copies);
                EXPECT_EQ(CellsAbove(image, seaLevel), expected);
                EXPECT_EQ(reported, expected);
                EXPECT_EQ(LandCells(percent, mirror), expected);
                ExpectOnlyHeightsAndSeaLevel(image, seaLevel);
            }
        }
    }
}

// Heights are stretched over the whole range. If any land exists, the peak is 31; if any sea
// exists, the floor is 0.
TEST(TerrainGeneratorTest, LandReachesTheTopAndSeaTheBottom)
{
    for (const int percent : {0, 1, 40, 99, 100}) {
        for (const int seaLevel : {0, 6, 30}) {
            for (std::uint32_t seed = 0; seed < 5; ++seed) {
                SCOPED_TRACE("/land:" + std::to_string(percent) + " /sea:" + std::to_string(seaLevel) +
                             " /seed:" + std::to_string(seed));
                TerrainSettings settings;
                settings.seed = seed;
                settings.landPercent = percent;
                settings.seaLevel = seaLevel;
                const Image image = Generated(settings);
                // Starting lowest at the top and highest at the bottom means the first cell read
                // moves both.
                int lowest = 31;
                int highest = 0;
                for (int column = 0; column < kMapColumns; ++column) {
                    for (int row = 0; row < kMapRows; ++row) {
                        lowest = std::min(lowest, HeightOf(image, column, row));
                        highest = std::max(highest, HeightOf(image, column, row));
                    }
                }
                const bool anyLand = CellsAbove(image, seaLevel) > 0;
                const bool anySea = CellsAbove(image, seaLevel) < kMapCells;
                if (anyLand) {
                    EXPECT_EQ(highest, 31);
                }
                if (anySea) {
                    EXPECT_EQ(lowest, 0);
                }
                // With no land at all, for instance at 0 percent, every cell must sit at or below
                // sea level.
                if (!anyLand) {
                    EXPECT_LE(highest, seaLevel);
                }
            }
        }
    }
}

TEST(TerrainGeneratorTest, MirrorsGiveEverySideTheSameLand)
{
    for (const Mirror mirror : kMirrors) {
        for (std::uint32_t seed : {0u, 1u, 77u, 4294967295u}) {
            SCOPED_TRACE(NameOf(mirror) + " /seed:" + std::to_string(seed));
            TerrainSettings settings;
            settings.seed = seed;
            settings.mirror = mirror;
            const Image image = Generated(settings);
            // kXY counts as both an x and a y mirror.
            const bool x = mirror == Mirror::kX || mirror == Mirror::kXY;
            const bool y = mirror == Mirror::kY || mirror == Mirror::kXY;
            const bool centre = mirror == Mirror::kCentre;
            int mismatches = 0;
            bool anyAsymmetry[3] = {false, false, false};
            for (int column = 0; column < kMapColumns; ++column) {
                for (int row = 0; row < kMapRows; ++row) {
                    const int height = HeightOf(image, column, row);
                    // 127 - column reflects a column across the vertical middle, and 63 - row
                    // reflects a row across the horizontal middle. No cell maps onto itself under
                    // either reflection.
                    const bool sameX = height == HeightOf(image, 127 - column, row);
                    const bool sameY = height == HeightOf(image, column, 63 - row);
                    const bool sameCentre = height == HeightOf(image, 127 - column, 63 - row);
                    // A cell is counted once even if it breaks more than one required symmetry.
                    mismatches += (x && !sameX) || (y && !sameY) || (centre && !sameCentre) ? 1 : 0;
                    anyAsymmetry[0] = anyAsymmetry[0] || !sameX;
                    anyAsymmetry[1] = anyAsymmetry[1] || !sameY;
                    anyAsymmetry[2] = anyAsymmetry[2] || !sameCentre;
                }
            }
            EXPECT_EQ(mismatches, 0);
            // No more symmetric than asked: a mirror is no free gift of the
            // terrain.
            EXPECT_EQ(anyAsymmetry[0], !x);
            EXPECT_EQ(anyAsymmetry[1], !y);
            // Reflecting in x and then in y is the half turn. So kXY is centre-symmetric as well,
            // and the map must show centre asymmetry only when neither kCentre nor both axes were
            // asked for.
            EXPECT_EQ(anyAsymmetry[2], !(centre || (x && y)));
        }
    }
}

// The mean height difference between 4-neighbours over 12 seeds, and the
// share of neighbours at most one level apart.
struct Ruggedness {
    double meanDifference;
    double withinOneLevel;
};

Ruggedness RuggednessOf(int roughness)
{
    long total = 0;
    long pairs = 0;
    long within = 0;
    // Seeds 100 to 111 give the twelve maps that are averaged.
    for (std::uint32_t seed = 100; seed < 112; ++seed) {
        TerrainSettings settings;
        settings.seed = seed;
        settings.roughness = roughness;
        const Image image = Generated(settings);
        for (int column = 0; column < kMapColumns; ++column) {
            for (int row = 0; row < kMapRows; ++row) {
                const int height = HeightOf(image, column, row);
                // Each cell is compared only with its right and lower neighbours, so every
                // adjacent pair is counted once. Pairs that would run off the last column or row
                // are skipped.
                for (const auto& [right, down] : {std::pair{1, 0}, std::pair{0, 1}}) {
                    if (column + right < kMapColumns && row + down < kMapRows) {
                        const int difference = std::abs(height - HeightOf(image, column + right, row + down));
                        total += difference;
                        within += difference <= 1 ? 1 : 0;
                        ++pairs;
                    }
                }
            }
        }
    }
    // Per map there are 127 * 64 + 128 * 63 = 16192 pairs, so pairs ends at 194304.
    return {static_cast<double>(total) / static_cast<double>(pairs),
            static_cast<double>(within) / static_cast<double>(pairs)};
}

TEST(TerrainGeneratorTest, EveryStepOfRoughnessIsMoreRugged)
{
    std::vector<Ruggedness> steps;
    // Measures every allowed roughness in order, so that steps[i] is the step after steps[i - 1].
    for (int roughness = kMinRoughness; roughness <= kMaxRoughness; ++roughness) {
        steps.push_back(RuggednessOf(roughness));
    }
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GT(steps[i].meanDifference, steps[i - 1].meanDifference) << "roughness " << i + 1;
    }
    // Besides rising at each step, the roughest setting must be at least twice as rugged as the
    // gentlest.
    EXPECT_GE(steps.back().meanDifference, 2 * steps.front().meanDifference);
    EXPECT_GE(steps.front().withinOneLevel, 0.9) << "roughness 1 is gentle";
}

// The mean height difference between the two rows (or columns) that meet
// at the map's middle, and between any other two neighbouring rows (or
// columns). A mirror's axes run through the middle: the land must run on
// across them, with no seam.
struct Seam {
    double middle;
    double elsewhere;
};

Seam SeamOf(const Image& image, bool acrossRows)
{
    // When acrossRows is true the lines are rows and each one runs along the columns; otherwise
    // the roles swap.
    const int lines = acrossRows ? kMapRows : kMapColumns;
    const int along = acrossRows ? kMapColumns : kMapRows;
    double middle = 0;
    double elsewhere = 0;
    for (int line = 0; line + 1 < lines; ++line) {
        long total = 0;
        for (int at = 0; at < along; ++at) {
            total += acrossRows ? std::abs(HeightOf(image, at, line) - HeightOf(image, at, line + 1))
                                : std::abs(HeightOf(image, line, at) - HeightOf(image, line + 1, at));
        }
        (line + 1 == lines / 2 ? middle : elsewhere) += static_cast<double>(total);
    }
    // Only one pair of lines meets at the middle, so middle is divided by along alone. For rows,
    // 64 rows give 63 pairs: rows 31 and 32 form the middle pair, and the other 62 pairs of 128
    // cells each form the average elsewhere.
    return {middle / along, elsewhere / (static_cast<double>(along) * (lines - 2))};
}

TEST(TerrainGeneratorTest, MirroredTerrainRunsOnAcrossTheMiddle)
{
    for (const Mirror mirror : {Mirror::kNone, Mirror::kX, Mirror::kY, Mirror::kXY, Mirror::kCentre}) {
        for (const std::uint32_t seed : {2026u, 77u, 5u, 4242u, 31337u}) {
            TerrainSettings settings;
            settings.seed = seed;
            settings.mirror = mirror;
            const Image image = Generated(settings);
            for (const bool acrossRows : {true, false}) {
                const Seam seam = SeamOf(image, acrossRows);
                // The middle seam may be at most 2.5 times the usual neighbour difference, plus
                // 0.25 of slack. kNone is held to the same bound.
                EXPECT_LE(seam.middle, 2.5 * seam.elsewhere + 0.25)
                    << "mirror " << static_cast<int>(mirror) << ", seed " << seed << ", between the middle "
                    << (acrossRows ? "rows: " : "columns: ") << seam.middle << " against " << seam.elsewhere;
            }
        }
    }
}

TEST(TerrainGeneratorTest, DifferentSeedsGiveDifferentMapsAndTheSameSeedTheSameMap)
{
    // std::set compares the vectors byte by byte, so 40 entries means 40 different maps.
    std::set<Image> maps;
    for (std::uint32_t seed = 0; seed < 40; ++seed) {
        TerrainSettings settings;
        settings.seed = seed;
        maps.insert(Generated(settings));
    }
    EXPECT_EQ(maps.size(), 40u);
    TerrainSettings settings;
    settings.seed = 4294967295u;
    // Two calls with the same settings must give equal bytes. Nothing may carry over from one call
    // to the next.
    EXPECT_EQ(Generated(settings), Generated(settings));
}

// The maps a few settings make, as a digest (64-bit FNV-1a) of all their
// bytes. A map made from a seed is a promise: the same seed makes it again
// on every platform and in every later version. (The mirrored ones changed
// once, when mirrored terrain came to run on across its axes.)
std::uint64_t Digest(const Image& image)
{
    // These are the 64-bit FNV-1a offset basis and prime. Each byte is XORed in and then
    // multiplied, with the product wrapping modulo 2^64.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t byte : image) {
        hash = (hash ^ byte) * 0x100000001b3ull;
    }
    return hash;
}

TEST(TerrainGeneratorTest, SeedsKeepTheirMaps)
{
    struct Case {
        TerrainSettings settings;
        std::uint64_t digest;
    };
    // The settings are brace-initialised in the struct's member order. Any change to that order,
    // or to the generator's output for these settings, changes a digest.
    const Case cases[] = {
        {{0, 40, 5, 6, Mirror::kNone}, 0x6a600c21cda4fa27ull},
        {{4294967295u, 100, 5, 6, Mirror::kNone}, 0x292a118f6609bf50ull},
        {{7, 40, 1, 6, Mirror::kX}, 0xbd902a726cac6913ull},
        {{123456789, 40, 9, 0, Mirror::kXY}, 0x403a872188436235ull},
        {{99, 1, 5, 30, Mirror::kCentre}, 0x9b9fe2787e679aabull},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Digest(Generated(test.settings)), test.digest) << "seed " << test.settings.seed;
    }
}

// A flat map reports 8192 land cells when its height is above sea level, and 0 otherwise. The {6,
// 6} case shows that a height equal to the sea level counts as sea.
TEST(TerrainGeneratorTest, FlatMapsStandAtOneHeight)
{
    for (const auto& [height, seaLevel] : {std::pair{0, 0}, std::pair{7, 6}, std::pair{6, 6}, std::pair{31, 30}}) {
        SCOPED_TRACE("/flat:" + std::to_string(height) + " /sea:" + std::to_string(seaLevel));
        Image image(kMapImageSize, 0xA5);
        EXPECT_EQ(GenerateFlat(height, seaLevel, image.data()), height > seaLevel ? 8192 : 0);
        for (int column = 0; column < kMapColumns; ++column) {
            for (int row = 0; row < kMapRows; ++row) {
                // ASSERT stops the case at the first wrong cell instead of logging every one of
                // 8192.
                ASSERT_EQ(HeightOf(image, column, row), height);
            }
        }
        ExpectOnlyHeightsAndSeaLevel(image, seaLevel);
    }
}

TEST(TerrainGeneratorTest, SettingsOutOfRangeChangeNothing)
{
    TerrainSettings good;
    // Six copies of the default settings, each broken in exactly one field, so every rejection is
    // traced to a single rule.
    std::vector<TerrainSettings> bad(6, good);
    bad[0].landPercent = -1;
    bad[1].landPercent = 101;
    bad[2].roughness = 0;
    bad[3].roughness = 10;
    bad[4].seaLevel = 31;
    // 9 is cast in from outside the five mirrors that kMirrors lists.
    bad[5].mirror = static_cast<Mirror>(9);
    for (const TerrainSettings& settings : bad) {
        Image image(kMapImageSize, 0xA5);
        EXPECT_EQ(GenerateTerrain(settings, image.data()), -1);
        // A rejected call returns -1 and must leave the 0xA5 fill untouched, so checking happens
        // before any byte is written.
        EXPECT_EQ(image, Image(kMapImageSize, 0xA5));
    }
    // Flat heights outside 0 to 31 and sea levels outside 0 to 30 are rejected in the same way,
    // again with the buffer left untouched.
    for (const auto& [height, seaLevel] : {std::pair{-1, 6}, std::pair{32, 6}, std::pair{5, -1}, std::pair{5, 31}}) {
        Image image(kMapImageSize, 0xA5);
        EXPECT_EQ(GenerateFlat(height, seaLevel, image.data()), -1);
        EXPECT_EQ(image, Image(kMapImageSize, 0xA5));
    }
}

}  // namespace
}  // namespace zrdconv
